/*
 * Tracks each outgoing send in m_outbox under a token of the form "outbox-N", from a pending
 * bubble to either the server's message or a failed bubble. sendMessage and sendFile build the
 * bubble (status "0"), enqueue places it in the session it belongs to and records the ids already
 * there, and deliver makes one provider call for its kind. An answer with an id settles the entry,
 * an unknown outcome first searches a refetched copy of the session, and anything else marks the
 * bubble failed ("-1") for retrySend or discardSend. The realtime path reaches the same settle
 * through absorbOwnEcho, so whichever of answer and echo comes first wins and the other finds the
 * token gone. Drafts are read once per operator from DraftStore and written back under that
 * operator.
 */
#include "app/draft_store.h"
#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/run_detached.h"
#include "controllers/user_controller.h"
#include "providers/user_provider.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

// The operator's texts on their way: a pending bubble at once, the server's message when it
// takes it, a failed bubble with its reason and a retry when it does not; and the drafts.

namespace {

// The text used when no better reason is known, and the one failSend falls back to for an empty
// reason.
const QString kGenericFailure = QStringLiteral("Erro ao enviar mensagem.");
// Used when a transport error leaves the outcome unknown; deliver then looks for the message on
// the server before calling it failed.
const QString kNoAnswer = QStringLiteral("Sem resposta do servidor.");

// Matches by object identity, not by id or token, so only the very bubble that was enqueued is
// found; callers treat a negative row as absent.
int rowOf(const Session &session, const Message *message)
{
    return int(
        session.messages()->indexOf([message](const QSharedPointer<Message> &m) { return m.data() == message; }));
}

// Lets settle see whether the server's message is already in the conversation, brought there by
// the realtime event.
bool holdsId(const Session &session, qint64 id)
{
    return session.messages()->indexOf([id](const QSharedPointer<Message> &m) { return m->id() == id; }) >= 0;
}

// The operator's own message as the conversation shows it: pending (no id, a token) or the
// server's (an id). A voice note on its way shows as a line of text until the server has it.
QSharedPointer<Message> ownMessage(qint64 id, const QString &token, qint64 sessionId, const QString &type,
                                   const QString &content, QSharedPointer<Message> replyTo, const QString &status)
{
    // Both stamps share one instant; settle later copies a bubble's creation time onto the
    // server's message so the order on screen holds.
    const QDateTime now = QDateTime::currentDateTime();
    // Only audio, document and video count as media; pending bubbles are of type "text", so they
    // show their line rather than a player. Statuses used here are "0" pending, "1" delivered and
    // "-1" failed.
    return QSharedPointer<Message>::create(Message::Fields{.id = id,
                                                           .chatSessionId = sessionId,
                                                           .token = token,
                                                           .from = QStringLiteral("user"),
                                                           .type = type,
                                                           .hasMedia = type == QLatin1String("audio")
                                                               || type == QLatin1String("document")
                                                               || type == QLatin1String("video"),
                                                           .replyTo = std::move(replyTo),
                                                           .message = content,
                                                           .status = status,
                                                           .createdAt = now,
                                                           .updatedAt = now,
                                                           .humanDate = QStringLiteral("Agora")});
}

// Kept out of the coroutines: gcc 12 miscompiles the logging macros inside them.
void logUnknownOutcome(qint64 sessionId)
{
    qCInfo(lcChat) << "no answer to a text send; looking for it in session" << sessionId;
}

void logSendFailure(const char *what, qint64 sessionId, const QString &reason)
{
    qCWarning(lcChat) << what << "send failed in session" << sessionId << ":" << reason;
}

QString fileName(const QString &filePath)
{
    // With no slash lastIndexOf gives -1 and mid(0) keeps the whole string; "/tmp/a.pdf" gives
    // "a.pdf". Only '/' is treated as a separator.
    return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
}

// A document's message content: its name and the server's address for it.
QString documentContent(const QString &filePath, const QString &url)
{
    // For "/x/report.pdf" and address u the content is {"title":"report.pdf","url":u}, compact
    // JSON.
    QJsonObject content;
    content.insert(QLatin1String("title"), fileName(filePath));
    content.insert(QLatin1String("url"), url);
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

// Videos go up as documents and come back as videos.
QString documentType(const QString &filePath)
{
    // The comparison is case-sensitive: "clip.MP4" stays a document.
    for (const char *ext : {".mp4", ".mov", ".webm"})
        if (filePath.endsWith(QLatin1String(ext), Qt::CaseSensitive))
            return QStringLiteral("video");
    return QStringLiteral("document");
}

// A send that failed and whose failure its bubble and signal already show.
class ReportedFailure : public ZarviError
{
public:
    using ZarviError::ZarviError;
};

const QString kVoiceBubble = QStringLiteral("🎤 Mensagem de voz");

// Whether a message of the server is the one a send was making: the operator's, of its kind,
// and for a text the same text (a voice note's address is the server's to choose).
template <typename Sent>
bool isDeliveryOf(const Sent &sent, const Message &m)
{
    // Only messages from "user" match. A text must equal the bubble's whole content, which carries
    // the "<b>name</b>: " prefix sendMessage adds, not sent.text alone; other kinds match by type
    // only, so any new user audio in the session matches a pending voice or audio-file send.
    if (m.from() != QLatin1String("user"))
        return false;
    using Kind = typename Sent::Kind;
    switch (sent.kind) {
    case Kind::Text: return m.type() == QLatin1String("text") && m.message() == sent.bubble->message();
    case Kind::Voice:
    case Kind::AudioFile: return m.type() == QLatin1String("audio");
    case Kind::Document: return m.type() == QLatin1String("document") || m.type() == QLatin1String("video");
    case Kind::Location: return m.type() == QLatin1String("location");
    case Kind::Contact: return m.type() == QLatin1String("contact");
    }
    // Reached only for a kind value outside the enumeration.
    return false;
}

// Used only to name the kind in log lines.
template <typename Kind>
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Text: return "text";
    case Kind::Voice: return "voice note";
    case Kind::AudioFile: return "audio";
    case Kind::Document: return "document";
    case Kind::Location: return "location";
    case Kind::Contact: return "contact";
    }
    return "message";
}

} // namespace

QCoro::Task<void> ChatController::sendMessage(QString text)
{
    // Empty or whitespace-only text returns without a bubble or an error.
    if (text.trimmed().isEmpty())
        co_return;
    if (!m_session)
        throw ZarviError(kGenericFailure);
    // The conversation is captured now, so the bubble stays with it even if the operator opens
    // another one while the send runs.
    const QSharedPointer<Session> writtenIn = m_session;
    // Each send increments the counter, so sends in one run get distinct tokens, e.g. "outbox-1"
    // then "outbox-2".
    const QString token = QStringLiteral("outbox-%1").arg(++m_outboxTokens);
    Outgoing sent;
    sent.sessionId = writtenIn->id();
    sent.text = text;
    // The quote's id and clone are read before finishReplyOf ends the reply below; the other order
    // would send without the quote.
    sent.quotedId = replyId();
    sent.bubble = ownMessage(0, token, sent.sessionId, QStringLiteral("text"),
                             QStringLiteral("<b>") + operatorName() + QStringLiteral("</b>: ") + text, replyClone(),
                             QStringLiteral("0"));
    enqueue(token, sent, writtenIn);
    // The reply travels with its bubble: a retry quotes it again.
    finishReplyOf(sent.sessionId);
    QString reason;
    // deliver fills reason only when it ends in failure; it stays empty when the send settled or
    // the entry was dropped meanwhile.
    co_await deliver(token, &reason);
    if (!reason.isEmpty())
        throw ZarviError(reason);
}

void ChatController::enqueue(const QString &token, Outgoing sent, const QSharedPointer<Session> &holder)
{
    // Only server messages (id > 0) are recorded, so other pending bubbles do not count;
    // findDelivered and absorbOwnEcho skip these ids so an older identical text is not taken for
    // this send.
    for (const QSharedPointer<Message> &m : *holder->messages())
        if (m->id() > 0)
            sent.knownIds.insert(m->id());
    // A weak pointer: holderOf falls back to it when neither the open nor the listed session shows
    // the bubble, without keeping the session alive.
    sent.writtenIn = holder;
    m_outbox.insert(token, sent);
    // Only in the conversation: the panel's row and its place in the list change when the
    // server has the message.
    holder->messages()->append(sent.bubble);
    // The jump happens only when the holder is the open session object itself.
    if (holder == m_session)
        jumpToNewestSoon();
}

QCoro::Task<void> ChatController::sendRecordedAudioMessage(QString filePath, qint64 sessionId)
{
    co_await sendFile(Outgoing::Kind::Voice, filePath, sessionId);
}

QCoro::Task<void> ChatController::sendAudioMessage(QString filePath, qint64 sessionId)
{
    co_await sendFile(Outgoing::Kind::AudioFile, filePath, sessionId);
}

QCoro::Task<void> ChatController::sendDocument(QString filePath, qint64 sessionId)
{
    co_await sendFile(Outgoing::Kind::Document, filePath, sessionId);
}

QCoro::Task<void> ChatController::sendLocation(qint64 sessionId, qint64 locationId)
{
    co_await sendFile(Outgoing::Kind::Location, QString(), sessionId, locationId);
}

QCoro::Task<void> ChatController::sendContact(qint64 sessionId, qint64 contactId)
{
    co_await sendFile(Outgoing::Kind::Contact, QString(), sessionId, contactId);
}

QCoro::Task<void> ChatController::sendFile(Outgoing::Kind kind, QString filePath, qint64 sessionId, qint64 recordId)
{
    // Locations and contacts carry recordId instead of a file; for the file kinds a missing file
    // ends the send silently, with no bubble and no error.
    const bool record = kind == Outgoing::Kind::Location || kind == Outgoing::Kind::Contact;
    if (!record && !QFileInfo::exists(filePath))
        co_return;
    // A recording may end, and an upload may be answered, after the operator moved to another
    // conversation: the file belongs to the one it was sent in, open or listed.
    const QSharedPointer<Session> holder = sessionId == openId() ? m_session : m_active->findSession(sessionId);
    if (!holder)
        throw ZarviError(QStringLiteral("a conversa não está mais na lista"));
    // The reply being written in that session, which is not always the open one.
    const QSharedPointer<Message> replying = sessionId == openId() ? m_replyMessage : m_asideReplies.value(sessionId);
    const QString token = QStringLiteral("outbox-%1").arg(++m_outboxTokens);
    Outgoing sent;
    sent.sessionId = sessionId;
    sent.kind = kind;
    sent.filePath = filePath;
    sent.recordId = recordId;
    sent.quotedId = replying ? std::optional<qint64>(replying->id()) : std::nullopt;
    QString line;
    switch (kind) {
    case Outgoing::Kind::Voice: line = kVoiceBubble; break;
    case Outgoing::Kind::AudioFile: line = QStringLiteral("🎵 ") + fileName(filePath); break;
    case Outgoing::Kind::Location: line = QStringLiteral("📍 Localização"); break;
    case Outgoing::Kind::Contact: line = QStringLiteral("👤 Contato"); break;
    default: line = QStringLiteral("📎 ") + fileName(filePath); break;
    }
    // The pending bubble is a text line; deliveredAs gives the delivered message its real type.
    sent.bubble = ownMessage(0, token, sessionId, QStringLiteral("text"), line,
                             replying ? replying->clone() : QSharedPointer<Message>(), QStringLiteral("0"));
    enqueue(token, sent, holder);
    finishReplyOf(sessionId);
    QString reason;
    co_await deliver(token, &reason);
    // The failure has already been shown by failSend, and the distinct type lets callers tell it
    // from errors thrown before a bubble existed.
    if (!reason.isEmpty())
        throw ReportedFailure(reason);
}

void ChatController::submitRecordedAudio(const QString &filePath, qint64 sessionId)
{
    // A failure is on its bubble and reported through recordedAudioFailed by failSend; one
    // before there is a bubble (the conversation gone) is reported here.
    runDetached(this, sendRecordedAudioMessage(filePath, sessionId), FailureLog::alreadyLogged(),
                [this, sessionId](const std::exception &error) {
                    // failSend already emitted recordedAudioFailed for this one; emitting again
                    // would report it twice.
                    if (dynamic_cast<const ReportedFailure *>(&error))
                        return;
                    const auto *zarvi = dynamic_cast<const ZarviError *>(&error);
                    // A ZarviError gives its own message; any other exception its what() text.
                    const QString text = zarvi ? zarvi->message() : QString::fromUtf8(error.what());
                    Q_EMIT recordedAudioFailed(QStringLiteral("Erro ao enviar áudio: ") + text, sessionId);
                });
}

void ChatController::submitMessage(const QString &text)
{
    // Real text with no open session is reported with session id 0 and never gets a bubble; blank
    // text goes on to sendMessage, which ignores it.
    if (!text.trimmed().isEmpty() && !m_session) {
        Q_EMIT sendFailed(text, kGenericFailure, 0);
        return;
    }
    // The failure is already on its bubble and reported through sendFailed.
    runDetached(this, sendMessage(text), FailureLog::alreadyLogged());
}

QCoro::Task<void> ChatController::deliver(QString token, QString *reason)
{
    // Detects the controller being destroyed while a provider call is awaited.
    QPointer<ChatController> self(this);
    // The token may already be settled or discarded before this attempt starts.
    if (!m_outbox.contains(token))
        co_return;
    Outgoing &entry = m_outbox[token];
    // Clearing the error marks the entry as running, so a second retrySend click returns false
    // until this attempt fails again.
    entry.error.clear();
    entry.bubble->setStatus(QStringLiteral("0"));
    Q_EMIT sendErrorsChanged();
    // A copy: the reference into m_outbox may not stay valid once the hash changes during the
    // await.
    const Outgoing sent = entry;

    qint64 id = 0;
    SentMessage file;
    QString failure;
    bool unknown = false;
    try {
        switch (sent.kind) {
        case Outgoing::Kind::Text:
            id = co_await m_provider.sendMessage(sent.sessionId, sent.text, sent.quotedId);
            break;
        case Outgoing::Kind::Voice:
            file = co_await m_provider.sendRecordedAudio(sent.sessionId, sent.filePath, sent.quotedId);
            break;
        case Outgoing::Kind::AudioFile:
            file = co_await m_provider.sendAudio(sent.sessionId, sent.filePath, sent.quotedId);
            break;
        case Outgoing::Kind::Document:
            file = co_await m_provider.sendDocument(sent.sessionId, sent.filePath, sent.quotedId);
            break;
        case Outgoing::Kind::Location:
            file = co_await m_provider.sendLocation(sent.sessionId, sent.recordId, sent.quotedId);
            break;
        case Outgoing::Kind::Contact:
            file = co_await m_provider.sendContact(sent.sessionId, sent.recordId, sent.quotedId);
            break;
        }
        // The text call returns the id itself; the others return a SentMessage whose id and
        // content build the delivered message.
        if (sent.kind != Outgoing::Kind::Text)
            id = file.id;
    } catch (const TransportError &) {
        // Logged by the client with its detail; the operator needs the gist.
        failure = kNoAnswer;
        // No answer arrived, so the server may have stored the message; marked unknown for the
        // lookup below.
        unknown = true;
    } catch (const RecordError &error) {
        // An answer that could not be read: the server may well have stored the message.
        logFailure(lcChat(), QStringLiteral("Resposta ilegível ao enviar mensagem: "), error);
        failure = kGenericFailure;
        unknown = true;
    } catch (const ZarviError &error) {
        // A definite refusal: its message is shown as it is and no lookup happens.
        failure = error.message();
    } catch (const std::exception &error) {
        logFailure(lcChat(), QStringLiteral("Erro ao enviar mensagem: "), error);
        failure = kGenericFailure;
    }
    // Checked again after the await, since the controller or the entry may be gone.
    if (!self || !m_outbox.contains(token))
        co_return; // signed out, discarded, or the realtime echo settled it already

    // A positive id means the server took it; settle swaps the bubble for the server's message.
    if (id > 0) {
        settle(token, deliveredAs(sent, id, file));
        co_return;
    }
    if (unknown) {
        logUnknownOutcome(sent.sessionId);
        // The lookup refetches the session; the entry is checked again because the outbox may
        // change during it.
        const QSharedPointer<Message> stored = co_await findDelivered(sent);
        if (!self || !m_outbox.contains(token))
            co_return;
        if (stored) {
            settle(token, stored);
            co_return;
        }
    }
    // Reached on a refusal, or on an unknown outcome the lookup did not find, with the failure
    // text chosen above.
    logSendFailure(kindName(sent.kind), sent.sessionId, failure);
    // A retry passes no reason; its failure is told only through failSend.
    if (reason)
        *reason = failure;
    failSend(token, failure);
}

QSharedPointer<Message> ChatController::deliveredAs(const Outgoing &sent, qint64 id, const SentMessage &file) const
{
    // The bubble already holds a clone of the quote, so the delivered message shows the same
    // quote.
    const QSharedPointer<Message> quote = sent.bubble->replyTo();
    switch (sent.kind) {
    case Outgoing::Kind::Text:
        // The content is the bubble's, name prefix included, not the raw text.
        return ownMessage(id, QString(), sent.sessionId, QStringLiteral("text"), sent.bubble->message(), quote,
                          QStringLiteral("1"));
    case Outgoing::Kind::Voice:
    case Outgoing::Kind::AudioFile:
        return ownMessage(id, QString(), sent.sessionId, QStringLiteral("audio"), file.content, quote,
                          QStringLiteral("1"));
    case Outgoing::Kind::Document:
        // file.content is the server's address for the upload; the extension decides between video
        // and document.
        return ownMessage(id, QString(), sent.sessionId, documentType(sent.filePath),
                          documentContent(sent.filePath, file.content), quote, QStringLiteral("1"));
    case Outgoing::Kind::Location:
        return ownMessage(id, QString(), sent.sessionId, QStringLiteral("location"), file.content, quote,
                          QStringLiteral("1"));
    case Outgoing::Kind::Contact:
        return ownMessage(id, QString(), sent.sessionId, QStringLiteral("contact"), file.content, quote,
                          QStringLiteral("1"));
    }
    return {};
}

QCoro::Task<QSharedPointer<Message>> ChatController::findDelivered(Outgoing sent)
{
    QSharedPointer<Session> fetched;
    try {
        // A failed fetch is logged and counts as not found, so the send ends failed and can be
        // retried.
        fetched = co_await m_provider.getSession(sent.sessionId);
    } catch (const std::exception &error) {
        logFailure(lcChat(), QStringLiteral("Não foi possível conferir o envio: "), error);
        co_return QSharedPointer<Message>();
    }
    // The first message that is new since the send and of its kind is taken as the delivery.
    for (const QSharedPointer<Message> &m : *fetched->messages())
        if (m->id() > 0 && !sent.knownIds.contains(m->id()) && isDeliveryOf(sent, *m))
            co_return m;
    co_return QSharedPointer<Message>();
}

QSharedPointer<Session> ChatController::holderOf(const Outgoing &sent) const
{
    // Order: the open session, then the active list, then the session it was written in; each must
    // really hold this bubble object.
    if (m_session && m_session->id() == sent.sessionId && rowOf(*m_session, sent.bubble.data()) >= 0)
        return m_session;
    const QSharedPointer<Session> listed = m_active->findSession(sent.sessionId);
    if (listed && rowOf(*listed, sent.bubble.data()) >= 0)
        return listed;
    const QSharedPointer<Session> writtenIn = sent.writtenIn.toStrongRef();
    if (writtenIn && rowOf(*writtenIn, sent.bubble.data()) >= 0)
        return writtenIn;
    return {};
}

void ChatController::settle(const QString &token, const QSharedPointer<Message> &delivered)
{
    // take removes the entry first, so a second settle for the same token finds a default entry
    // with a null bubble and returns.
    const Outgoing sent = m_outbox.take(token);
    if (!sent.bubble)
        return;
    const QSharedPointer<Session> holder = holderOf(sent);
    // When the realtime event already brought the server's message, the bubble is removed rather
    // than replaced, leaving one copy.
    const bool shownAlready = holder && holdsId(*holder, delivered->id()); // the realtime event brought it
    // A message not on screen yet keeps the place and time its bubble had (the server's stamp
    // may be a moment later, or on another clock): what was written after it stays after it.
    if (!shownAlready)
        delivered->replaceCreatedAt(sent.bubble->createdAt());
    if (holder) {
        const int row = rowOf(*holder, sent.bubble.data());
        if (shownAlready)
            holder->messages()->removeAt(row);
        else
            holder->messages()->replace(row, delivered);
        holder->setLastMessage(delivered);
    }
    // The listed row's last message changes only when it had one, and the list is re-sorted only
    // for an active session.
    if (const QSharedPointer<Session> listed = m_active->findSession(sent.sessionId)) {
        if (listed->hasLastMessage())
            listed->setLastMessage(delivered);
        if (listed->status() == QLatin1String("active"))
            m_active->sortSessionsByLastMessageId();
    }
    // A settled retry drops its error from sendErrors, so listeners are told.
    if (!sent.error.isEmpty())
        Q_EMIT sendErrorsChanged();
}

bool ChatController::absorbOwnEcho(const QSharedPointer<Message> &message)
{
    if (!message)
        return false;
    // The first matching entry wins; the loop returns right after settle because settle removes
    // from the hash being iterated.
    for (auto it = m_outbox.cbegin(); it != m_outbox.cend(); ++it) {
        const Outgoing &sent = it.value();
        if (sent.sessionId == message->chatSessionId() && !sent.knownIds.contains(message->id())
            && isDeliveryOf(sent, *message)) {
            settle(it.key(), message);
            return true;
        }
    }
    return false;
}

void ChatController::failSend(const QString &token, const QString &reason)
{
    auto it = m_outbox.find(token);
    if (it == m_outbox.end())
        return;
    // An empty reason becomes the generic text, so a failed entry always has a non-empty error.
    it->error = reason.isEmpty() ? kGenericFailure : reason;
    it->bubble->setStatus(QStringLiteral("-1"));
    Q_EMIT sendErrorsChanged();
    // The composer's and the recorder's failures are told here; a sheet's through its
    // fileSendFinished.
    if (it->kind == Outgoing::Kind::Text)
        Q_EMIT sendFailed(it->text, it->error, it->sessionId);
    else if (it->kind == Outgoing::Kind::Voice)
        Q_EMIT recordedAudioFailed(QStringLiteral("Erro ao enviar áudio: ") + it->error, it->sessionId);
}

bool ChatController::retrySend(Message *failed)
{
    if (!failed)
        return false;
    auto it = m_outbox.find(failed->token());
    // The bubble must be this entry's own object and the entry must have failed; a running attempt
    // has an empty error.
    if (it == m_outbox.end() || it->bubble.data() != failed || it->error.isEmpty())
        return false;
    // File sends need their file again; a vanished file fails the entry once more, with that
    // reason, and no attempt starts.
    if (!it->filePath.isEmpty() && !QFileInfo::exists(it->filePath)) {
        failSend(failed->token(), QStringLiteral("o arquivo não está mais no disco"));
        return false;
    }
    runDetached(this, deliver(failed->token(), nullptr), FailureLog::alreadyLogged());
    return true;
}

bool ChatController::discardSend(Message *failed)
{
    if (!failed)
        return false;
    auto it = m_outbox.find(failed->token());
    if (it == m_outbox.end() || it->bubble.data() != failed || it->error.isEmpty())
        return false;
    // Copied before erase because holderOf needs the entry's fields.
    const Outgoing sent = *it;
    m_outbox.erase(it);
    // When no session shows the bubble any more, only the entry is dropped.
    if (const QSharedPointer<Session> holder = holderOf(sent))
        holder->messages()->removeAt(rowOf(*holder, failed));
    Q_EMIT sendErrorsChanged();
    return true;
}

QVariantMap ChatController::sendErrors() const
{
    QVariantMap errors;
    // Keyed by token, e.g. {"outbox-3": "Sem resposta do servidor."}; running and pending entries
    // are left out.
    for (auto it = m_outbox.cbegin(); it != m_outbox.cend(); ++it)
        if (!it->error.isEmpty())
            errors.insert(it.key(), it->error);
    return errors;
}

void ChatController::keepUnsettled(const QSharedPointer<Session> &fetched) const
{
    // A refetched conversation gets this session's pending and failed bubbles appended at its end,
    // as the same objects, so a later settle still finds them by identity.
    for (const Outgoing &sent : m_outbox)
        if (sent.sessionId == fetched->id() && rowOf(*fetched, sent.bubble.data()) < 0)
            fetched->messages()->append(sent.bubble);
}

void ChatController::forgetOutbox()
{
    // Read before clearing, since sendErrors walks the outbox.
    const bool hadErrors = !sendErrors().isEmpty();
    m_outbox.clear();
    if (hadErrors)
        Q_EMIT sendErrorsChanged();
}

// --- drafts

void ChatController::loadDrafts()
{
    // Drafts are kept only when both a draft store and a user controller are registered.
    if (!m_registry.has<DraftStore>() || !m_registry.has<UserController>())
        return;
    const QSharedPointer<User> user = m_registry.find<UserController>()->user();
    const qint64 operatorId = user ? user->id() : 0;
    // Id 0 means no signed-in operator; the same operator as last time skips reading again.
    if (operatorId == 0 || operatorId == m_draftsOperator)
        return;
    m_draftsOperator = operatorId;
    // What was typed before the operator was known stays; the stored drafts fill the rest.
    const QHash<qint64, QString> stored = m_registry.find<DraftStore>()->load(operatorId);
    // A draft typed in this run is not overwritten by a stored one for the same session.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (!m_drafts.contains(it.key()))
            m_drafts.insert(it.key(), it.value());
}

void ChatController::saveDrafts()
{
    // Writes the whole map under the operator drafts were loaded for; nothing before one is known.
    if (m_draftsOperator != 0 && m_registry.has<DraftStore>())
        m_registry.find<DraftStore>()->save(m_draftsOperator, m_drafts);
}
