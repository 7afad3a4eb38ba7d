/*
 * Pure helpers behind the message content views. readImageContent accepts either a bare address or
 * a JSON object and passes every url through isWebLink, and scalarText renders JSON scalars with
 * shortestDecimal. The remaining functions build the clock text and the two maps site addresses
 * from their arguments alone.
 */
#include "utils/media_views.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QUrl>

#include <cmath>

namespace MediaViews {

namespace {

// A scalar as the text the views show; objects, arrays and null are no text.
QString scalarText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    // Numbers go through shortestDecimal, so a caption of 12 reads "12.0".
    case QJsonValue::Double: return shortestDecimal(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

QString webOnly(const QString &url)
{
    return isWebLink(url) ? url : QString();
}

} // namespace

ImageContent readImageContent(const QString &content)
{
    ImageContent out;
    // Content starting with "http" is never parsed as JSON; if it is not a valid web link, the
    // result is fully empty.
    if (content.startsWith(QLatin1String("http"))) {
        out.url = webOnly(content);
        return out;
    }
    // Invalid JSON or a top-level array gives an empty result.
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8());
    if (!doc.isObject())
        return out;
    const QJsonObject object = doc.object();
    out.url = webOnly(scalarText(object.value(QLatin1String("url"))));
    if (const QJsonValue path = object.value(QLatin1String("localPath")); path.isString())
        out.localPath = path.toString();
    out.caption = scalarText(object.value(QLatin1String("caption")));
    return out;
}

bool isWebLink(const QString &url)
{
    const QUrl link(url, QUrl::StrictMode);
    return link.isValid() && !link.host().isEmpty()
        && (link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("http"));
}

QString clockText(qint64 milliseconds)
{
    // Example: 3,903,000 ms is 3903 s, which gives 65 % 60 = 5 minutes and 3 seconds, "05:03"; any
    // negative time reads "00:00".
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2")
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString shortestDecimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    if (value == 0)
        return QStringLiteral("0.0"); // also -0.0
    // Fixed notation never yields an exponent, so 1e20 is written with all its digits, and the
    // check below adds ".0" to whole numbers.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1String(".0");
    return text;
}

QString mapSearchUrl(const QString &mapsBase, double latitude, double longitude)
{
    return mapsBase + QLatin1String("/maps/search/?api=1&query=") + shortestDecimal(latitude) + QLatin1String("%2C")
        + shortestDecimal(longitude);
}

QString staticMapUrl(const QString &mapsBase, const QString &client, const QString &signature)
{
    QString url = mapsBase
        + QLatin1String("/maps/api/staticmap?center=44.24236485%2C-119.8093025&zoom=3&size=900x900&language=en"
                        "&sensor=false");
    if (!client.isEmpty())
        url += QLatin1String("&client=") + QString::fromLatin1(QUrl::toPercentEncoding(client));
    if (!signature.isEmpty())
        url += QLatin1String("&signature=") + QString::fromLatin1(QUrl::toPercentEncoding(signature));
    return url;
}

} // namespace MediaViews
