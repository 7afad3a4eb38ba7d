#include "controllers/controllers_setup.h"

#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/delete_message_controller.h"
#include "controllers/edit_message_controller.h"
#include "controllers/fix_session_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/image_sender_controller.h"
#include "controllers/notification_controller.h"
#include "controllers/pusher_controller.h"
#include "controllers/reaction_controller.h"
#include "controllers/schedule_message_controller.h"
#include "controllers/suggestion_message_controller.h"
#include "controllers/tags_controller.h"
#include "controllers/user_controller.h"
#include "controllers/versions_controller.h"

#include <QUuid>

void registerControllers(ServiceRegistry &registry)
{
    registry.put(new UserController(registry));
    registry.put(new HoldingSessionsController(registry));
    registry.put(new ActiveSessionsController(registry));
    registry.put(new NotificationController(registry));
    registry.put(new ChatController(registry));
    registry.put(new TagsController(registry));
    registry.put(new ReactionController(registry));
    registry.put(new DeleteMessageController(registry));
    registry.put(new EditMessageController(registry));
    registry.put(new SuggestionMessageController(registry));
    registry.put(new ScheduleMessageController(registry));
    registry.put(new FixSessionController(registry));
    registry.put(
        new ImageSenderController(registry, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }));
}

void registerMainPageControllers(ServiceRegistry &registry)
{
    registry.put(new PusherController(registry));
    registry.put(new VersionsController(registry));
}

void clearOperatorState(ServiceRegistry &registry)
{
    if (registry.has<ChatController>())
        registry.find<ChatController>()->clearForSignOut();
    if (registry.has<ActiveSessionsController>())
        registry.find<ActiveSessionsController>()->clearForSignOut();
    if (registry.has<HoldingSessionsController>())
        registry.find<HoldingSessionsController>()->clearForSignOut();
    if (registry.has<NotificationController>()) {
        auto *notifications = registry.find<NotificationController>();
        notifications->unseenMessages()->clear();
        notifications->unseenHoldingMessages()->clear();
    }
    if (registry.has<ScheduleMessageController>()) {
        auto *schedule = registry.find<ScheduleMessageController>();
        schedule->scheduledMessages()->clear();
        schedule->clearForm();
    }
    if (registry.has<TagsController>())
        registry.find<TagsController>()->tags()->clear();
    if (registry.has<SuggestionMessageController>())
        registry.find<SuggestionMessageController>()->clear();
    if (registry.has<UserController>())
        registry.find<UserController>()->clearForSignOut();
}
