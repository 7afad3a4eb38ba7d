#include "app/logging.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

QStringList &secrets()
{
    static QStringList &list = *new QStringList; // outlives every static that may log at exit
    return list;
}

// Lines come from worker threads too (picture decoding, media, the network's own threads) while
// secrets are added on the interface thread; one lock keeps the list whole and the lines apart.
QMutex &lock()
{
    static QMutex &mutex = *new QMutex;
    return mutex;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
    const char *level = type >= 0 && type <= QtInfoMsg ? levels[type] : "log";
    const QString line = QStringLiteral("%1 %2 %3: %4")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                                  QLatin1String(context.category ? context.category : "default"), QLatin1String(level),
                                  Logging::redact(message));
    const QByteArray bytes = line.toLocal8Bit();
    {
        const QMutexLocker locked(&lock());
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

namespace Logging {

QString redact(const QString &line)
{
    // Never destroyed: lines logged while statics are torn down at exit (a registry's services
    // closing) must still be redacted.
    static const QRegularExpression &bearer =
        *new QRegularExpression(QStringLiteral(R"((Bearer)\s+[^\s"',;]+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression &authHeader =
        *new QRegularExpression(QStringLiteral(R"((authorization"?\s*[:=]\s*"?)(?!Bearer)[^\s"',;]+)"),
                                QRegularExpression::CaseInsensitiveOption);
    // A channel signature: "<app key>:<64 hex digits>", alone or as the "auth" value.
    static const QRegularExpression &signature =
        *new QRegularExpression(QStringLiteral(R"(([A-Za-z0-9_\-]+):[0-9a-fA-F]{64})"));
    QString out = line;
    out.replace(bearer, QStringLiteral("\\1 [redacted]"));
    out.replace(authHeader, QStringLiteral("\\1[redacted]"));
    out.replace(signature, QStringLiteral("\\1:[redacted]"));
    const QMutexLocker locked(&lock());
    for (const QString &secret : std::as_const(secrets()))
        if (!secret.isEmpty())
            out.replace(secret, QStringLiteral("[redacted]"));
    return out;
}

void addSecret(const QString &secret)
{
    const QMutexLocker locked(&lock());
    if (secret.size() >= 4 && !secrets().contains(secret))
        secrets().append(secret);
}

void clearSecrets()
{
    const QMutexLocker locked(&lock());
    secrets().clear();
}

void install()
{
    qInstallMessageHandler(handler);
}

} // namespace Logging
