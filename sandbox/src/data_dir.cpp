/*
 * Prepares the folder that uploads go to. On Unix the default path carries the effective uid.
 * preparePrivate() creates the folder with mode 0700, or accepts an existing one only after
 * ownership and mode checks made through a single open descriptor. Elsewhere it only creates the
 * folder with mkpath. Each failure is reported as a sentence in *error.
 */
#include "data_dir.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace datadir {

#if defined(Q_OS_UNIX)

QString defaultPath()
{
    return QDir::temp().filePath(QStringLiteral("zarvi-sandbox-%1").arg(::geteuid()));
}

bool preparePrivate(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const auto fail = [&](const QString &why) {
        *error = QStringLiteral("the data directory %1 %2").arg(path, why);
        return false;
    };
    // EEXIST is let through so an existing path goes on to the checks below; any other mkdir
    // failure ends here with its errno text.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot be made: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Checked and changed through one descriptor, so the folder cannot be swapped in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("is not a folder (a link or a file stands there)"));
    struct stat st = {};
    bool ok = true;
    if (::fstat(fd, &st) != 0)
        ok = fail(QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    else if (st.st_uid != ::geteuid())
        ok = fail(QStringLiteral("belongs to another user"));
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        ok = fail(QStringLiteral("may be written by other users"));
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        ok = fail(
            QStringLiteral("cannot be closed to other users: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    return ok;
}

#else

QString defaultPath()
{
    // Per user already: the temporary folder is inside the user's profile.
    return QDir::temp().filePath(QStringLiteral("zarvi-sandbox"));
}

bool preparePrivate(const QString &path, QString *error)
{
    // mkpath also succeeds when the folder already exists, so no checks on an existing folder are
    // made on this branch.
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("cannot create the data directory %1").arg(path);
        return false;
    }
    return true;
}

#endif

} // namespace datadir
