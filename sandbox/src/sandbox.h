#pragma once

#include "http_server.h"
#include "outside_server.h"
#include "pusher_server.h"
#include "schedule_delivery.h"
#include "store.h"

#include <QDir>
#include <QObject>
#include <QTimeZone>

// The whole back-end: the state, the HTTP front with every endpoint, and the realtime server.
// Endpoints are registered by the api_*.cpp files, one group per feature.
class Sandbox : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QHostAddress bind = QHostAddress::LocalHost;
        quint16 port = 8000;
        quint16 realtimePort = 6001;
        QString fixturesDir;         // the demo desk; other desks are its subfolders (reset)
        QString dataDir;             // uploads land here; served under /media/
        bool privateDataDir = false; // dataDir is the per-user default (datadir::preparePrivate)
        QString demoMediaDir;        // copied into <dataDir>/demo/ at start: the files the fixtures point at
        PusherServer::Options realtime;
        int simulateSeconds = 0; // 0: no simulation
        int statusDelayMs = 800; // delay between the delivery status steps of a sent message
        // Events caused by a request go out this long after it: the real back-end broadcasts
        // from a queue, after its answer, and the client's echo logic relies on that order.
        int eventDelayMs = 100;
        // The zone of the sandbox's clock: the dates clients send without a zone are read in
        // it. Invalid (the default): the process's local zone.
        QTimeZone timeZone;
    };

    explicit Sandbox(Options options, QObject *parent = nullptr);

    // Loads the fixtures and starts both servers; false with a reason on failure.
    bool start(QString *error);
    // Back to the fixtures (control API and tests): the demo desk, or the named one (a
    // subfolder of the fixtures folder: "hostile"); also zeroes the outside listener's count
    // and ends the streaming answers.
    bool reset(QString *error, const QString &desk = {});

    Store &store() { return m_store; }
    HttpServer &http() { return *m_http; }
    PusherServer &realtime() { return *m_realtime; }
    OutsideServer &outside() { return *m_outside; }
    ScheduleDelivery &scheduled() { return *m_scheduled; }
    const Options &options() const { return m_options; }
    quint16 httpPort() const { return m_httpPort; }
    // The base URL clients reach this sandbox at (for the URLs of stored files).
    QString baseUrl() const;

    // Publishes an event on "private-<channel>" with the object as its JSON data.
    void emitEvent(const QString &channel, const QString &event, const QJsonObject &data);

    // The events caused by the next `count` requests that cause any go out `ms` later than usual
    // (their answers do not wait); count 0 drops what is pending. Reset drops it too.
    void delayRealtime(int ms, int count);
    // How much later than usual the events of the request being handled go out: the first
    // event of each request claims one of the delayed requests. 0 outside a request.
    int realtimeLateMs();

private:
    void registerRoutes();
    bool seedDemoMedia(QString *error);
    // The folder of a desk by name; empty (with the reason) for a name that is not one.
    QString deskDir(const QString &desk, QString *error) const;
    QHash<QString, QString> placeholders() const;

    Options m_options;
    Store m_store;
    HttpServer *m_http;
    PusherServer *m_realtime;
    OutsideServer *m_outside;
    ScheduleDelivery *m_scheduled;
    quint16 m_httpPort = 0;
    struct LateRealtime
    {
        int ms = 0;
        int remaining = 0;   // requests still to delay
        quint64 claimed = 0; // the request that claimed the delay last
        int claimedMs = 0;
    } m_late;
};

// Endpoint groups, one file each (api_<group>.cpp).
void registerAccountRoutes(Sandbox &sandbox);       // login, account, logout, can-start, channel auth
void registerQueueRoutes(Sandbox &sandbox);         // active and holding sessions, the take
void registerControlRoutes(Sandbox &sandbox);       // /__sandbox/ control API
void registerConversationRoutes(Sandbox &sandbox);  // session, sending, attachments, transfer/hold/end, lists
void registerMessageActionRoutes(Sandbox &sandbox); // react, edit, delete
void registerSessionMetaRoutes(Sandbox &sandbox);   // pin, tags
void registerMediaRoutes(Sandbox &sandbox);         // uploaded files served back
void registerDirectoryRoutes(Sandbox &sandbox);     // contacts filter, start conversation, costumer
void registerScheduleRoutes(Sandbox &sandbox);      // scheduled messages
void registerAssistRoutes(Sandbox &sandbox);        // suggested replies, latest version
void registerStaticRoutes(Sandbox &sandbox);        // icon, maps, demo web pages, forgot-password
void registerHostileRoutes(Sandbox &sandbox);       // the hostile desk's pages: redirects, endless answers

// The simulated desk (--simulate): started by Sandbox::start when simulateSeconds > 0.
void startSimulation(Sandbox &sandbox);
// That many happenings at once, in the usual order from the first, drawn from that seed.
void simulateNow(Sandbox &sandbox, int ticks, quint32 seed);
