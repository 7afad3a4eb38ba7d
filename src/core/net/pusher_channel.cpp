#include "net/pusher_channel.h"

#include "app/log_categories.h"
#include "net/pusher_client.h"
#include "utils/json_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

PusherEventData::PusherEventData(QByteArray raw, bool isText, std::shared_ptr<JsonParserPool> parsers)
    : m_raw(std::move(raw)), m_parsers(std::move(parsers)), m_present(true), m_isText(isText)
{
}

PusherEventData::PusherEventData(const QJsonValue &value) : m_present(!value.isUndefined()), m_json(value)
{
    if (!m_present)
        return;
    // A one-element array is the only way Qt writes out any value, scalars included.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    m_raw = array.mid(1, array.size() - 2);
}

QJsonValue PusherEventData::raw() const
{
    if (m_present && m_isText)
        return QString::fromUtf8(m_raw);
    return json();
}

const QJsonValue &PusherEventData::json() const
{
    if (!m_json) {
        // In brackets, so scalars decode too, which QJsonDocument alone does not do.
        QJsonValue value(QJsonValue::Undefined);
        if (m_present) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson('[' + m_raw + ']', &error);
            if (error.error == QJsonParseError::NoError && doc.array().size() == 1)
                value = doc.array().first();
            else if (m_isText)
                value = QString::fromUtf8(m_raw);
        }
        m_json = value;
    }
    return *m_json;
}

std::shared_ptr<const JsonDocument> PusherEventData::document() const
{
    if (!m_document) {
        std::shared_ptr<const JsonDocument> doc;
        if (m_present) {
            try {
                doc = std::make_shared<const JsonDocument>(JsonDocument::parse(m_raw, m_parsers, "event data"));
            } catch (const RecordError &) {
                // Not JSON: there is no document.
            }
        }
        m_document = std::move(doc);
    }
    return *m_document;
}

PusherChannel::PusherChannel(QString name, PusherClient *client)
    : QObject(client), m_name(std::move(name)), m_client(client)
{
}

void PusherChannel::bind(const QString &event, PusherListener listener)
{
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
        if (!alive)
            return;
    }
}
