#pragma once

#include "app/zarvi_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Strict reading of one JSON object into a record: no conversions between kinds, absent and
// null alike, a wrong kind or a missing required key throws RecordError naming the record and
// the key. "check" reads a key only to validate its kind and keeps nothing.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, const char *record) : m_object(object), m_record(record) {}

    bool has(const QString &key) const; // present and not null
    const QJsonObject &object() const { return m_object; }

    qint64 integer(const QString &key) const; // required
    qint64 integer(const QString &key, qint64 fallback) const;
    std::optional<qint64> optInteger(const QString &key) const;

    QString text(const QString &key) const; // required
    QString text(const QString &key, const QString &fallback) const;
    std::optional<QString> optText(const QString &key) const;

    bool boolean(const QString &key) const; // required
    bool boolean(const QString &key, bool fallback) const;
    std::optional<bool> optBoolean(const QString &key) const;

    // ISO 8601 text, converted to local time.
    QDateTime dateTime(const QString &key) const; // required
    std::optional<QDateTime> optDateTime(const QString &key) const;

    std::optional<QJsonObject> optObject(const QString &key) const;
    std::optional<QJsonArray> optArray(const QString &key) const;

    void checkInteger(const QString &key, bool required = false) const;
    void checkText(const QString &key, bool required = false) const;
    void checkBoolean(const QString &key) const;
    void checkNumberOrNumericText(const QString &key) const;

    [[noreturn]] void fail(const QString &key, const char *what) const;

    // JSON number that is a whole number representable as a 64-bit integer.
    static bool isInteger(const QJsonValue &v);

private:
    QJsonValue value(const QString &key) const;
    QJsonObject m_object;
    const char *m_record;
};

// Parses bytes as one JSON object or throws RecordError (record names the caller's record).
QJsonObject parseJsonObject(const QByteArray &bytes, const char *record);
QJsonArray parseJsonArray(const QByteArray &bytes, const char *record);
