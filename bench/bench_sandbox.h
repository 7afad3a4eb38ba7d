#pragma once

// A zarvi-sandbox for a benchmark: started on free loopback ports, stopped with the object.
// The benchmark's target defines ZARVI_BIN_DIR (where the built sandbox is).

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace bench {

struct Sandbox
{
    QProcess process;
    QString baseUrl;
    QString realtimePort;

    // Starts it with its data in `data` (and `extraArgs`, e.g. --fixtures); false if it did
    // not say it listens within 20 s.
    bool start(const QString &data, const QStringList &extraArgs = {})
    {
        process.start(QStringLiteral(ZARVI_BIN_DIR "/zarvi-sandbox"),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--realtime-port"),
                                  QStringLiteral("0"), QStringLiteral("--data-dir"), data}
                          + extraArgs);
        static const QRegularExpression ready(
            QStringLiteral("REST on (http://[^,\\s]+),? realtime on ws://[^:]+:(\\d+)/"));
        QByteArray seen;
        for (int i = 0; i < 100 && process.state() != QProcess::NotRunning; ++i) {
            process.waitForReadyRead(200);
            seen += process.readAllStandardError();
            const auto match = ready.match(QString::fromUtf8(seen));
            if (match.hasMatch()) {
                baseUrl = match.captured(1);
                realtimePort = match.captured(2);
                return true;
            }
        }
        return false;
    }
    ~Sandbox()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

} // namespace bench
