#include "app/logging.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

QStringList &secrets()
{
    static QStringList &list = *new QStringList; // outlives every static that may log at exit
    return list;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
    const char *level = type >= 0 && type <= QtInfoMsg ? levels[type] : "log";
    const QString line = QStringLiteral("%1 %2 %3: %4")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                                  QLatin1String(context.category ? context.category : "default"),
                                  QLatin1String(level), Logging::redact(message));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

namespace Logging {

QString redact(const QString &line)
{
    // Never destroyed: lines logged while statics are torn down at exit (a registry's services
    // closing) must still be redacted.
    static const QRegularExpression &bearer = *new QRegularExpression(
        QStringLiteral(R"((Bearer)\s+[^\s"',;]+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression &authHeader = *new QRegularExpression(
        QStringLiteral(R"((authorization"?\s*[:=]\s*"?)(?!Bearer)[^\s"',;]+)"), QRegularExpression::CaseInsensitiveOption);
    // A channel signature: "<app key>:<64 hex digits>", alone or as the "auth" value.
    static const QRegularExpression &signature = *new QRegularExpression(
        QStringLiteral(R"(([A-Za-z0-9_\-]+):[0-9a-fA-F]{64})"));
    QString out = line;
    out.replace(bearer, QStringLiteral("\\1 [redacted]"));
    out.replace(authHeader, QStringLiteral("\\1[redacted]"));
    out.replace(signature, QStringLiteral("\\1:[redacted]"));
    for (const QString &secret : secrets())
        if (!secret.isEmpty())
            out.replace(secret, QStringLiteral("[redacted]"));
    return out;
}

void addSecret(const QString &secret)
{
    if (secret.size() >= 4 && !secrets().contains(secret))
        secrets().append(secret);
}

void clearSecrets()
{
    secrets().clear();
}

void install()
{
    qInstallMessageHandler(handler);
}

} // namespace Logging
