/*
 * Stores uploaded files under names the sandbox generates, and answers questions about those
 * names. store() cuts the client's file name to its last segment and keeps the lowercased
 * extension only when allowed() lists it for the kind; otherwise it uses "bin". The rest of the
 * name is the kind and 32 random hex digits. isStoredName() accepts names of that shape whose
 * extension types() knows, and contentType() maps an extension through the same table. So a served
 * file's type follows from its stored name alone, and title() only gives a display string.
 */
#include "conversation_media.h"

#include "sandbox.h"

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace media {

namespace {

const QHash<QString, QByteArray> &types()
{
    static const QHash<QString, QByteArray> t{
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("bmp"), "image/bmp"},
        {QStringLiteral("mp3"), "audio/mpeg"},
        {QStringLiteral("ogg"), "audio/ogg"},
        {QStringLiteral("oga"), "audio/ogg"},
        {QStringLiteral("opus"), "audio/opus"},
        {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("aac"), "audio/aac"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("amr"), "audio/amr"},
        {QStringLiteral("mp4"), "video/mp4"},
        {QStringLiteral("mov"), "video/quicktime"},
        {QStringLiteral("webm"), "video/webm"},
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("csv"), "text/csv; charset=utf-8"},
        {QStringLiteral("rtf"), "application/rtf"},
        {QStringLiteral("doc"), "application/msword"},
        {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {QStringLiteral("xls"), "application/vnd.ms-excel"},
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {QStringLiteral("ppt"), "application/vnd.ms-powerpoint"},
        {QStringLiteral("pptx"), "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {QStringLiteral("odt"), "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("ods"), "application/vnd.oasis.opendocument.spreadsheet"},
        {QStringLiteral("zip"), "application/zip"},
        {QStringLiteral("bin"), "application/octet-stream"},
    };
    return t;
}

// Extensions kept per kind; anything else is stored as ".bin" and served as plain bytes.
bool allowed(const QString &kind, const QString &ext)
{
    // A kind not listed here yields an empty list from value(), so every extension is refused and
    // store() falls back to "bin". The lists overlap: "mp4" and "webm" are kept for both audio and
    // document.
    static const QHash<QString, QStringList> perKind{
        {QStringLiteral("image"), {"jpg", "jpeg", "png", "gif", "webp", "bmp"}},
        {QStringLiteral("audio"), {"mp3", "ogg", "oga", "opus", "m4a", "aac", "wav", "amr", "webm", "mp4"}},
        {QStringLiteral("document"),
         {"pdf", "txt", "csv",  "rtf", "doc",  "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "zip",
          "mp4", "mov", "webm", "jpg", "jpeg", "png",  "gif", "webp", "mp3", "ogg",  "m4a", "wav"}},
    };
    return perKind.value(kind).contains(ext);
}

QString lastSegment(const QString &fileName)
{
    // Both separators are searched because client names may use either. With neither present,
    // lastIndexOf gives -1 and cut + 1 is 0, so the whole name is kept. For example,
    // "C:\pics\a.png" becomes "a.png".
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(cut + 1);
}

} // namespace

QString store(const QString &dataDir, const QString &kind, const MultipartPart &file)
{
    if (dataDir.isEmpty())
        throw Refusal(HttpReply::error(500, QStringLiteral("This sandbox has no data directory for uploads")));
    const QString base = lastSegment(file.fileName);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // The test is dot > 0, not dot >= 0, so ".png" counts as having no extension and is stored as
    // "bin". "a.b.PNG" gives "png".
    QString ext = dot > 0 ? base.mid(dot + 1).toLower() : QString();
    if (!allowed(kind, ext))
        ext = QStringLiteral("bin");
    // 16 bytes from the system generator become 32 lowercase hex digits, the form isStoredName()
    // checks. For example, kind "image" with "png" gives "image-<32 hex>.png".
    QByteArray random(16, '\0');
    for (char &c : random)
        c = char(QRandomGenerator::system()->bounded(256));
    const QString name = QStringLiteral("%1-%2.%3").arg(kind, QString::fromLatin1(random.toHex()), ext);

    // QSaveFile writes to a temporary file and puts it under the final name only on commit(), so a
    // failed step leaves no partial upload behind. Any failing step becomes a 500 Refusal.
    QSaveFile out(QDir(dataDir).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(file.data) != file.data.size() || !out.commit())
        throw Refusal(HttpReply::error(500, QStringLiteral("The upload could not be stored")));
    return name;
}

QString url(const Sandbox &sandbox, const QString &storedName)
{
    return sandbox.baseUrl() + QStringLiteral("/media/") + storedName;
}

bool isStoredName(const QString &name)
{
    // \A and \z anchor the whole string. Only 32 lowercase hex digits match, as store() writes
    // them, and the extension must also be a key of types().
    static const QRegularExpression re(QStringLiteral(R"(\A(image|audio|document)-[0-9a-f]{32}\.([a-z0-9]{1,5})\z)"));
    const auto m = re.match(name);
    return m.hasMatch() && types().contains(m.captured(2));
}

bool isDemoName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral(R"(\A[A-Za-z0-9][A-Za-z0-9_-]{0,100}\.([A-Za-z0-9]{1,5})\z)"));
    const auto m = re.match(name);
    return m.hasMatch() && types().contains(m.captured(1).toLower());
}

QByteArray contentType(const QString &storedName)
{
    // The extension is whatever follows the last dot, lowercased. With no dot, lastIndexOf gives
    // -1 and the whole name is looked up, which falls back to octet-stream unless it equals a key.
    return types().value(storedName.mid(storedName.lastIndexOf(QLatin1Char('.')) + 1).toLower(),
                         "application/octet-stream");
}

QString title(const QString &clientFileName)
{
    QString t;
    for (const QChar c : lastSegment(clientFileName))
        if (!c.isNonCharacter() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            t += c;
    return t.trimmed().left(255);
}

} // namespace media
