#pragma once

#include <QObject>
#include <QQueue>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

// The sheets' way to the files on disk. A sheet asks pick(); the window's file dialog (or, in
// tests, the answers queued with answerNext) answers with picked() or cancelled(). Each picked
// file comes measured: {path, name, size}.
class FilePicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Set while a pick waits for its answer; a second pick meanwhile is refused.
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)

public:
    using QObject::QObject;

    bool picking() const { return m_picking; }

    // kind: "audio", "image" (several may be chosen when multiple), "document". Answers with
    // picked()/cancelled() later, never inside the call. False when a pick already waits.
    Q_INVOKABLE bool pick(const QString &kind, bool multiple = false);
    // The file dialog's name filters for a kind.
    Q_INVOKABLE static QStringList nameFilters(const QString &kind);
    // The dialog's answer: local file addresses or paths; an empty list is a cancel.
    Q_INVOKABLE void deliver(const QVariantList &urls);
    // What the next pick answers without a dialog (tests): paths, or an empty list to cancel.
    Q_INVOKABLE void answerNext(const QStringList &paths);
    // The file's {path, name, size} ({} when it is not a readable file).
    Q_INVOKABLE static QVariantMap describe(const QString &pathOrUrl);

    // An image on the clipboard (copied pixels or a copied image file), for the composer's paste.
    Q_INVOKABLE static bool clipboardHasImage();
    // Writes the clipboard's image to a temporary PNG of this run and describes it, with
    // "temporary": true; {} when there is none or it cannot be written.
    Q_INVOKABLE QVariantMap pasteImage();
    // Removes a file pasteImage wrote (and only such a file); false otherwise.
    Q_INVOKABLE bool removeTemporary(const QString &path);

    // Whether a file's extension belongs to a kind (dropped and pasted files are sorted by it).
    Q_INVOKABLE static bool isOfKind(const QString &pathOrUrl, const QString &kind);
    // The kind whose sheet takes the file: "image", "document", "audio", or empty.
    Q_INVOKABLE static QString kindOf(const QString &pathOrUrl);

Q_SIGNALS:
    // The window shows its file dialog for this pick.
    void dialogRequested(const QString &kind, bool multiple, const QStringList &nameFilters);
    void picked(const QString &kind, const QVariantList &files);
    void cancelled(const QString &kind);
    void pickingChanged();

private:
    void answer(const QStringList &paths);

    bool m_picking = false;
    QString m_kind;
    QQueue<QStringList> m_answers;
    QSet<QString> m_temporary;
};
