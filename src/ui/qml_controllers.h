#pragma once

// The process-lifetime controllers of the registry as QML singletons, each under a name of its
// own (docs/architecture.md, "Screens"): QML gets the registered instance, which stays C++'s.

#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/delete_message_controller.h"
#include "controllers/edit_message_controller.h"
#include "controllers/fix_session_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/image_sender_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/reaction_controller.h"
#include "controllers/schedule_message_controller.h"
#include "controllers/session_opening.h"
#include "controllers/suggestion_message_controller.h"
#include "controllers/tags_controller.h"
#include "controllers/user_controller.h"

#include <QQmlEngine>

namespace screens {

// What every object QML reaches first sets up once: list items QML is handed stay C++'s, and
// the pictures and link previews an operator saw are dropped when they sign out.
void installHooks();

// The registry's instance of T, kept in C++'s ownership.
template <typename T>
T *registered()
{
    installHooks();
    T *object = ServiceRegistry::instance().find<T>();
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

} // namespace screens

// The page stack and overlays, with their enums (Navigator.Dialog).
struct NavigatorSingleton
{
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Navigator)

public:
    static Navigator *create(QQmlEngine *, QJSEngine *) { return screens::registered<Navigator>(); }
};

// The open conversation, its composer and its dialogs' lists.
struct ChatSingleton
{
    Q_GADGET
    QML_FOREIGN(ChatController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Chat)

public:
    static ChatController *create(QQmlEngine *, QJSEngine *) { return screens::registered<ChatController>(); }
};

// The signed-in operator: record, channels, contacts, the panel's tab, closing.
struct AccountSingleton
{
    Q_GADGET
    QML_FOREIGN(UserController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Account)

public:
    static UserController *create(QQmlEngine *, QJSEngine *) { return screens::registered<UserController>(); }
};

// The operator's own sessions.
struct ActiveSessionsSingleton
{
    Q_GADGET
    QML_FOREIGN(ActiveSessionsController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(ActiveSessions)

public:
    static ActiveSessionsController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<ActiveSessionsController>();
    }
};

// The departments' queues and the take.
struct WaitingSessionsSingleton
{
    Q_GADGET
    QML_FOREIGN(HoldingSessionsController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(WaitingSessions)

public:
    static HoldingSessionsController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<HoldingSessionsController>();
    }
};

// Unseen counters and desktop notifications.
struct NotificationsSingleton
{
    Q_GADGET
    QML_FOREIGN(NotificationController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Notifications)

public:
    static NotificationController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<NotificationController>();
    }
};

struct TagsSingleton
{
    Q_GADGET
    QML_FOREIGN(TagsController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Tags)

public:
    static TagsController *create(QQmlEngine *, QJSEngine *) { return screens::registered<TagsController>(); }
};

struct ReactionsSingleton
{
    Q_GADGET
    QML_FOREIGN(ReactionController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Reactions)

public:
    static ReactionController *create(QQmlEngine *, QJSEngine *) { return screens::registered<ReactionController>(); }
};

struct DeleteMessageSingleton
{
    Q_GADGET
    QML_FOREIGN(DeleteMessageController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(DeleteMessage)

public:
    static DeleteMessageController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<DeleteMessageController>();
    }
};

struct EditMessageSingleton
{
    Q_GADGET
    QML_FOREIGN(EditMessageController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(EditMessage)

public:
    static EditMessageController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<EditMessageController>();
    }
};

struct SuggestionSingleton
{
    Q_GADGET
    QML_FOREIGN(SuggestionMessageController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Suggestion)

public:
    static SuggestionMessageController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<SuggestionMessageController>();
    }
};

struct ScheduleSingleton
{
    Q_GADGET
    QML_FOREIGN(ScheduleMessageController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Schedule)

public:
    static ScheduleMessageController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<ScheduleMessageController>();
    }
};

struct FixSessionSingleton
{
    Q_GADGET
    QML_FOREIGN(FixSessionController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(FixSession)

public:
    static FixSessionController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<FixSessionController>();
    }
};

struct ImageSenderSingleton
{
    Q_GADGET
    QML_FOREIGN(ImageSenderController)
    QML_SINGLETON
    QML_NAMED_ELEMENT(ImageSender)

public:
    static ImageSenderController *create(QQmlEngine *, QJSEngine *)
    {
        return screens::registered<ImageSenderController>();
    }
};

// Opening a conversation from a row of the panel or a search result; one per engine.
struct SessionOpeningSingleton
{
    Q_GADGET
    QML_FOREIGN(SessionOpening)
    QML_SINGLETON
    QML_NAMED_ELEMENT(SessionOpening)

public:
    static SessionOpening *create(QQmlEngine *, QJSEngine *);
};
