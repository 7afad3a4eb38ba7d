#pragma once

#include "app/service_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class AudioRecorder;
class AudioRecorderFactory;
class ChatController;

// The composer's voice recorder: idle, starting, recording (a one-second tick), stopping,
// idle again. A recording belongs to the session open when it started: opening another
// conversation, or closing this one, stops it and sends nothing. A confirmed recording is
// sent 600 ms after it stopped, and only when its file holds audio frames. Each recorder on
// screen has its own; destroying it (the operator typed, the conversation went) ends its
// recording and its tick.
class VoiceRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    // Starting or stopping: the buttons wait.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedChanged)

public:
    static constexpr int kSendPauseMs = 600;
    static constexpr int kNoticeMs = 4000;
    // The log's lines about a confirmed recording.
    static const QString notCreatedLine; // "Erro: O arquivo de áudio não foi criado."
    static const QString emptyLine;      // "Erro: O arquivo de áudio está vazio."
    // What the operator is shown when a recording is not sent.
    static const QString notCreatedMessage; // "Não foi possível gravar o áudio."
    static const QString unavailableMessage;

    // Finds ChatController and, when registered, AudioRecorderFactory in the registry.
    explicit VoiceRecorder(ServiceRegistry &registry, QObject *parent = nullptr);
    ~VoiceRecorder() override;

    bool recording() const { return m_recording; }
    bool busy() const { return m_busy; }
    int elapsedSeconds() const { return m_elapsed; }
    QString elapsedText() const;

    // Each does nothing unless its state allows it (start when idle, the others when recording).
    Q_INVOKABLE void start();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void confirm();

Q_SIGNALS:
    void recordingChanged();
    void busyChanged();
    void elapsedChanged();
    // A recording could not start or was not sent; message is for the operator.
    void failed(const QString &message);

private:
    enum class Ending { Cancel, Confirm, Discard, Broken };
    QCoro::Task<void> runStart(QString path);
    QCoro::Task<void> runStop(Ending ending);
    void end(Ending ending);
    void afterStop(Ending ending, const std::optional<QString> &path);
    void onSessionChanged();
    void onRecorderFailed(const QString &reason);
    void setRecording(bool value);
    void setBusy(bool value);
    void setElapsed(int value);

    ChatController *m_chat;
    AudioRecorderFactory *m_factory = nullptr;
    std::unique_ptr<AudioRecorder> m_recorder;
    QTimer m_tick;
    QString m_path;
    QString m_brokenReason;
    qint64 m_sessionId = 0;
    int m_elapsed = 0;
    bool m_recording = false;
    bool m_busy = false;
    bool m_starting = false;
    bool m_leaveAfterStart = false;
};
