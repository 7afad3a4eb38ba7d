#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class JsonObjectView;

// A message template of the company; its text may hold the placeholder "{NOME}".
class TemplateMessage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 id READ id CONSTANT)
    Q_PROPERTY(qint64 companyId READ companyId CONSTANT)
    Q_PROPERTY(QString trigger READ trigger CONSTANT)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QDateTime created READ created CONSTANT)
    Q_PROPERTY(QDateTime updated READ updated CONSTANT)

public:
    TemplateMessage(qint64 id, qint64 companyId, QString trigger, QString message, QDateTime created, QDateTime updated,
                    QObject *parent = nullptr);

    // Every key is required; throws RecordError.
    static QSharedPointer<TemplateMessage> fromJson(const QJsonObject &object);
    static QSharedPointer<TemplateMessage> fromJson(const JsonObjectView &object);
    // "id", "company_id", "trigger", "message", "created_at", "updated_at"; dates as ISO 8601
    // texts in the zone they were read in ("Z" for UTC, none for local time).
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;

    qint64 id() const { return m_id; }
    qint64 companyId() const { return m_companyId; }
    QString trigger() const { return m_trigger; }
    QString message() const { return m_message; }
    void setMessage(const QString &message);
    QDateTime created() const { return m_created; }
    QDateTime updated() const { return m_updated; }

Q_SIGNALS:
    void messageChanged();

private:
    qint64 m_id;
    qint64 m_companyId;
    QString m_trigger;
    QString m_message;
    QDateTime m_created;
    QDateTime m_updated;
};
