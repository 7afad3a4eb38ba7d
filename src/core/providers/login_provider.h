#pragma once

#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QString>

// The login call, which gives the token every other call sends.
class LoginProvider
{
public:
    struct Answer
    {
        enum class Kind { Token, WrongCredentials, NoPermission, BadAnswer };
        Kind kind = Kind::BadAnswer;
        QString token; // Token only
        int status = 0;
    };

    explicit LoginProvider(ApiClient &api) : m_api(api) {}

    // POST /app/sanctum/token with the login headers. A refusal is a JSON object with "errors"
    // naming "email" (wrong credentials) or "no_permission"; a token is the plain text of a
    // successful answer. Anything else (an error page, any other object, an empty body) is a
    // BadAnswer and must never be stored as if it were a token. Transport failures throw.
    QCoro::Task<Answer> login(const QString &email, const QString &password, const QString &device);

private:
    ApiClient &m_api;
};
