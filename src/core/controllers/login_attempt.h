#pragma once

#include "providers/login_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

class Navigator;
class SecureStore;
class ServiceRegistry;
class UserController;

// One login from the login page: asks the server for a token, keeps it only when the answer
// really is one, then loads the account and both session queues and opens the main page.
// The page binds to `message` (the bar to show) and `busy`, and shows its "Carregando..." bar
// on `started`.
class LoginAttempt : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    enum class Outcome {
        LoggedIn, // token stored, queues loaded, "/" open
        WrongCredentials,
        NoPermission,
        BadAnswer,   // neither a token nor a known refusal: nothing stored
        Unreachable, // the request itself failed
        StoreFailed, // the secure store refused the token
        LoadFailed,  // token stored, but loading a queue failed: the page stays
    };
    Q_ENUM(Outcome)

    struct Result
    {
        Outcome outcome;
        QString message; // empty when nothing is to be shown
    };

    using Loader = std::function<QCoro::Task<void>()>;

    static const QString kWrongCredentials;
    static const QString kNoPermission;
    static const QString kRequiredField;

    explicit LoginAttempt(ServiceRegistry &registry, QObject *parent = nullptr);

    // The forced loads of the active and holding sessions, waited for in that order after the
    // token is stored. By default the registered session controllers' own forced loads.
    void setSessionLoaders(Loader active, Loader holding);

    QCoro::Task<Result> login(QString email, QString password, QString device = deviceName());
    // The page's form of login: starts it without waiting; the outcome arrives by `finished`.
    Q_INVOKABLE void start(const QString &email, const QString &password);

    QString message() const { return m_message; }
    bool busy() const { return m_running > 0; }

    // The host name, else the product name, else "Windows".
    static QString deviceName();
    // The form's check of one field: the text to show under it, empty when valid.
    Q_INVOKABLE static QString fieldError(const QString &text);

Q_SIGNALS:
    void started();
    void messageChanged();
    void busyChanged();
    void finished(LoginAttempt::Outcome outcome);

private:
    QCoro::Task<Result> run(QString email, QString password, QString device);
    void setMessage(const QString &message);

    ServiceRegistry &m_registry;
    LoginProvider m_provider;
    SecureStore *m_store;
    UserController *m_user;
    Loader m_loadActive;
    Loader m_loadHolding;
    QString m_message;
    int m_running = 0; // a second attempt may start while one is in flight
};
