#pragma once

#include "app/service_registry.h"
#include "models/message.h"
#include "providers/chat_provider.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QStringList>
#include <functional>
#include <optional>

class ChatController;

// Sends images so the operator sees them at once: a temporary message ("uploading") is
// appended before each upload and is then replaced in place by the sent message, or marked
// "error" so the bubble can offer a retry. A batch runs at most two uploads at a time.
class ImageSenderController : public QObject, public Service
{
    Q_OBJECT

public:
    using UuidGenerator = std::function<QString()>;
    static constexpr int maxParallelUploads = 2;

    // newUuid gives a version-4 UUID in its usual text form; by default QUuid's. ChatController
    // is looked up in the registry whenever it is needed.
    explicit ImageSenderController(ServiceRegistry &registry, UuidGenerator newUuid = {}, QObject *parent = nullptr);

    // Completes when every image is confirmed or marked failed. The quoted message is taken
    // once for the batch; replyMessage is cleared at the end if it still quotes the same id.
    QCoro::Task<void> sendImages(QStringList filePaths, qint64 sessionId);
    Q_INVOKABLE void startSendImages(const QStringList &filePaths, qint64 sessionId);
    // One image with its temporary message; never fails because of the upload.
    QCoro::Task<void> sendImageOptimistic(QString filePath, qint64 sessionId,
                                          std::optional<qint64> quotedId = std::nullopt,
                                          QSharedPointer<Message> replyRef = {});
    // The bubble's "Tentar novamente": removes the failed message and sends its file again,
    // without quote, under a new temporary id. Only a file this controller was given is sent
    // again: a content naming any other path (a record from the server can carry anything)
    // must not make the client upload that file. False when nothing was sent.
    Q_INVOKABLE bool retry(Message *failed);
    // The bubble's "Descartar": a failed picture leaves the conversation; false for any other.
    Q_INVOKABLE bool discard(Message *failed);

    // The "localPath" of a temporary or sent image's content, if it is a JSON object with one.
    static std::optional<QString> localPathOf(const QString &content);
    Q_INVOKABLE QString localPath(const QString &content) const { return localPathOf(content).value_or(QString()); }
    // Whether the operator picked that file to send in this run: only then is a "localPath" in a
    // message's content shown, since the server could name any file on this machine.
    bool isOwnFile(const QString &path) const { return m_givenPaths.contains(path); }
    void rememberPicked(const QString &path) { m_givenPaths.insert(path); }

    static bool isTemporaryToken(const QString &token) { return token.startsWith(QLatin1String("local-")); }

Q_SIGNALS:
    // An upload started or finished (tests and the screen's progress can follow the batch).
    void uploadStarted(const QString &temporaryId);
    void uploadFinished(const QString &temporaryId, bool ok);
    // A batch of startSendImages/sendImages is over (each image sent or marked failed).
    void imagesSent(const QStringList &filePaths);

private:
    ChatController *chat() const;

    ServiceRegistry &m_registry;
    ChatProvider m_provider;
    UuidGenerator m_newUuid;
    QSet<QString> m_givenPaths; // every file handed to sendImageOptimistic in this run
};
