#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>

// One part of a multipart/form-data body.
struct MultipartPart
{
    QString name;
    QString fileName; // empty for a text field
    QByteArray contentType;
    QByteArray data;
};

struct HttpRequest
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress remote;
    QStringList pathArgs;  // the "<id>" segments of the matched route, in order
    qint64 operatorId = 0; // the authenticated operator of a protected route
    QString token;         // the bearer token used

    QByteArray header(const QByteArray &name) const;
    // The body as a JSON object; nullopt when it is not one.
    std::optional<QJsonObject> jsonObject() const;
    // multipart/form-data parts; empty when the body is not multipart or is malformed.
    QList<MultipartPart> multipart() const;
    // application/x-www-form-urlencoded fields.
    QUrlQuery form() const;
};

struct HttpReply
{
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool hang = false; // never answer (fault injection)
    // A body without end (pages that never finish, for the client's limits): after the head,
    // the pieces stream.next gives for the bytes sent so far are written as chunks, every
    // stream.intervalMs, or with 0 whenever the peer has taken what was written, until it gives
    // an empty one or the peer goes away.
    struct Stream
    {
        int intervalMs = 0;
        std::function<QByteArray(qint64 sent)> next;
    } stream;

    static HttpReply json(const QJsonObject &object, int status = 200);
    static HttpReply json(const QJsonArray &array, int status = 200);
    static HttpReply json(const QJsonDocument &doc, int status = 200);
    static HttpReply text(const QByteArray &text, int status = 200,
                          const QByteArray &type = "text/plain; charset=utf-8");
    // {"message": text} with the status: every refusal of the sandbox has this shape.
    static HttpReply error(int status, const QString &message);
};

// Thrown by a handler, or by a reader it calls, to answer with this reply instead of going on:
// the router sends it as it stands. Not a std::exception, so it never reads as an internal error.
class Refusal
{
public:
    explicit Refusal(HttpReply reply) : m_reply(std::move(reply)) {}
    const HttpReply &reply() const { return m_reply; }

private:
    HttpReply m_reply;
};
