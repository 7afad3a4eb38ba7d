// Uploaded files, served back to whoever has the link (the client loads them without a token).

#include "conversation_media.h"
#include "sandbox.h"

#include <QDir>
#include <QFile>

void registerMediaRoutes(Sandbox &sandbox)
{
    // One segment only: deeper paths under /media are not uploads and stay free for other routes.
    sandbox.http().route("GET", QStringLiteral("/media/<id>"), HttpServer::Access::Public, [&sandbox](HttpRequest &req) {
        // Only names the sandbox made itself are looked up, so no path can leave the data directory.
        const QString name = req.pathArgs.value(0);
        if (!media::isStoredName(name) || sandbox.options().dataDir.isEmpty())
            return HttpReply::error(404, QStringLiteral("No such file"));
        QFile f(QDir(sandbox.options().dataDir).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return HttpReply::error(404, QStringLiteral("No such file"));
        HttpReply reply = HttpReply::text(f.readAll(), 200, media::contentType(name));
        reply.headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
        return reply;
    });
}
