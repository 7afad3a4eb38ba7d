#pragma once

// The core's records, lists and the objects the screens are handed, as QML types: a binding
// that reads `session.costumer.name` is then checked by qmllint and compiled with its types.
// The core does not know QML (ctest layering), so each is registered here by a wrapper.
// Records that are QObjects are object types (`property Session session`); records that are
// gadgets are value types, which QML names in lower case (`required property tag modelData`).

#include "app/observable.h"
#include "controllers/login_attempt.h"
#include "controllers/pusher_controller.h"
#include "controllers/session_search.h"
#include "controllers/versions_controller.h"
#include "models/channel.h"
#include "models/contact.h"
#include "models/costumer.h"
#include "models/department.h"
#include "models/location.h"
#include "models/message.h"
#include "models/operator.h"
#include "models/reaction.h"
#include "models/schedule_message.h"
#include "models/session.h"
#include "models/tag.h"
#include "models/template_message.h"
#include "models/user.h"
#include "models/version_model.h"

#include <QtQml/qqmlregistration.h>

// --- object records: made by the controllers, never by a screen

struct SessionForeign
{
    Q_GADGET
    QML_FOREIGN(Session)
    QML_NAMED_ELEMENT(Session)
    QML_UNCREATABLE("sessions come from the controllers")
};

struct MessageForeign
{
    Q_GADGET
    QML_FOREIGN(Message)
    QML_NAMED_ELEMENT(Message)
    QML_UNCREATABLE("messages come from their session")
};

struct CostumerForeign
{
    Q_GADGET
    QML_FOREIGN(Costumer)
    QML_NAMED_ELEMENT(Costumer)
    QML_UNCREATABLE("customers come from their session")
};

struct UserForeign
{
    Q_GADGET
    QML_FOREIGN(User)
    QML_NAMED_ELEMENT(User)
    QML_UNCREATABLE("the operator's record is Account.user")
};

struct DepartmentForeign
{
    Q_GADGET
    QML_FOREIGN(Department)
    QML_NAMED_ELEMENT(Department)
    QML_UNCREATABLE("departments come from WaitingSessions.departments")
};

struct TemplateMessageForeign
{
    Q_GADGET
    QML_FOREIGN(TemplateMessage)
    QML_NAMED_ELEMENT(TemplateMessage)
    QML_UNCREATABLE("templates come from Chat.messageTemplates")
};

// --- value records

struct TagForeign
{
    Q_GADGET
    QML_FOREIGN(Tag)
    QML_VALUE_TYPE(tag)
};

struct OperatorForeign
{
    Q_GADGET
    QML_FOREIGN(Operator)
    QML_VALUE_TYPE(operator)
};

struct ChannelForeign
{
    Q_GADGET
    QML_FOREIGN(Channel)
    QML_VALUE_TYPE(channel)
};

struct ContactForeign
{
    Q_GADGET
    QML_FOREIGN(Contact)
    QML_VALUE_TYPE(contact)
};

struct ScheduleMessageForeign
{
    Q_GADGET
    QML_FOREIGN(ScheduleMessage)
    QML_VALUE_TYPE(scheduleMessage)
};

struct ReactionForeign
{
    Q_GADGET
    QML_FOREIGN(Reaction)
    QML_VALUE_TYPE(reaction)
};

struct LocationForeign
{
    Q_GADGET
    QML_FOREIGN(Location)
    QML_VALUE_TYPE(location)
};

struct VersionModelForeign
{
    Q_GADGET
    QML_FOREIGN(VersionModel)
    QML_VALUE_TYPE(versionModel)
};

// --- lists and maps of the controllers and records

struct ObservableListForeign
{
    Q_GADGET
    QML_FOREIGN(ObservableListBase)
    QML_NAMED_ELEMENT(ObservableList)
    QML_UNCREATABLE("lists belong to a controller or a record")
};

struct ObservableMapForeign
{
    Q_GADGET
    QML_FOREIGN(ObservableMap)
    QML_NAMED_ELEMENT(ObservableMap)
    QML_UNCREATABLE("maps belong to a controller")
};

// --- the main page's controllers, reached as MainPage.realtime and MainPage.versions

struct PusherControllerForeign
{
    Q_GADGET
    QML_FOREIGN(PusherController)
    QML_NAMED_ELEMENT(PusherController)
    QML_UNCREATABLE("the main page's realtime controller is MainPage.realtime")
};

struct VersionsControllerForeign
{
    Q_GADGET
    QML_FOREIGN(VersionsController)
    QML_NAMED_ELEMENT(VersionsController)
    QML_UNCREATABLE("the main page's versions controller is MainPage.versions")
};

// --- what a page makes for itself: a login attempt, a session search

struct LoginAttemptForeign
{
    Q_GADGET
    QML_FOREIGN(LoginAttempt)
    QML_ANONYMOUS
};

struct SessionSearchForeign
{
    Q_GADGET
    QML_FOREIGN(SessionSearch)
    QML_ANONYMOUS
};

// One login of the login page, on the process-wide registry; the page owns it.
class LoginAttemptItem : public LoginAttempt
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LoginAttempt)

public:
    explicit LoginAttemptItem(QObject *parent = nullptr);
};

// A search of its own for each search dialog or page, on the process-wide registry.
class SessionSearchItem : public SessionSearch
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SessionSearch)

public:
    explicit SessionSearchItem(QObject *parent = nullptr);
};
