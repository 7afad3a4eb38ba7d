#pragma once

#include <QObject>
#include <QTcpServer>

// "Outside": a listener on another loopback port standing for any address a customer may
// name that is not the desk's server. It answers whatever it is asked with a small page (or a
// picture, for a path ending in .png) and counts every connection, so a test can prove that
// nothing the client was shown ever reached it: a loopback address the client has no reason
// to trust, like a router's page or a cloud metadata service would be.
class OutsideServer : public QObject
{
    Q_OBJECT
public:
    explicit OutsideServer(QObject *parent = nullptr);

    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" (the fixtures' {{OUTSIDE}}).
    QString baseUrl() const;
    int hits() const { return m_hits; }
    void resetHits() { m_hits = 0; }

private:
    void answer(class QTcpSocket *socket);

    QTcpServer m_server;
    int m_hits = 0;
};
