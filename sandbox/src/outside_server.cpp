/*
 * Serves a fixed answer over raw TCP. Each accepted connection is counted, and its request head is
 * gathered across readyRead calls in a socket property until the blank line arrives or 16 KiB pile
 * up. Then one complete response is written and the connection is closed. Only the request target
 * decides between a PNG and an HTML page; the method, headers and body are ignored.
 */
#include "outside_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr qsizetype kMaxHeadBytes = 16 * 1024;

const QByteArray &smallPicture()
{
    // One transparent pixel.
    static const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CYII=");
    return png;
}

const QByteArray smallPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Fora</title>"
                             "<meta property=\"og:title\" content=\"Fora\"></head><body>Fora</body></html>\n";

} // namespace

OutsideServer::OutsideServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_hits;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            // Whatever it sends or not, the connection ends soon.
            QTimer::singleShot(5000, socket, &QTcpSocket::abort);
        }
    });
}

bool OutsideServer::listen(const QHostAddress &address)
{
    return m_server.listen(address, 0);
}

QString OutsideServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void OutsideServer::answer(QTcpSocket *socket)
{
    // After the answer, any later bytes are read and dropped so they do not pile up in the socket
    // buffer.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // Earlier bytes wait in the "head" property until the head is complete. Past 16 KiB without a
    // blank line, the request is answered anyway.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 && head.size() < kMaxHeadBytes) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("answered", true);
    // The target is the second word of the request line. For "GET /logo.png?x=1 HTTP/1.1" it is
    // /logo.png?x=1, and the part before '?' ends in .png, so the picture is sent.
    const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
    const bool picture = target.split('?').value(0).endsWith(".png");
    const QByteArray &body = picture ? smallPicture() : smallPage;
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(picture ? "image/png" : "text/html; charset=utf-8")
                  + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}
