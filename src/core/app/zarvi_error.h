#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error type of the client. Providers and controllers throw it with the Portuguese
// message the screen shows; records throw RecordError when a JSON object cannot be read.
class ZarviError : public std::exception
{
public:
    explicit ZarviError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class RecordError : public ZarviError
{
public:
    using ZarviError::ZarviError;
};

// No answer came (refused, dropped, stalled, cancelled): whether the server acted on the call
// is unknown.
class TransportError : public ZarviError
{
public:
    using ZarviError::ZarviError;
};
