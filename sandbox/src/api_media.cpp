// Uploaded files and the demo files, served back to whoever has the link (the client loads them
// without a token).

#include "conversation_media.h"
#include "sandbox.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

// The bytes a "Range: bytes=…" header asks for (one range: "a-b", "a-" or "-n"), as media
// players ask when they seek; nullopt when the header is absent, a list or not understood, so
// the whole file is sent. first > last means the range cannot be satisfied.
std::optional<QPair<qint64, qint64>> byteRange(const QByteArray &header, qint64 size)
{
    if (!header.startsWith("bytes=") || header.contains(','))
        return std::nullopt;
    const QByteArray spec = header.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    bool okFirst = false;
    bool okLast = false;
    const qint64 first = spec.left(dash).toLongLong(&okFirst);
    const qint64 last = spec.mid(dash + 1).toLongLong(&okLast);
    if (dash == 0) { // the last n bytes
        if (!okLast || last <= 0)
            return std::nullopt;
        return qMakePair(qMax<qint64>(0, size - last), size - 1);
    }
    if (!okFirst || first < 0)
        return std::nullopt;
    if (dash == spec.size() - 1)
        return qMakePair(first, size - 1);
    if (!okLast || last < first)
        return std::nullopt;
    return qMakePair(first, qMin(last, size - 1));
}

HttpReply serve(const HttpRequest &req, const QString &path, const QString &name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return HttpReply::error(404, QStringLiteral("No such file"));
    const QByteArray bytes = f.readAll();
    HttpReply reply = HttpReply::text(bytes, 200, media::contentType(name));
    reply.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    reply.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    const qint64 size = bytes.size();
    if (const auto range = byteRange(req.header("range"), size)) {
        if (range->first >= size || range->first > range->second) {
            reply.status = 416;
            reply.body.clear();
            reply.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
            return reply;
        }
        reply.status = 206;
        reply.body = bytes.mid(range->first, range->second - range->first + 1);
        reply.headers.append(qMakePair(QByteArray("Content-Range"),
                                       "bytes " + QByteArray::number(range->first) + '-'
                                           + QByteArray::number(range->second) + '/' + QByteArray::number(size)));
    }
    return reply;
}

} // namespace

void registerMediaRoutes(Sandbox &sandbox)
{
    // Only names of a fixed form are looked up, one path segment each, so no request can reach
    // outside the data directory.
    sandbox.http().route("GET", QStringLiteral("/media/<id>"), HttpServer::Access::Public,
                         [&sandbox](HttpRequest &req) {
                             const QString name = req.pathArgs.value(0);
                             if (!media::isStoredName(name) || sandbox.options().dataDir.isEmpty())
                                 return HttpReply::error(404, QStringLiteral("No such file"));
                             return serve(req, QDir(sandbox.options().dataDir).filePath(name), name);
                         });
    sandbox.http().route(
        "GET", QStringLiteral("/media/demo/<id>"), HttpServer::Access::Public, [&sandbox](HttpRequest &req) {
            const QString name = req.pathArgs.value(0);
            if (!media::isDemoName(name) || sandbox.options().dataDir.isEmpty())
                return HttpReply::error(404, QStringLiteral("No such file"));
            return serve(req, QDir(sandbox.options().dataDir).filePath(QStringLiteral("demo/") + name), name);
        });
}
