// Uploaded files and the demo files, served back to whoever has the link (the client loads them
// without a token).

#include "conversation_media.h"
#include "sandbox.h"

#include <QDir>
#include <QFile>

namespace {

HttpReply serve(const QString &path, const QString &name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return HttpReply::error(404, QStringLiteral("No such file"));
    HttpReply reply = HttpReply::text(f.readAll(), 200, media::contentType(name));
    reply.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    return reply;
}

} // namespace

void registerMediaRoutes(Sandbox &sandbox)
{
    // Only names of a fixed form are looked up, one path segment each, so no request can reach
    // outside the data directory.
    sandbox.http().route("GET", QStringLiteral("/media/<id>"), HttpServer::Access::Public, [&sandbox](HttpRequest &req) {
        const QString name = req.pathArgs.value(0);
        if (!media::isStoredName(name) || sandbox.options().dataDir.isEmpty())
            return HttpReply::error(404, QStringLiteral("No such file"));
        return serve(QDir(sandbox.options().dataDir).filePath(name), name);
    });
    sandbox.http().route("GET", QStringLiteral("/media/demo/<id>"), HttpServer::Access::Public, [&sandbox](HttpRequest &req) {
        const QString name = req.pathArgs.value(0);
        if (!media::isDemoName(name) || sandbox.options().dataDir.isEmpty())
            return HttpReply::error(404, QStringLiteral("No such file"));
        return serve(QDir(sandbox.options().dataDir).filePath(QStringLiteral("demo/") + name), name);
    });
}
