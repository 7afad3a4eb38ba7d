/*
 * Holds one channel's listeners and subscription state for PusherClient. As a friend, the client
 * calls setSubscribed(), fail() and dispatch() as frames and authorisation answers arrive.
 * subscribe() only records the wish and hands the channel to the client, which decides when to
 * authorise it. Listeners are kept per event name, and each holds either a decoded-JSON or a
 * raw-data callback.
 */
#include "net/pusher_channel.h"

#include "app/log_categories.h"
#include "net/pusher_client.h"

#include <QJsonObject>
#include <QPointer>

PusherChannel::PusherChannel(QString name, PusherClient *client)
    : QObject(client), m_name(std::move(name)), m_client(client)
{
}

void PusherChannel::bind(const QString &event, PusherListener listener)
{
    // Empty functions are not stored, so dispatch() always finds one of the two callbacks set.
    if (listener)
        m_listeners[event].append(Listener{std::move(listener), {}});
}

void PusherChannel::bindData(const QString &event, PusherDataListener listener)
{
    if (listener)
        m_listeners[event].append(Listener{{}, std::move(listener)});
}

void PusherChannel::subscribe()
{
    m_wanted = true;
    m_client->requestSubscription(this);
}

void PusherChannel::setSubscribed(bool subscribed)
{
    // A success clears the last error even when the flag was already set, but isSubscribedChanged
    // fires only on a real change.
    if (subscribed)
        m_error.clear();
    if (m_subscribed == subscribed)
        return;
    m_subscribed = subscribed;
    Q_EMIT isSubscribedChanged();
}

void PusherChannel::fail(const QString &message, int status)
{
    m_error = message;
    setSubscribed(false);
    Q_EMIT subscriptionError(message);
    QJsonObject data;
    data.insert(QStringLiteral("type"), QStringLiteral("AuthError"));
    data.insert(QStringLiteral("error"), message);
    data.insert(QStringLiteral("status"), status);
    dispatch(QStringLiteral("pusher:subscription_error"), PusherEventData(data));
}

void PusherChannel::dispatch(const QString &event, const PusherEventData &data)
{
    // A copy: a listener may bind more listeners, or make the client go away.
    const QList<Listener> listeners = m_listeners.value(event);
    const QPointer<PusherChannel> alive(this);
    for (const Listener &listener : listeners) {
        try {
            if (listener.data)
                listener.data(data);
            else
                listener.json(data.json());
        } catch (const std::exception &e) {
            qCWarning(lcRealtime) << "a listener of" << event << "on" << m_name << "failed:" << e.what();
        }
        // If a listener destroyed the channel, e.g. by deleting its parent client, the loop stops
        // before touching members again.
        if (!alive)
            return;
    }
}
