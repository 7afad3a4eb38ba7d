#pragma once

#include "models/schedule_message.h"
#include "net/api_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>

// Server client of scheduled messages: the lists come back as records and a refused call
// throws the operation's message.
class ScheduleMessageProvider
{
public:
    explicit ScheduleMessageProvider(ApiClient &api) : m_api(api) {}

    // GET /app/schedule-messages/get: the records under "data" of a 200 answer; otherwise
    // throws "Falha ao carregar mensagens agendadas". A bad record fails the whole list.
    QCoro::Task<QList<ScheduleMessage>> getScheduledMessages();
    // GET /app/schedule-messages/get-api?costumer_token=<token>; the token is sent
    // percent-encoded, so a "+" or "&" in it stays part of the value. Throws
    // "Falha ao carregar mensagens agendadas para o cliente".
    QCoro::Task<QList<ScheduleMessage>> getScheduledMessagesByCostumer(const QString &costumerToken);
    // POST /app/schedule-messages/create with the record's own encoding (keys in their
    // documented order); only 201 counts. Throws "Falha ao agendar mensagem".
    QCoro::Task<void> createScheduledMessage(QByteArray body);
    // POST /app/schedule-messages/edit/<id> and edit-api/<id>; 200. Throw "Falha ao atualizar mensagem".
    QCoro::Task<void> updateScheduledMessage(qint64 id, const QJsonObject &body);
    QCoro::Task<void> apiUpdateScheduledMessage(qint64 id, const QJsonObject &body);
    // DELETE /app/schedule-messages/delete/<id> with {"id": id}; a status other than 200
    // throws "Erro ao deletar a mensagem: " + the answer's body.
    QCoro::Task<void> deleteScheduledMessage(qint64 id);

private:
    QCoro::Task<QList<ScheduleMessage>> readList(QString path, QueryItems query, QString failure);
    QCoro::Task<void> post(QString path, QJsonObject body, int expected, QString failure);

    ApiClient &m_api;
};
