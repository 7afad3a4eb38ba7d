#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// One client per user session: two would share one token and show every notification twice.
// The first start holds a lock file and listens on a local socket; a later start asks it, over
// the socket, to bring its window forward and then leaves. A lock left by a crashed run names a
// process that is gone, so it is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        First,        // this process is the client; activationRequested reports later starts
        Forwarded,    // a running client was asked to come forward; this process should leave
        NotAnswering, // a running client holds the lock but did not answer in time
    };

    // folder holds the lock and, where sockets are files, the socket (the user's runtime folder).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    Outcome claim(int waitMs = 3000);

    // Where the lock and socket of this user's client are: the runtime folder on Unix.
    static QString defaultFolder();

Q_SIGNALS:
    void activationRequested();

private:
    bool listen();
    bool askRunning(int waitMs);

    QString m_socketName;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
