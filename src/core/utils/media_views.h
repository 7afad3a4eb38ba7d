#pragma once

#include <QString>

// What the message content views compute from a message's content and the deployment
// settings: the image bubble's sources, the audio clock and the map addresses. Pure functions.
namespace MediaViews {

// The parts of an image message's content. Empty means absent.
struct ImageContent
{
    QString url;       // only a web address (http or https): nothing else is fetched
    QString localPath; // the operator's own file, for images being sent or just sent
    QString caption;
};

// A content beginning with "http" is the address itself; otherwise a JSON object with
// "url", "localPath" and "caption" (a number or boolean "url" or "caption" counts as its text).
// Anything else gives an empty result.
ImageContent readImageContent(const QString &content);

// A web address the system may be asked to open: absolute, http or https, with a host.
bool isWebLink(const QString &url);

// "mm:ss" of a playback time; whole hours are dropped (65:03 reads "05:03"), negatives read 0.
QString clockText(qint64 milliseconds);

// The shortest decimal text that reads back as the same number; a whole number keeps ".0"
// ("-23.5", "0.0"). Non-finite values read "0.0": they never make a usable coordinate.
QString shortestDecimal(double value);

// The place search of the maps site: <mapsBase>/maps/search/?api=1&query=<lat>%2C<lon>.
QString mapSearchUrl(const QString &mapsBase, double latitude, double longitude);

// The one static map picture every location shows, signed for the maps site's client id.
// Client and signature are left out when not configured (the local sandbox needs neither).
QString staticMapUrl(const QString &mapsBase, const QString &client, const QString &signature);

} // namespace MediaViews
