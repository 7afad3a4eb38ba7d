// Settings::load with the input as its INI file (--config, an empty environment; no serialised Qt
// values, see below). A refusal is one line. A success holds only values of their kind: absolute
// http(s) addresses with a host (plain http only to this machine), a port, a positive stall
// timeout, TLS or a local realtime host; and the values written out as an INI file load back as
// the same settings.
#include "app/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *why, const QString &value)
{
    std::fprintf(stderr, "invariant broken: %s\nvalue: %s\n", why, qPrintable(value));
    std::abort();
}

// The process's two INI files, rewritten by every run and removed at exit.
struct Scratch
{
    QString input = name("input");
    QString again = name("again");
    ~Scratch()
    {
        QFile::remove(input);
        QFile::remove(again);
    }
    static QString name(const char *what)
    {
        // In memory where it can be: QSettings flushes every file it writes to the disk.
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString dir = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        return dir + QStringLiteral("/zarvi-fuzz-settings-%1-%2.ini").arg(getpid()).arg(QLatin1String(what));
    }
};

// QSettings keeps what it read of a file while its size and time stay the same, so each run
// gives the file a time of its own.
void stamp(const QString &path)
{
    static qint64 run = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++run), QFileDevice::FileModificationTime))
        fail("cannot stamp the scratch file", path);
}

bool isLocalHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void checkUrl(const char *name, const QString &value)
{
    // Both readings: the value was judged strictly and is used leniently.
    for (const QUrl::ParsingMode mode : {QUrl::StrictMode, QUrl::TolerantMode}) {
        const QUrl url(value, mode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty()
            || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            fail(name, value);
        if (scheme == QLatin1String("http") && !isLocalHost(url.host()))
            fail(name, value);
    }
}

void checkValues(const Settings &s)
{
    checkUrl("server_url not an acceptable address", s.serverUrl);
    checkUrl("asset_url not an acceptable address", s.assetUrl);
    checkUrl("maps_url not an acceptable address", s.mapsUrl);
    if (s.realtimePort < 1 || s.realtimePort > 65535)
        fail("realtime_port out of range", QString::number(s.realtimePort));
    if (s.stallTimeout < 1)
        fail("stall_timeout below one", QString::number(s.stallTimeout));
    if (!s.realtimeTls && !isLocalHost(s.realtimeHost))
        fail("plain ws to another machine", s.realtimeHost);
}

// QSettings reads a value that unescapes to "@Variant(...)" as a serialised QVariant and trusts
// the sizes in it: a few bytes ask for a 21 GB allocation, which ends a run under ASan. That is
// Qt's reading, not the client's (nothing reaches the client's checks from there), so no value
// may come to start with "@": every "@" becomes "#", and hexadecimal and octal escapes, which
// could spell one, lose their backslash.
QByteArray withoutSerialisedValues(const uint8_t *data, size_t size)
{
    QByteArray out;
    out.reserve(qsizetype(size));
    for (size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (c == '\\' && i + 1 < size) {
            const char next = char(data[i + 1]);
            if (next == 'x' || next == 'X' || (next >= '0' && next <= '7'))
                continue;
            out.append(c).append(next);
            ++i;
        } else {
            out.append(c == '@' ? '#' : c);
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Scratch files;
    const QString &path = files.input;
    const QString &again = files.again;
    {
        const QByteArray ini = withoutSerialisedValues(data, size);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ini) != ini.size())
            fail("cannot write the scratch file", path);
    }
    stamp(path);

    const Settings::Result result = Settings::load({QStringLiteral("--config"), path}, QProcessEnvironment());
    if (!result.ok()) {
        for (const QChar c : result.error)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
                fail("a refusal of more than one line", result.error);
        return 0;
    }
    if (result.request != Settings::Request::Run || result.configPath != path)
        fail("a success that did not read the file", result.configPath);
    checkValues(result.settings);

    {
        QSettings ini(again, QSettings::IniFormat);
        ini.clear();
        for (const QString &name : Settings::names())
            ini.setValue(name, Settings::valueOf(result.settings, name));
        ini.sync();
        if (ini.status() != QSettings::NoError)
            fail("cannot write the settings out", again);
    }
    stamp(again);
    const Settings::Result reloaded = Settings::load({QStringLiteral("--config"), again}, QProcessEnvironment());
    if (!reloaded.ok())
        fail("the settings written out are refused", reloaded.error);
    for (const QString &name : Settings::names())
        if (Settings::valueOf(reloaded.settings, name) != Settings::valueOf(result.settings, name))
            fail("a setting changed when written out and loaded again", name);
    return 0;
}
