#pragma once

#include "controllers/audio_recorder.h"

#include <QTimer>
#include <optional>

typedef struct _GstElement GstElement;

// The microphone through a GStreamer pipeline: PulseAudio's source, converted to 44.1 kHz
// stereo, encoded by voaacenc (AAC-LC, 128 kbit/s), framed as ADTS by aacparse, written by
// filesink. Qt 6.4's QMediaRecorder was not used: asked for ".aac" it writes an MP4 container
// and, on a failed start, a header-only file with no error. Stopping sends end-of-stream and
// waits for it to reach the file, so the last frames are written.
//
// The pipeline's bus is read on this object's thread: its streaming threads only post a call.
class GstAudioRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    static constexpr int kStartTimeoutMs = 5000;
    static constexpr int kStopTimeoutMs = 3000;

    explicit GstAudioRecorder(QObject *parent = nullptr);
    ~GstAudioRecorder() override;

    QCoro::Task<void> start(QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;

Q_SIGNALS:
    // The start's outcome is known (m_startOutcome).
    void settled();
    // End-of-stream reached the file, or the pipeline failed while stopping, or the time ran out.
    void drained();

private:
    void readBus();
    void settle(bool ok, const QString &reason);
    void teardown();

    GstElement *m_pipeline = nullptr;
    QString m_path;
    QTimer m_deadline;
    // The pipeline reached PLAYING, or failed with a reason; a timeout counts as failure.
    struct StartOutcome
    {
        StartOutcome(bool succeeded, QString text) : ok(succeeded), reason(std::move(text)) {}
        bool ok;
        QString reason;
    };
    std::optional<StartOutcome> m_startOutcome;
    bool m_starting = false;
    bool m_stopping = false;
};

class GstAudioRecorderFactory : public AudioRecorderFactory
{
    Q_OBJECT
public:
    using AudioRecorderFactory::AudioRecorderFactory;
    std::unique_ptr<AudioRecorder> make() override { return std::make_unique<GstAudioRecorder>(); }
};
