#pragma once

#include "utils/pusher_frame.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class PusherClient;

// Something bound to an event name. It receives the event's data: the JSON the server sent as
// a text, decoded (an object, array or scalar), the text itself when it is not JSON, or the
// value as it came when the server sent it as plain JSON rather than a text.
using PusherListener = std::function<void(const QJsonValue &data)>;
// The same, given the data undecoded, to read in the form it prefers.
using PusherDataListener = std::function<void(const PusherEventData &data)>;

// One channel of a PusherClient, made by it and owned by it. Listeners bound here run, in the
// order they were bound, for the events that arrive on this channel. Besides the server's own
// events the channel reports "pusher:subscription_succeeded" and "pusher:subscription_error"
// (data {"type": "AuthError", "error": text, "status": code}).
class PusherChannel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSubscribed READ isSubscribed NOTIFY isSubscribedChanged)
public:
    QString name() const { return m_name; }
    bool isSubscribed() const { return m_subscribed; }
    // The last refusal of the channel authorisation, e.g. "Unable to authenticate channel
    // private-user.7, status code: 403"; empty after a successful subscription.
    QString error() const { return m_error; }

    void bind(const QString &event, PusherListener listener);
    void bindData(const QString &event, PusherDataListener listener);
    // Asks for the subscription: at once when connected, otherwise as soon as the connection is
    // established. It is renewed after every reconnection.
    void subscribe();

Q_SIGNALS:
    void isSubscribedChanged();
    void subscriptionError(const QString &message);

private:
    friend class PusherClient;
    PusherChannel(QString name, PusherClient *client);

    void setSubscribed(bool subscribed);
    void fail(const QString &message, int status);
    void dispatch(const QString &event, const PusherEventData &data);

    struct Listener
    {
        PusherListener json;
        PusherDataListener data;
    };

    QString m_name;
    PusherClient *m_client;
    QHash<QString, QList<Listener>> m_listeners;
    bool m_wanted = false;     // subscribe() asked for it
    bool m_subscribed = false; // the server confirmed it on the current connection
    QString m_pendingSocketId; // the connection an authorisation is running (or done) for
    QString m_error;
};
