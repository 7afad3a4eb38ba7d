#include "app/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

struct FileSink
{
    QFile file;
    qint64 maxBytes = 0;
    int oldFiles = 0;
};

FileSink &sink()
{
    static FileSink &s = *new FileSink; // written to until the very end, like the secrets
    return s;
}

bool openSink(FileSink &s)
{
    if (!s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    s.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Called with the lock held.
void rotate(FileSink &s)
{
    const QString path = s.file.fileName();
    s.file.close();
    QFile::remove(path + QLatin1Char('.') + QString::number(s.oldFiles));
    for (int i = s.oldFiles - 1; i >= 1; --i)
        QFile::rename(path + QLatin1Char('.') + QString::number(i), path + QLatin1Char('.') + QString::number(i + 1));
    if (s.oldFiles > 0)
        QFile::rename(path, path + QStringLiteral(".1"));
    else
        QFile::remove(path);
    openSink(s);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const char *const levels[] = {"debug", "warning", "critical", "fatal", "info"};
    const char *level = type >= 0 && type <= QtInfoMsg ? levels[type] : "log";
    const QDateTime now = QDateTime::currentDateTime();
    const QString rest = QStringLiteral(" %1 %2: %3")
                             .arg(QLatin1String(context.category ? context.category : "default"), QLatin1String(level),
                                  Logging::redact(message));
    const QByteArray bytes = (now.toString(QStringLiteral("HH:mm:ss.zzz")) + rest).toLocal8Bit();
    {
        const QMutexLocker locked(&lock());
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
        FileSink &s = sink();
        if (s.file.isOpen()) {
            // The file is read later, maybe on another day: it carries the date.
            s.file.write((now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + rest + QLatin1Char('\n')).toUtf8());
            s.file.flush();
            if (s.file.size() >= s.maxBytes)
                rotate(s);
        }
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

bool installFile(const QString &folder, qint64 maxBytes, int oldFiles)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QMutexLocker locked(&lock());
    FileSink &s = sink();
    s.file.close();
    s.file.setFileName(QDir(folder).filePath(QStringLiteral("zarvi.log")));
    s.maxBytes = qMax<qint64>(maxBytes, 1);
    s.oldFiles = qMax(oldFiles, 0);
    if (!openSink(s))
        return false;
    if (s.file.size() >= s.maxBytes)
        rotate(s);
    return s.file.isOpen();
}

QString filePath()
{
    const QMutexLocker locked(&lock());
    return sink().file.isOpen() ? sink().file.fileName() : QString();
}

void closeFile()
{
    const QMutexLocker locked(&lock());
    sink().file.close();
}

void install()
{
    qInstallMessageHandler(handler);
}

} // namespace Logging
