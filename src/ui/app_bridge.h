#pragma once

#include "app/navigator.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/delete_message_controller.h"
#include "controllers/edit_message_controller.h"
#include "controllers/fix_session_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/image_sender_controller.h"
#include "controllers/login_attempt.h"
#include "controllers/notification_controller.h"
#include "controllers/pusher_controller.h"
#include "controllers/reaction_controller.h"
#include "controllers/schedule_message_controller.h"
#include "controllers/session_search.h"
#include "controllers/suggestion_message_controller.h"
#include "controllers/tags_controller.h"
#include "controllers/user_controller.h"
#include "controllers/versions_controller.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

class ServiceRegistry;

// The navigator's enums (the overlay kinds) for QML: Navigator.Dialog and the like.
struct NavigatorForeign
{
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_UNCREATABLE("the navigator is App.navigator")
};

// What the screens reach: the registered controllers of the process-wide registry, the main
// page's own controllers while it is shown, and the few platform questions a screen asks.
class UiApp : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(UserController *user READ user CONSTANT)
    Q_PROPERTY(ActiveSessionsController *active READ active CONSTANT)
    Q_PROPERTY(HoldingSessionsController *holding READ holding CONSTANT)
    Q_PROPERTY(ChatController *chat READ chat CONSTANT)
    Q_PROPERTY(NotificationController *notifications READ notifications CONSTANT)
    Q_PROPERTY(TagsController *tags READ tags CONSTANT)
    Q_PROPERTY(ReactionController *reactions READ reactions CONSTANT)
    Q_PROPERTY(DeleteMessageController *deleteMessage READ deleteMessage CONSTANT)
    Q_PROPERTY(EditMessageController *editMessage READ editMessage CONSTANT)
    Q_PROPERTY(SuggestionMessageController *suggestion READ suggestion CONSTANT)
    Q_PROPERTY(ScheduleMessageController *schedule READ schedule CONSTANT)
    Q_PROPERTY(FixSessionController *fixSession READ fixSession CONSTANT)
    Q_PROPERTY(ImageSenderController *imageSender READ imageSender CONSTANT)
    Q_PROPERTY(PusherController *pusher READ pusher NOTIFY mainPageChanged)
    Q_PROPERTY(VersionsController *versions READ versions NOTIFY mainPageChanged)
    Q_PROPERTY(QString serverUrl READ serverUrl CONSTANT)
    Q_PROPERTY(QString staticMapUrl READ staticMapUrl CONSTANT)

public:
    explicit UiApp(ServiceRegistry &registry, QObject *parent = nullptr);
    static UiApp *create(QQmlEngine *, QJSEngine *);

    Navigator *navigator() const;
    UserController *user() const;
    ActiveSessionsController *active() const;
    HoldingSessionsController *holding() const;
    ChatController *chat() const;
    NotificationController *notifications() const;
    TagsController *tags() const;
    ReactionController *reactions() const;
    DeleteMessageController *deleteMessage() const;
    EditMessageController *editMessage() const;
    SuggestionMessageController *suggestion() const;
    ScheduleMessageController *schedule() const;
    FixSessionController *fixSession() const;
    ImageSenderController *imageSender() const;
    PusherController *pusher() const;
    VersionsController *versions() const;
    QString serverUrl() const;

    // The wide layout's threshold: 800 logical pixels and over.
    Q_INVOKABLE static bool isDesktop(double width) { return width >= 800; }
    // A new login attempt for a new login page (owned by the caller's JavaScript).
    Q_INVOKABLE LoginAttempt *newLoginAttempt();
    // A search of its own for each search dialog or page; QML owns it.
    Q_INVOKABLE SessionSearch *newSessionSearch();
    // The main page's making: registers its controllers (kept when already registered).
    // Always true, so a page can call it from a property's initial value.
    Q_INVOKABLE bool makeMainPage();
    // The main page's building: account reload, realtime, version check, first load.
    Q_INVOKABLE void buildMainPage();
    // Opens a web address in the system browser; false (and a log line) when it cannot.
    Q_INVOKABLE bool openUrl(const QString &url);
    // The update's download: only web addresses are handed to the system (the link comes
    // from the server). False when it is not one or the system cannot open it.
    Q_INVOKABLE bool openDownloadLink(const QString &url);
    // Ends the client (the window closes without asking).
    Q_INVOKABLE void quit();
    // The transient bar at the bottom of the window; a new one replaces the one showing.
    // An empty colour is the default dark bar; 0 ms the default display time.
    // A title, when given, leads the text in bold.
    Q_INVOKABLE void showMessageBar(const QString &text, const QString &color = QString(), int durationMs = 0,
                                    const QString &title = QString());

    // --- the sessions panel
    // The account logout of the panel's menu, without waiting; a failure is logged.
    Q_INVOKABLE void logout();
    // A row's preview under the customer's name: {kind: "none" | "deleted" | "markup" |
    // "plain", text, icon}. Markup text is sanitised HTML cut to widthPx.
    Q_INVOKABLE QVariantMap sessionPreview(Session *session, double widthPx, bool holding) const;
    // A row's time: the last message's (active) or the session's creation (holding), as
    // "HH:mm" today and "dd/MM HH:mm" otherwise; empty when there is none or it is no date.
    Q_INVOKABLE QString sessionTime(Session *session, bool holding) const;
    // The department box of an active row: the name of one of the operator's departments,
    // empty (no box) for id 0 or a department not among them.
    Q_INVOKABLE QString departmentBoxName(qint64 departmentId) const;
    Q_INVOKABLE QString avatarUrl(const QString &profilePicture) const;
    // A tapped row: the conversation refetches, the session becomes the open one and seen; on
    // the narrow layout "/chat" opens with it.
    Q_INVOKABLE void openSessionRow(Session *session, bool holding);

    // --- the session search
    // A picked result (row of the search's results): the conversation refetches and, where a
    // session is open, shows this one; the page form also opens "/chat" with it. Unlike a row
    // of the panel, nothing is marked as seen. The result's own record is used, so a session
    // that left its queue since the search still opens.
    Q_INVOKABLE void openSearchResult(SessionSearch *search, int row, bool page);

    // --- message content views
    // Opens a web address (http or https) in the system's browser or default application;
    // anything else a message may carry (file:, custom schemes) is refused. False when refused
    // or when the system cannot open it.
    Q_INVOKABLE bool openWebLink(const QString &url);
    // An absolute http or https address: the only media sources the views load from a message.
    Q_INVOKABLE static bool isWebLink(const QString &url);
    // Puts the text on the system clipboard; false when there is none.
    Q_INVOKABLE static bool copyToClipboard(const QString &text);
    // An image message's content: {url (web addresses only), localPath (only a file the operator
    // picked to send), localUrl (a file URL, set only when localPath names an existing regular
    // file), caption}.
    Q_INVOKABLE QVariantMap imageContent(const QString &content) const;
    // "mm:ss" of a playback time, hours dropped.
    Q_INVOKABLE static QString mediaClock(qint64 milliseconds);
    // The maps site's search of a place, from the maps_url setting.
    Q_INVOKABLE static QString mapSearchUrl(double latitude, double longitude);
    // The static map picture every location view shows (maps_url, static_map_client/_signature).
    static QString staticMapUrl();
    // A business card's {name, phone}, with their "não disponível" texts when missing.
    Q_INVOKABLE static QVariantMap readVCard(const QString &text);
    // WhatsApp emphasis as HTML. Not safe to render by itself: views pass it through
    // sanitizeHtml (EditedMessageWidget does).
    Q_INVOKABLE static QString whatsAppParser(const QString &text);
    // HTML through the allowlist sanitiser: only the client's own formatting tags survive.
    Q_INVOKABLE static QString sanitizeHtml(const QString &html);

    // --- the conversation (bodies in app_bridge_chat.cpp)
    // Message text as the rich-text views may show it: WhatsApp emphasis, then the allowlist
    // sanitiser. No rich-text view gets server text any other way.
    Q_INVOKABLE static QString formatMessage(const QString &text);
    // The same for the message list's light text items (Text.StyledText).
    Q_INVOKABLE static QString styledMessage(const QString &text);
    // Formatted HTML (whatsAppParser's) through the sanitiser, for those text items.
    Q_INVOKABLE static QString styledHtml(const QString &html);
    // Every tag as "*" (a quote's text), or removed (copying, a deleted operator message).
    Q_INVOKABLE static QString removeHtmlTags(const QString &text);
    Q_INVOKABLE static QString removeHtmlTagsToCopy(const QString &text);
    // A message in a few words, as the sessions list shows the last one ("Imagem", a link's text).
    Q_INVOKABLE static QString messageSummary(const QString &type, const QString &status, const QString &content);
    // How a bubble shows a message's content, and how a reply quotes it (see chat_content.h).
    Q_INVOKABLE static QVariantMap messageView(const QString &type, const QString &content);
    Q_INVOKABLE static QVariantMap quoteView(const QString &type, const QString &content);
    // The first http(s) address of a text, and the text without it.
    Q_INVOKABLE static QString webAddress(const QString &text);
    Q_INVOKABLE static QString textWithoutAddress(const QString &text, const QString &address);
    // A message longer than it shows: its beginning, and the whole in pages (ChatContent).
    Q_INVOKABLE static bool isLongText(const QString &text);
    Q_INVOKABLE static QString textExcerpt(const QString &text);
    Q_INVOKABLE static QStringList textPages(const QString &text);
    // A message's time under its bubble, "HH:mm".
    Q_INVOKABLE static QString messageTime(Message *message);
    // The position of the message with that id in the open conversation's own list; -1 when it
    // is not loaded there.
    Q_INVOKABLE int openMessagePosition(qint64 messageId) const;
    // The realtime controller subscribes the operator's own channels unless it has already.
    Q_INVOKABLE void followOperatorChannels();

    // --- the message menu
    // The entries a message offers now, in menu order: {value, label, icon} per entry
    // ("copy", "delete", "edit", "reply"); empty for no message.
    Q_INVOKABLE QVariantList messageOptions(Message *message) const;

Q_SIGNALS:
    void mainPageChanged();
    void messageBarRequested(const QString &text, const QString &color, int durationMs, const QString &title);
    void quitRequested();

private:
    ServiceRegistry &m_registry;
};
