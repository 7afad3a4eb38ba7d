/*
 * UiApp is the QML singleton "App". Its getters look controllers up in the ServiceRegistry on
 * every read. It also wraps helper functions so screens can call them, and it passes window
 * requests (message bar, quit) on as signals. The constructor connects the registry's controllers
 * once. Route changes re-notify the optional pusher and versions properties, a sign-out clears the
 * picture and preview caches, and the holding controller's take results become message bars.
 * Objects created for QML are either kept C++-owned through the list hook or handed to the
 * JavaScript garbage collector.
 */
#include "app_bridge.h"

#include "link_preview.h"
#include "rounded_image.h"

#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/settings.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/controllers_setup.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/login_attempt.h"
#include "controllers/notification_controller.h"
#include "controllers/pusher_controller.h"
#include "controllers/user_controller.h"
#include "controllers/versions_controller.h"
#include "models/department.h"
#include "models/message.h"
#include "models/session.h"
#include "utils/helpers.h"
#include "utils/html_sanitizer.h"
#include "utils/media_views.h"
#include "utils/message_options.h"
#include "utils/row_preview.h"
#include "utils/vcard.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QUrl>

// Category "zarvi.ui", used for every warning in this file.
Q_LOGGING_CATEGORY(lcUi, "zarvi.ui")

namespace {
// Kept out of coroutine bodies: gcc 12 does not take the logging macros there.
void logFailure(const char *what, const std::exception &error)
{
    // noquote prints the caller's text and the exception message without surrounding quotes.
    qCWarning(lcUi).noquote() << what << "failed:" << error.what();
}
} // namespace

UiApp::UiApp(ServiceRegistry &registry, QObject *parent) : QObject(parent), m_registry(registry)
{
    // Every object passed to this hook is marked C++-owned, so the QML engine never deletes it
    // when the last JavaScript reference goes away.
    ObservableListBase::keepCppOwned = [](QObject *object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    };
    // Main-page controllers come and go with the page.
    connect(navigator(), &Navigator::currentRouteChanged, this, &UiApp::mainPageChanged);
    // Pictures and link previews seen by an operator who signed out are not kept for the next.
    if (m_registry.has<UserController>()) {
        // Connected only when a UserController is registered. Both caches are static, so one call
        // clears them for every view.
        connect(user(), &UserController::signedOut, this, [] {
            RoundedImage::clearCache();
            LinkPreviewData::clearCache();
        });
    }
    // The take's notices, wherever the take dialog was opened from.
    if (m_registry.has<HoldingSessionsController>()) {
        // Success shows a green bar for 500 ms. A session taken by another operator shows a red
        // bar titled "Erro" for the default time (0 ms).
        connect(holding(), &HoldingSessionsController::sessionStarted, this,
                [this](qint64, const QString &message) { showMessageBar(message, QStringLiteral("#057A55"), 500); });
        connect(holding(), &HoldingSessionsController::takenByOther, this, [this](qint64, const QString &message) {
            showMessageBar(message, QStringLiteral("#E02424"), 0, QStringLiteral("Erro"));
        });
    }
}

UiApp *UiApp::create(QQmlEngine *, QJSEngine *)
{
    return new UiApp(ServiceRegistry::instance());
}

// These properties are CONSTANT, so each getter must return the same controller for as long as the
// registry keeps it.
Navigator *UiApp::navigator() const { return m_registry.find<Navigator>(); }
UserController *UiApp::user() const { return m_registry.find<UserController>(); }
ActiveSessionsController *UiApp::active() const { return m_registry.find<ActiveSessionsController>(); }
HoldingSessionsController *UiApp::holding() const { return m_registry.find<HoldingSessionsController>(); }
ChatController *UiApp::chat() const { return m_registry.find<ChatController>(); }
NotificationController *UiApp::notifications() const { return m_registry.find<NotificationController>(); }
TagsController *UiApp::tags() const { return m_registry.find<TagsController>(); }
ReactionController *UiApp::reactions() const { return m_registry.find<ReactionController>(); }
DeleteMessageController *UiApp::deleteMessage() const { return m_registry.find<DeleteMessageController>(); }
EditMessageController *UiApp::editMessage() const { return m_registry.find<EditMessageController>(); }
SuggestionMessageController *UiApp::suggestion() const { return m_registry.find<SuggestionMessageController>(); }
ScheduleMessageController *UiApp::schedule() const { return m_registry.find<ScheduleMessageController>(); }
FixSessionController *UiApp::fixSession() const { return m_registry.find<FixSessionController>(); }
ImageSenderController *UiApp::imageSender() const { return m_registry.find<ImageSenderController>(); }

// Checked with has() first, so a missing controller reaches QML as null. buildMainPage relies on
// this to skip it.
PusherController *UiApp::pusher() const
{
    return m_registry.has<PusherController>() ? m_registry.find<PusherController>() : nullptr;
}

VersionsController *UiApp::versions() const
{
    return m_registry.has<VersionsController>() ? m_registry.find<VersionsController>() : nullptr;
}

QString UiApp::serverUrl() const
{
    return Settings::current().serverUrl;
}

// No parent is set. JavaScript ownership lets the QML garbage collector delete the attempt once no
// script refers to it.
LoginAttempt *UiApp::newLoginAttempt()
{
    auto *attempt = new LoginAttempt(m_registry);
    QQmlEngine::setObjectOwnership(attempt, QQmlEngine::JavaScriptOwnership);
    return attempt;
}

SessionSearch *UiApp::newSessionSearch()
{
    auto *search = new SessionSearch(m_registry);
    QQmlEngine::setObjectOwnership(search, QQmlEngine::JavaScriptOwnership);
    return search;
}

bool UiApp::makeMainPage()
{
    // Emitting mainPageChanged afterwards makes QML re-read pusher and versions, which may exist
    // only after registration.
    registerMainPageControllers(m_registry);
    Q_EMIT mainPageChanged();
    return true;
}

void UiApp::buildMainPage()
{
    // The optional realtime and version-check controllers are started only when present. Active
    // sessions are loaded only when none have been loaded yet.
    user()->startRefresh();
    if (PusherController *p = pusher())
        p->start();
    if (VersionsController *v = versions())
        v->startCheck();
    if (!active()->sessionsLoaded())
        active()->loadActiveSessions(false);
}

bool UiApp::openUrl(const QString &url)
{
    // The URL is parsed in the default tolerant mode. A refusal from the system returns false and
    // logs one warning.
    if (QDesktopServices::openUrl(QUrl(url)))
        return true;
    qCWarning(lcUi).noquote() << "Não foi possível abrir o link.";
    return false;
}

void UiApp::showMessageBar(const QString &text, const QString &color, int durationMs, const QString &title)
{
    // Only emits the request; whatever listens draws the bar and applies the defaults.
    Q_EMIT messageBarRequested(text, color, durationMs, title);
}

void UiApp::logout()
{
    // The coroutine lambda is called at once, and its task is not awaited, so logout returns
    // immediately. The controller is passed as a parameter, not captured, because a coroutine
    // lambda's captures die with the temporary lambda. Exceptions are caught inside the coroutine
    // so none escapes the unawaited task.
    [](UserController *user) -> QCoro::Task<void> {
        try {
            co_await user->logout(false);
        } catch (const std::exception &error) {
            logFailure("logout", error);
        }
    }(user());
}

QVariantMap UiApp::sessionPreview(Session *session, double widthPx, bool holding) const
{
    if (!session)
        return {};
    // Holding rows and active rows build their preview by different rules, and both are cut to the
    // given pixel width.
    const RowPreview p = holding ? RowPreview::forHolding(*session, widthPx) : RowPreview::forActive(*session, widthPx);
    QString kind;
    switch (p.kind) {
    case RowPreview::Kind::NoMessage: kind = QStringLiteral("none"); break;
    case RowPreview::Kind::Deleted: kind = QStringLiteral("deleted"); break;
    case RowPreview::Kind::Markup: kind = QStringLiteral("markup"); break;
    case RowPreview::Kind::Plain: kind = QStringLiteral("plain"); break;
    }
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("text"), p.text}, {QStringLiteral("icon"), p.icon}};
}

QString UiApp::sessionTime(Session *session, bool holding) const
{
    if (!session)
        return {};
    QString iso;
    if (holding) {
        // A holding row uses the session's creation text as it stands. An active row converts its
        // last message's time to UTC ISO text with milliseconds, so both reach the same formatter.
        iso = session->createdAt();
    } else if (const Message *last = session->lastMessagePtr(); last && last->createdAt().isValid()) {
        iso = last->createdAt().toUTC().toString(Qt::ISODateWithMs);
    }
    if (iso.isEmpty())
        return {};
    // formatDateTime may throw on text it cannot read. The row then shows no time rather than
    // failing.
    try {
        return Helpers::formatDateTime(iso);
    } catch (const std::exception &) {
        return {}; // a row never fails over a bad date
    }
}

QString UiApp::departmentBoxName(qint64 departmentId) const
{
    // Id 0 means no department and returns empty without a lookup.
    if (departmentId == 0)
        return {};
    const QSharedPointer<Department> department = holding()->getDepartmentById(departmentId);
    // The lookup answers with a department of id 0 when the id is not among the operator's
    // departments, which also yields no box.
    return department->id() == 0 ? QString() : department->name();
}

QString UiApp::avatarUrl(const QString &profilePicture) const
{
    return profilePicture.isEmpty() ? QString() : Helpers::getUserAvatarUrl(profilePicture);
}

void UiApp::openSessionRow(Session *session, bool holding)
{
    if (!session)
        return;
    ChatController *chat = this->chat();
    // Cleared first so that the conversation refetches for the session about to open.
    chat->setChatLoaded(false);
    session->setHasNewMessages(false);
    chat->openSession(session);
    // The new-message flag is cleared on the row's record and again on whatever record the chat
    // holds after openSession.
    if (Session *open = chat->sessionPtr())
        open->setHasNewMessages(false);
    // The session is marked seen in the notification list that matches the row's panel.
    if (holding)
        notifications()->markHoldingSessionAsSeen(session->id());
    else
        notifications()->markSessionAsSeen(session->id());
    // Only the narrow layout navigates. The wide layout shows the chat beside the list.
    if (!chat->desktopLayout())
        navigator()->push(QStringLiteral("/chat"), {{QStringLiteral("session"), QVariant::fromValue(session)}});
}

void UiApp::openSearchResult(SessionSearch *search, int row, bool page)
{
    // The row is checked against the current results, which may have changed since the view read
    // them.
    if (!search || row < 0 || row >= search->results()->count())
        return;
    const QSharedPointer<Session> session = search->results()->at(row);
    ChatController *chat = this->chat();
    chat->setChatLoaded(false);
    if (page) {
        // The page shows this very record: it may have left the queues since the search.
        chat->setSession(session);
        // The page form returns here, so its session's new-message flag is left as it was.
        navigator()->push(QStringLiteral("/chat"), {{QStringLiteral("session"), QVariant::fromValue(session.data())}});
        return;
    }
    session->setHasNewMessages(false);
    // Outside the page form, the chat switches only when a conversation is already open.
    if (chat->hasSession()) {
        chat->setSession(session);
        chat->sessionPtr()->setHasNewMessages(false);
    }
}

QVariantList UiApp::messageOptions(Message *message) const
{
    if (!message)
        return {};
    // The current local time is passed, so the menu entries are chosen as of the moment the menu
    // opens.
    return MessageOptions::menuEntries(*message, QDateTime::currentDateTime());
}

bool UiApp::copyToClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // QGuiApplication::clipboard can be null where the platform offers no clipboard.
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Some platforms refuse silently (another application holds the clipboard).
    return clipboard->text() == text;
}

bool UiApp::openDownloadLink(const QString &url)
{
    // Goes through openWebLink, so only http or https addresses from the server reach the system.
    return openWebLink(url);
}

bool UiApp::openWebLink(const QString &url)
{
    if (!MediaViews::isWebLink(url)) {
        qCWarning(lcUi).noquote() << "Não foi possível abrir o link.";
        return false;
    }
    // The strict re-parse and toString hand the system a normalised form of the checked address.
    return openUrl(QUrl(url, QUrl::StrictMode).toString());
}

bool UiApp::isWebLink(const QString &url)
{
    return MediaViews::isWebLink(url);
}

QVariantMap UiApp::imageContent(const QString &content) const
{
    MediaViews::ImageContent image = MediaViews::readImageContent(content);
    // A local path survives only when the image sender reports it as the operator's own file. It
    // is still returned even when localUrl stays empty.
    if (!image.localPath.isEmpty() && !imageSender()->isOwnFile(image.localPath))
        image.localPath.clear();
    // Only a regular file: a device or pipe named in a content would block the image loader.
    const QFileInfo local(image.localPath);
    // An empty path is refused outright: QFileInfo of an empty path would describe nothing useful.
    const bool usable = !image.localPath.isEmpty() && local.isFile() && local.isReadable();
    return {{QStringLiteral("url"), image.url},
            {QStringLiteral("localPath"), image.localPath},
            {QStringLiteral("localUrl"), usable ? QUrl::fromLocalFile(local.absoluteFilePath()).toString() : QString()},
            {QStringLiteral("caption"), image.caption}};
}

QString UiApp::mediaClock(qint64 milliseconds)
{
    return MediaViews::clockText(milliseconds);
}

QString UiApp::mapSearchUrl(double latitude, double longitude)
{
    // Settings are read on each call, so a changed maps_url applies to the next search.
    return MediaViews::mapSearchUrl(Settings::current().mapsUrl, latitude, longitude);
}

QString UiApp::staticMapUrl()
{
    const Settings &s = Settings::current();
    // The property is CONSTANT, so QML reads this once; later settings changes are not picked up
    // by bindings.
    return MediaViews::staticMapUrl(s.mapsUrl, s.staticMapClient, s.staticMapSignature);
}

QVariantMap UiApp::readVCard(const QString &text)
{
    // Missing fields come back as VCard's Portuguese placeholders, never as empty text.
    const VCard card = VCard::read(text);
    return {{QStringLiteral("name"), card.name}, {QStringLiteral("phone"), card.phone}};
}

QString UiApp::whatsAppParser(const QString &text)
{
    return Helpers::whatsAppParser(text);
}

QString UiApp::sanitizeHtml(const QString &html)
{
    return HtmlSanitizer::sanitize(html);
}

void UiApp::quit()
{
    // Only emits; the listener connected to quitRequested closes the client.
    Q_EMIT quitRequested();
}
