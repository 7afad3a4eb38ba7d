/*
 * Connects the sheets to files on disk. pick() opens one request at a time, which is answered
 * either from the queue filled by answerNext or by the window's dialog through deliver(). answer()
 * closes the request, keeps only readable regular files as {path, name, size}, and emits picked or
 * cancelled. One extension list per kind drives the dialog filters, isOfKind and kindOf. Pasting
 * either describes a copied image file or writes the copied pixels to a uniquely named PNG, which
 * is recorded so that removeTemporary deletes only such files.
 */
#include "file_picker.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {

// Matched against the lowercased suffix; an unknown kind gets the empty list. Video extensions
// fall under "document".
const QStringList &extensionsOf(const QString &kind)
{
    static const QStringList image = {QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                      QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp")};
    static const QStringList document = {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"),
                                         QStringLiteral("txt"), QStringLiteral("mp4"), QStringLiteral("mov"),
                                         QStringLiteral("webm")};
    static const QStringList audio = {QStringLiteral("mp3"),  QStringLiteral("ogg"), QStringLiteral("oga"),
                                      QStringLiteral("opus"), QStringLiteral("aac"), QStringLiteral("m4a"),
                                      QStringLiteral("wav"),  QStringLiteral("amr"), QStringLiteral("flac")};
    static const QStringList none;
    if (kind == QLatin1String("image"))
        return image;
    if (kind == QLatin1String("document"))
        return document;
    if (kind == QLatin1String("audio"))
        return audio;
    return none;
}

// A file: URL becomes its local path; plain paths and other schemes pass through unchanged.
QString localPath(const QString &pathOrUrl)
{
    const QUrl url(pathOrUrl);
    return url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
}

} // namespace

bool FilePicker::pick(const QString &kind, bool multiple)
{
    // Refused while a pick waits, so each pick gets exactly one answer.
    if (m_picking)
        return false;
    m_picking = true;
    m_kind = kind;
    Q_EMIT pickingChanged();
    if (!m_answers.isEmpty()) {
        const QStringList paths = m_answers.dequeue();
        // A queued answer is delivered by a zero-delay timer, so picked or cancelled fires after
        // pick() has returned; the multiple flag plays no part here.
        QTimer::singleShot(0, this, [this, paths] { answer(paths); });
    } else {
        Q_EMIT dialogRequested(kind, multiple, nameFilters(kind));
    }
    return true;
}

QStringList FilePicker::nameFilters(const QString &kind)
{
    QStringList patterns;
    for (const QString &extension : extensionsOf(kind))
        patterns << QStringLiteral("*.") + extension;
    const QString label = kind == QLatin1String("image") ? QStringLiteral("Imagens")
        : kind == QLatin1String("document")              ? QStringLiteral("Documentos")
        : kind == QLatin1String("audio")                 ? QStringLiteral("Áudios")
                                                         : QStringLiteral("Arquivos");
    // Example: "audio" gives "Áudios (*.mp3 *.ogg *.oga *.opus *.aac *.m4a *.wav *.amr *.flac)";
    // an unknown kind gives the catch-all filter.
    if (patterns.isEmpty())
        return {QStringLiteral("Todos os arquivos (*)")};
    return {label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

void FilePicker::deliver(const QVariantList &urls)
{
    QStringList paths;
    for (const QVariant &value : urls) {
        // Takes QUrl values or strings; anything that is not a file URL is passed on as the
        // original string.
        const QUrl url = value.typeId() == QMetaType::QUrl ? value.toUrl() : QUrl(value.toString());
        paths << (url.isLocalFile() ? url.toLocalFile() : value.toString());
    }
    answer(paths);
}

void FilePicker::answerNext(const QStringList &paths)
{
    m_answers.enqueue(paths);
}

void FilePicker::answer(const QStringList &paths)
{
    // An answer with no pick waiting, such as a late dialog answer, is dropped.
    if (!m_picking)
        return;
    m_picking = false;
    // Copied before pickingChanged, because a handler may start a new pick that overwrites m_kind.
    const QString kind = m_kind;
    Q_EMIT pickingChanged();
    QVariantList files;
    for (const QString &path : paths) {
        const QVariantMap file = describe(path);
        if (!file.isEmpty())
            files << file;
    }
    // Paths that are missing, directories or unreadable are dropped; if none remain, the answer
    // counts as a cancel even though paths were given.
    if (files.isEmpty())
        Q_EMIT cancelled(kind);
    else
        Q_EMIT picked(kind, files);
}

QVariantMap FilePicker::describe(const QString &pathOrUrl)
{
    const QFileInfo info(localPath(pathOrUrl));
    if (!info.isFile() || !info.isReadable())
        return {};
    // The size is stored as a double so QML receives it as an ordinary number.
    return {{QStringLiteral("path"), info.absoluteFilePath()},
            {QStringLiteral("name"), info.fileName()},
            {QStringLiteral("size"), static_cast<double>(info.size())}};
}

bool FilePicker::isOfKind(const QString &pathOrUrl, const QString &kind)
{
    return extensionsOf(kind).contains(QFileInfo(localPath(pathOrUrl)).suffix().toLower());
}

QString FilePicker::kindOf(const QString &pathOrUrl)
{
    // Tried in this order and the first match wins; no extension appears in two lists.
    for (const QString &kind : {QStringLiteral("image"), QStringLiteral("document"), QStringLiteral("audio")})
        if (isOfKind(pathOrUrl, kind))
            return kind;
    return {};
}

namespace {

// A copied image file (a file manager's copy) or the copied pixels themselves.
QString copiedImageFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    // The first local file with an image extension is used; remote URLs are skipped.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && FilePicker::isOfKind(url.toLocalFile(), QStringLiteral("image")))
            return url.toLocalFile();
    return {};
}

} // namespace

bool FilePicker::clipboardHasImage()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasImage() || !copiedImageFile(data).isEmpty());
}

QVariantMap FilePicker::pasteImage()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    const QString file = copiedImageFile(data);
    if (!file.isEmpty())
        return describe(file); // the operator's own file: sent as it is, never removed
    if (!data->hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return {};
    // A fresh UUID per paste keeps successive pastes from overwriting one another.
    const QString path = QDir::temp().filePath(
        QStringLiteral("zarvi-colado-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
    if (!image.save(path, "PNG"))
        return {};
    // Recorded only after the PNG was written successfully.
    m_temporary.insert(path);
    QVariantMap described = describe(path);
    described.insert(QStringLiteral("temporary"), true);
    return described;
}

bool FilePicker::removeTemporary(const QString &path)
{
    // Only recorded paths are accepted; the record is dropped even if the file cannot be deleted,
    // so a second call returns false.
    if (!m_temporary.remove(path))
        return false;
    return QFile::remove(path);
}
