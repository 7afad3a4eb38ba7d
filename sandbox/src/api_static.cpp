// Files a browser or the client fetches outside the JSON API: the notification icon, the map
// picture and map page, demo web pages with link-preview tags, the password-recovery page and
// downloads. Pictures are drawn here at first use, so the sandbox ships no binary assets.

#include "api_util.h"
#include "sandbox.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// ---- a minimal PNG writer: 8-bit RGBA, no filtering, zlib through qCompress

quint32 crc32(const QByteArray &data)
{
    // Builds the byte-at-a-time lookup table for the CRC-32 that PNG chunks carry, once on first
    // call. Function-local static initialisation runs only once.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Standard register start and final inversion; each byte moves the register by one table
    // lookup.
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    // The length field counts only the data, while the CRC covers the four type letters plus the
    // data, as PNG chunks require.
    appendBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png += typed;
    appendBigEndian(png, crc32(typed));
}

struct Rgba
{
    // Alpha defaults to opaque, so three-value initialisers give solid colours.
    quint8 r, g, b, a = 255;
};

constexpr Rgba rgb(quint32 hex, quint8 alpha = 255)
{
    // Takes the low 24 bits of hex as red, green and blue. rgb(0, 0) therefore gives black with
    // alpha 0, a fully transparent fill.
    return {quint8(hex >> 16), quint8(hex >> 8), quint8(hex), alpha};
}

class Canvas
{
public:
    // Pixels are stored row by row, with pixel (x, y) at y * width + x.
    Canvas(int width, int height, Rgba fill) : m_w(width), m_h(height), m_px(width * height, fill) {}

    // Paints where inside(x, y) holds, in pixel units, with 4x4 samples per pixel for smooth
    // edges; only the box [x0, x1) x [y0, y1) is visited.
    void paint(Rgba color, const std::function<bool(double, double)> &inside, int x0, int y0, int x1, int y1)
    {
        // The box is clipped to the canvas, so shapes partly off the picture are cut rather than
        // indexing out of range.
        x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(m_w, x1), y1 = std::min(m_h, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                if (hits)
                    blend(m_px[y * m_w + x], color, hits / 16.0);
            }
    }
    void paint(Rgba color, const std::function<bool(double, double)> &inside) { paint(color, inside, 0, 0, m_w, m_h); }

    void disc(Rgba color, double cx, double cy, double r)
    {
        paint(
            color, [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
            int(cx - r) - 1, int(cy - r) - 1, int(cx + r) + 2, int(cy + r) + 2);
    }

    void rect(Rgba color, double x0, double y0, double x1, double y1, double radius = 0)
    {
        paint(
            color,
            [=](double x, double y) {
                // dx and dy are the distances to the inner rectangle shrunk by radius, and zero
                // inside it, so only the corners are rounded. With radius 0 they are always zero
                // within the box, giving sharp corners.
                const double dx = std::max({x0 + radius - x, 0.0, x - (x1 - radius)});
                const double dy = std::max({y0 + radius - y, 0.0, y - (y1 - radius)});
                return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= radius * radius;
            },
            int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2);
    }

    // A straight band of the given width between two points.
    void line(Rgba color, double ax, double ay, double bx, double by, double width)
    {
        const double len2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        paint(
            color,
            [=](double x, double y) {
                // Projects the point onto the segment and clamps to its ends, so the band has
                // round caps. A point within half the width of the nearest segment point is
                // inside.
                const double t = std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / len2, 0.0, 1.0);
                const double px = ax + t * (bx - ax) - x, py = ay + t * (by - ay) - y;
                return px * px + py * py <= width * width / 4;
            },
            int(std::min(ax, bx) - width), int(std::min(ay, by) - width), int(std::max(ax, bx) + width) + 1,
            int(std::max(ay, by) + width) + 1);
    }

    QByteArray png() const
    {
        QByteArray raw;
        // Each row is one filter byte followed by four bytes per pixel.
        raw.reserve(m_h * (1 + m_w * 4));
        for (int y = 0; y < m_h; ++y) {
            raw.append('\0'); // filter: none
            for (int x = 0; x < m_w; ++x) {
                const Rgba &p = m_px[y * m_w + x];
                raw.append(char(p.r)).append(char(p.g)).append(char(p.b)).append(char(p.a));
            }
        }
        QByteArray header;
        appendBigEndian(header, quint32(m_w));
        appendBigEndian(header, quint32(m_h));
        // IHDR fields after the size: bit depth 8, colour type 6 (RGBA), then compression, filter
        // and interlace methods all 0.
        header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        appendChunk(png, "IHDR", header);
        appendChunk(png, "IDAT", qCompress(raw, 9).mid(4)); // qCompress puts a length before the zlib stream
        appendChunk(png, "IEND", {});
        return png;
    }

private:
    static void blend(Rgba &dst, Rgba src, double coverage)
    {
        // Source-over compositing with the source alpha scaled by coverage. For example, opaque
        // white at 0.5 coverage over a transparent pixel gives white with alpha 128.
        const double a = coverage * src.a / 255.0;
        const double outA = a + dst.a / 255.0 * (1 - a);
        // When both colours are fully transparent, the pixel is left as it is instead of dividing
        // by zero.
        if (outA <= 0)
            return;
        const auto mix = [&](quint8 s, quint8 d) {
            return quint8(std::lround((s * a + d * (dst.a / 255.0) * (1 - a)) / outA));
        };
        dst = {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), quint8(std::lround(outA * 255))};
    }

    int m_w, m_h;
    std::vector<Rgba> m_px;
};

constexpr Rgba kGreen = rgb(0x057A55);
constexpr Rgba kIndigo = rgb(0x1E1B4B);
constexpr Rgba kWhite = rgb(0xFFFFFF);

// A white speech bubble with three dots on the green disc; the notification service crops it
// to a circle anyway.
QByteArray notificationIcon()
{
    Canvas c(128, 128, rgb(0, 0));
    // The disc fills the whole 128 by 128 canvas, so only the corners stay transparent.
    c.disc(kGreen, 64, 64, 64);
    c.rect(kWhite, 28, 34, 100, 84, 16);
    c.paint(
        kWhite, [](double x, double y) { return y >= 80 && y <= 100 && x >= 40 && x <= 60 - (y - 80); }, 38, 78, 62,
        101);
    for (const double x : {46.0, 64.0, 82.0})
        c.disc(kIndigo, x, 59, 6);
    return c.png();
}

// A street map: blocks, a park, a river, avenues and a red pin in the middle.
QByteArray mapPicture()
{
    const int size = 640;
    Canvas c(size, size, rgb(0xEDE8DF));
    c.rect(rgb(0xC8E6C9), 80, 380, 260, 540, 24);
    c.disc(rgb(0xC8E6C9), 500, 140, 70);
    c.paint(
        rgb(0xAADAFF), [](double x, double y) { return std::abs(y - (170 + 60 * std::sin(x / 90.0))) < 22; }, 0, 100,
        size, 256);
    // Streets every 80 pixels starting at 40, giving eight in each direction, drawn over the park
    // and river.
    for (int i = 40; i < size; i += 80) {
        c.line(kWhite, i, 0, i, size, 7);
        c.line(kWhite, 0, i, size, i, 7);
    }
    c.line(rgb(0xFBDE8A), 0, 600, 640, 300, 14);
    c.line(rgb(0xFBDE8A), 200, 0, 360, 640, 12);
    const double cx = size / 2.0, cy = size / 2.0;
    // A translucent shadow slightly below and right of the pin tip, painted first so the pin
    // covers part of it.
    c.disc(rgb(0x000000, 60), cx + 3, cy + 4, 6);
    c.paint(
        rgb(0xD93025),
        [=](double x, double y) {
            const double top = cy - 40;
            // The pin is a circle of radius 22 centred 40 pixels above the tip, joined to a
            // triangle. The triangle's half width falls from 19.5 at the circle's centre to 0 at
            // the tip.
            return (x - cx) * (x - cx) + (y - top) * (y - top) <= 22 * 22
                || (y >= top && y <= cy && std::abs(x - cx) <= 19.5 * (cy - y) / 40);
        },
        int(cx) - 24, int(cy) - 64, int(cx) + 25, int(cy) + 1);
    c.disc(rgb(0x8B1A10), cx, cy - 40, 8);
    return c.png();
}

// The picture of a demo page: a diagonal two-colour card with a circle and stripes.
QByteArray cardPicture(Rgba a, Rgba b)
{
    Canvas c(600, 315, a);
    // Everything below the line x + 1.4y = 520 takes the second colour, splitting the card
    // diagonally.
    c.paint(b, [](double x, double y) { return x + 1.4 * y > 520; });
    c.disc(kWhite, 170, 157, 80);
    // The smaller disc in the background colour turns the white disc into a ring.
    c.disc(a, 170, 157, 52);
    for (int i = 0; i < 3; ++i)
        c.rect(kWhite, 300, 110 + i * 40, 520 - i * 60, 130 + i * 40, 10);
    return c.png();
}

struct DemoPage
{
    const char *slug;
    const char *title;
    const char *description;
    quint32 colorA, colorB;
};

// The slug is matched against both page paths and image names. The two colours feed cardPicture
// for each page.
const DemoPage kPages[] = {
    {"promocao-verao", "Promoção de Verão — até 40% off",
     "Descontos em toda a linha de ventiladores e climatizadores até domingo. Frete grátis acima de R$ 199.", 0x057A55,
     0x0B9F6E},
    {"rastreio-pedido", "Rastreie seu pedido", "Acompanhe a entrega em tempo real com o código enviado por e-mail.",
     0x1E1B4B, 0x3730A3},
    {"central-ajuda", "Central de Ajuda Zarvi", "Perguntas frequentes sobre pagamentos, trocas, entregas e garantia.",
     0xB45309, 0xF59E0B},
    {"politica-trocas", "Política de Trocas e Devoluções",
     "Você tem 30 dias para trocar ou devolver qualquer produto, sem custo.", 0x9D174D, 0xDB2777},
};

const DemoPage *demoPage(const QString &slug)
{
    // Linear search; returns null for any unknown slug, which the routes turn into 404.
    for (const DemoPage &p : kPages)
        if (slug == QLatin1String(p.slug))
            return &p;
    return nullptr;
}

HttpReply html(const QString &title, const QString &bodyHtml, const QString &head = {}, int status = 200)
{
    // Only the title is escaped here. head and bodyHtml are inserted as given, so callers must
    // escape anything they put in them. The multi-argument arg fills all three placeholders in one
    // pass, so a "%1" inside the title is not replaced again.
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>%1</title>%2<style>body{font-family:sans-serif;max-width:640px;margin:40px auto;"
                       "padding:0 16px;color:#1E1B4B}a{color:#057A55}img{max-width:100%;border-radius:8px}</style>"
                       "</head><body>%3</body></html>\n")
            .arg(title.toHtmlEscaped(), head, bodyHtml);
    return HttpReply::text(page.toUtf8(), status, "text/html; charset=utf-8");
}

HttpReply png(const QByteArray &bytes)
{
    HttpReply reply = HttpReply::text(bytes, 200, "image/png");
    // Pictures are built once per process, so clients may keep them for an hour.
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=3600")));
    return reply;
}

} // namespace

void registerStaticRoutes(Sandbox &sandbox)
{
    HttpServer &http = sandbox.http();
    using A = HttpServer::Access;

    http.route("GET", QStringLiteral("/app/assets/zarvi_notification_icon.png"), A::Public, [](HttpRequest &) {
        // Drawn on the first request and reused afterwards.
        static const QByteArray icon = notificationIcon();
        return png(icon);
    });

    http.route("GET", QStringLiteral("/maps/api/staticmap"), A::Public, [](HttpRequest &req) {
        // Every place gets the same picture, as the client asks for one fixed view.
        if (!req.query.hasQueryItem(QStringLiteral("center")) || !req.query.hasQueryItem(QStringLiteral("size")))
            return HttpReply::error(400, QStringLiteral("center and size are required"));
        static const QByteArray map = mapPicture();
        return png(map);
    });

    http.route("GET", QStringLiteral("/maps/search"), A::Public, [](HttpRequest &req) {
        const QString query = req.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
        if (query.trimmed().isEmpty())
            return html(QStringLiteral("Mapa"), QStringLiteral("<h1>Mapa</h1><p>Nenhum local informado.</p>"), {}, 400);
        // The query is escaped for the text, and percent-encoded and then escaped for the image
        // URL. The raw query goes to html(), which escapes the title itself.
        const QString escaped = query.toHtmlEscaped();
        return html(
            QStringLiteral("%1 — Mapa").arg(query),
            QStringLiteral("<h1>Local</h1><p id=\"query\">%1</p>"
                           "<img alt=\"Mapa\" src=\"/maps/api/staticmap?center=%2&amp;zoom=15&amp;size=640x640\">")
                .arg(escaped, QString::fromUtf8(QUrl::toPercentEncoding(query)).toHtmlEscaped()));
    });

    http.route("GET", QStringLiteral("/demo/pages/<id>"), A::Public, [&sandbox](HttpRequest &req) {
        const DemoPage *page = demoPage(req.pathArgs.at(0));
        if (!page)
            return html(QStringLiteral("Página não encontrada"), QStringLiteral("<h1>Página não encontrada</h1>"), {},
                        404);
        // These escaped copies go into the meta tags and body. The unescaped title goes to html()
        // so it is not escaped twice.
        const QString title = QString::fromUtf8(page->title).toHtmlEscaped();
        const QString description = QString::fromUtf8(page->description).toHtmlEscaped();
        const QString url = QStringLiteral("%1/demo/pages/%2").arg(sandbox.baseUrl(), QLatin1String(page->slug));
        const QString image = QStringLiteral("%1/demo/images/%2.png").arg(sandbox.baseUrl(), QLatin1String(page->slug));
        // The description fills both the og:description and the plain description tags through the
        // repeated %2.
        const QString head = QStringLiteral("<meta property=\"og:type\" content=\"website\">"
                                            "<meta property=\"og:title\" content=\"%1\">"
                                            "<meta property=\"og:description\" content=\"%2\">"
                                            "<meta property=\"og:image\" content=\"%3\">"
                                            "<meta property=\"og:url\" content=\"%4\">"
                                            "<meta name=\"description\" content=\"%2\">")
                                 .arg(title, description, image, url);
        return html(QString::fromUtf8(page->title),
                    QStringLiteral("<h1>%1</h1><img alt=\"\" src=\"%3\"><p>%2</p>").arg(title, description, image),
                    head);
    });

    http.route("GET", QStringLiteral("/demo/images/<id>"), A::Public, [](HttpRequest &req) {
        // Pictures are kept per slug for the process lifetime, and built only for slugs in kPages.
        static QHash<QString, QByteArray> cache;
        QString slug = req.pathArgs.at(0);
        // Only names ending in ".png" are served. The suffix is removed before the slug is looked
        // up.
        if (!slug.endsWith(QLatin1String(".png")))
            return HttpReply::error(404, QStringLiteral("Not found"));
        slug.chop(4);
        const DemoPage *page = demoPage(slug);
        if (!page)
            return HttpReply::error(404, QStringLiteral("Not found"));
        if (!cache.contains(slug))
            cache.insert(slug, cardPicture(rgb(page->colorA), rgb(page->colorB)));
        return png(cache.value(slug));
    });

    http.route("GET", QStringLiteral("/demo/pages"), A::Public, [](HttpRequest &) {
        QString list;
        for (const DemoPage &p : kPages)
            list += QStringLiteral("<li><a href=\"/demo/pages/%1\">%2</a></li>")
                        .arg(QLatin1String(p.slug), QString::fromUtf8(p.title).toHtmlEscaped());
        return html(QStringLiteral("Páginas de demonstração"),
                    QStringLiteral("<h1>Páginas de demonstração</h1><ul>%1</ul>").arg(list));
    });

    http.route("GET", QStringLiteral("/forgot-password"), A::Public, [](HttpRequest &) {
        return html(
            QStringLiteral("Recuperar senha"),
            QStringLiteral("<h1>Recuperar senha</h1>"
                           "<p>Informe o e-mail da sua conta e enviaremos um link para criar uma nova senha.</p>"
                           "<form method=\"post\" action=\"/forgot-password\">"
                           "<input type=\"email\" name=\"email\" required placeholder=\"seu@email.com\"> "
                           "<button type=\"submit\">Enviar link</button></form>"));
    });

    http.route("POST", QStringLiteral("/forgot-password"), A::Public, [](HttpRequest &req) {
        const QString email = req.form().queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded).trimmed();
        // The only check is for an "@". Anything else, including a missing field, gets a 422 page.
        if (!email.contains(QLatin1Char('@')))
            return html(QStringLiteral("Recuperar senha"),
                        QStringLiteral("<h1>Recuperar senha</h1><p>Informe um e-mail válido.</p>"
                                       "<p><a href=\"/forgot-password\">Voltar</a></p>"),
                        {}, 422);
        // Nothing is sent: this is a local desk. The answer does not tell whether the address exists.
        return html(QStringLiteral("Recuperar senha"),
                    QStringLiteral("<h1>Verifique seu e-mail</h1><p>Se %1 estiver cadastrado, você receberá um link "
                                   "para criar uma nova senha.</p>")
                        .arg(email.toHtmlEscaped()));
    });

    http.route("GET", QStringLiteral("/downloads/*"), A::Public, [](HttpRequest &req) {
        // One to 121 characters, starting with a letter or digit. This rules out slashes, quotes
        // and a leading dot, and it also keeps the name usable inside the quoted
        // Content-Disposition filename below.
        static const QRegularExpression safe(QStringLiteral(R"(\A[A-Za-z0-9][A-Za-z0-9._-]{0,120}\z)"));
        const QString name = req.pathArgs.last();
        if (!safe.match(name).hasMatch())
            return HttpReply::error(404, QStringLiteral("Not found"));
        HttpReply reply = HttpReply::text(
            QStringLiteral("Zarvi sandbox: stand-in for %1. The sandbox publishes no real installers.\n")
                .arg(name)
                .toUtf8(),
            200, "application/octet-stream");
        reply.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                       QStringLiteral("attachment; filename=\"%1\"").arg(name).toUtf8()));
        return reply;
    });
}
