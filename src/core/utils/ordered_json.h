#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

// Writes one flat JSON object with its keys in the order they are added. QJsonObject sorts
// its keys, but some bodies and records are compared byte for byte, so their order matters.
// Each key and value is escaped by QJsonDocument itself; only the joining is done here.
class OrderedJsonWriter
{
public:
    OrderedJsonWriter &add(const QString &key, const QJsonValue &value);
    QByteArray toJson() const { return m_body + '}'; }

private:
    QByteArray m_body = QByteArrayLiteral("{");
};

// A value known only as "maybe": JSON null when absent.
template <typename T>
QJsonValue jsonOrNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
