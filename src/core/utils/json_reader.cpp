#include "utils/json_reader.h"

#include "utils/iso_date.h"

#include <QJsonDocument>
#include <QJsonParseError>

QJsonValue JsonReader::value(const QString &key) const
{
    return m_object.value(key);
}

bool JsonReader::has(const QString &key) const
{
    const QJsonValue v = value(key);
    return !v.isUndefined() && !v.isNull();
}

void JsonReader::fail(const QString &key, const char *what) const
{
    throw RecordError(QStringLiteral("%1: \"%2\" %3").arg(QLatin1String(m_record), key, QLatin1String(what)));
}

bool JsonReader::isInteger(const QJsonValue &v)
{
    // toInteger answers its default unless the value is a whole number that fits in 64 bits;
    // two different defaults tell the cases apart.
    return v.isDouble() && v.toInteger(0) == v.toInteger(1);
}

qint64 JsonReader::integer(const QString &key) const
{
    if (!has(key))
        fail(key, "is required");
    return *optInteger(key);
}

qint64 JsonReader::integer(const QString &key, qint64 fallback) const
{
    return optInteger(key).value_or(fallback);
}

std::optional<qint64> JsonReader::optInteger(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = value(key);
    if (!isInteger(v))
        fail(key, "must be an integer");
    return v.toInteger();
}

QString JsonReader::text(const QString &key) const
{
    if (!has(key))
        fail(key, "is required");
    return *optText(key);
}

QString JsonReader::text(const QString &key, const QString &fallback) const
{
    return optText(key).value_or(fallback);
}

std::optional<QString> JsonReader::optText(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = value(key);
    if (!v.isString())
        fail(key, "must be a text");
    return v.toString();
}

bool JsonReader::boolean(const QString &key) const
{
    if (!has(key))
        fail(key, "is required");
    return *optBoolean(key);
}

bool JsonReader::boolean(const QString &key, bool fallback) const
{
    return optBoolean(key).value_or(fallback);
}

std::optional<bool> JsonReader::optBoolean(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = value(key);
    if (!v.isBool())
        fail(key, "must be a boolean");
    return v.toBool();
}

QDateTime JsonReader::dateTime(const QString &key) const
{
    if (!has(key))
        fail(key, "is required");
    return *optDateTime(key);
}

std::optional<QDateTime> JsonReader::optDateTime(const QString &key) const
{
    const auto s = optText(key);
    if (!s)
        return std::nullopt;
    const auto dt = parseIsoDateTime(*s);
    if (!dt)
        fail(key, "is not an ISO 8601 date-time");
    return dt;
}

std::optional<QJsonObject> JsonReader::optObject(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = value(key);
    if (!v.isObject())
        fail(key, "must be an object");
    return v.toObject();
}

std::optional<QJsonArray> JsonReader::optArray(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    const QJsonValue v = value(key);
    if (!v.isArray())
        fail(key, "must be an array");
    return v.toArray();
}

void JsonReader::checkInteger(const QString &key, bool required) const
{
    if (required && !has(key))
        fail(key, "is required");
    (void)optInteger(key);
}

void JsonReader::checkText(const QString &key, bool required) const
{
    if (required && !has(key))
        fail(key, "is required");
    (void)optText(key);
}

void JsonReader::checkBoolean(const QString &key) const
{
    (void)optBoolean(key);
}

void JsonReader::checkNumberOrNumericText(const QString &key) const
{
    if (!has(key))
        return;
    const QJsonValue v = value(key);
    if (v.isDouble())
        return;
    bool ok = false;
    if (v.isString())
        v.toString().trimmed().toDouble(&ok);
    if (!ok)
        fail(key, "must be a number or a numeric text");
}

static QJsonDocument parseDocument(const QByteArray &bytes, const char *record)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw RecordError(QStringLiteral("%1: invalid JSON (%2)").arg(QLatin1String(record), error.errorString()));
    return doc;
}

QJsonObject parseJsonObject(const QByteArray &bytes, const char *record)
{
    const QJsonDocument doc = parseDocument(bytes, record);
    if (!doc.isObject())
        throw RecordError(QStringLiteral("%1: expected a JSON object").arg(QLatin1String(record)));
    return doc.object();
}

QJsonArray parseJsonArray(const QByteArray &bytes, const char *record)
{
    const QJsonDocument doc = parseDocument(bytes, record);
    if (!doc.isArray())
        throw RecordError(QStringLiteral("%1: expected a JSON array").arg(QLatin1String(record)));
    return doc.array();
}
