// The pages of the hostile desk (fixtures/hostile): what a customer's link can lead the
// client to from the sandbox's own origin, which the client trusts. Redirects to the outside
// listener, pages whose picture is outside or never ends, a page that drips a byte a second
// and a picture without end; the endless answers stop when the peer goes away.

#include "sandbox.h"

namespace {

HttpReply page(const QString &title, const QString &image)
{
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<meta property=\"og:title\" content=\"%1\">"
                       "<meta property=\"og:description\" content=\"Página do atendimento hostil\">"
                       "<meta property=\"og:image\" content=\"%2\"></head><body><h1>%1</h1></body></html>\n")
            .arg(title.toHtmlEscaped(), image.toHtmlEscaped());
    return HttpReply::text(html.toUtf8(), 200, "text/html; charset=utf-8");
}

HttpReply redirect(const QString &to)
{
    HttpReply reply = HttpReply::text("", 302, "text/plain; charset=utf-8");
    reply.headers.append(qMakePair(QByteArray("Location"), to.toUtf8()));
    return reply;
}

// A PNG of 4096 x 4096 whose picture data never ends: the signature, its header, and one IDAT
// chunk declaring 2 GiB, filled with stored deflate blocks of zeros (a valid stream as far as
// it goes), as fast as the peer reads.
QByteArray endlessPicture(qint64 sent)
{
    static const QByteArray head =
        QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200001000000010000806000000f2a324177fffffff494441547801");
    static const QByteArray block = QByteArray::fromHex("00ffff0000") + QByteArray(0xFFFF, '\0');
    return sent == 0 ? head : block;
}

} // namespace

void registerHostileRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    http.route("GET", QStringLiteral("/hostile/redirect/<id>"), A::Public, [&sandbox](HttpRequest &req) {
        const QString port = QString::number(sandbox.outside().port());
        const QString to = req.pathArgs.at(0);
        if (to == QLatin1String("outside"))
            return redirect(sandbox.outside().baseUrl() + QStringLiteral("/redirected"));
        if (to == QLatin1String("outside-by-name")) // the same listener, through the machine's own name
            return redirect(QStringLiteral("http://localhost:%1/redirected").arg(port));
        return HttpReply::error(404, QStringLiteral("Not found"));
    });

    http.route("GET", QStringLiteral("/hostile/pages/<id>"), A::Public, [&sandbox](HttpRequest &req) {
        const QString which = req.pathArgs.at(0);
        if (which == QLatin1String("og-outside"))
            return page(QStringLiteral("Imagem de fora"), sandbox.outside().baseUrl() + QStringLiteral("/og.png"));
        if (which == QLatin1String("og-endless"))
            return page(QStringLiteral("Imagem sem fim"), sandbox.baseUrl() + QStringLiteral("/hostile/endless.png"));
        if (which == QLatin1String("drip")) {
            const QByteArray text =
                page(QStringLiteral("Gota a gota"), sandbox.outside().baseUrl() + QStringLiteral("/drip.png")).body;
            HttpReply reply = HttpReply::text({}, 200, "text/html; charset=utf-8");
            reply.stream.intervalMs = 1000;
            reply.stream.next = [text](qint64 sent) { return text.mid(sent % text.size(), 1); };
            return reply;
        }
        return HttpReply::error(404, QStringLiteral("Not found"));
    });

    http.route("GET", QStringLiteral("/hostile/endless.png"), A::Public, [](HttpRequest &) {
        HttpReply reply = HttpReply::text({}, 200, "image/png");
        reply.stream.next = endlessPicture;
        return reply;
    });
}
