#include "utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

// The compact text of one value: written as the only element of an array, brackets dropped.
static QByteArray compactJson(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

OrderedJsonWriter &OrderedJsonWriter::add(const QString &key, const QJsonValue &value)
{
    if (m_body.size() > 1)
        m_body += ',';
    m_body += compactJson(key);
    m_body += ':';
    m_body += compactJson(value);
    return *this;
}
