#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The platform's microphone recorder: one recording at a time into a file the caller names,
// AAC-LC at 128 kbit/s, 44.1 kHz, two channels, in an ADTS stream. Destroying a recorder
// that is recording ends it at once (the file may then be incomplete).
class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts writing path; completes once sound is being captured. Throws ZarviError with the
    // reason (no microphone, no sound server, a missing encoder) when it cannot.
    virtual QCoro::Task<void> start(QString path) = 0;
    // Ends the recording; the file is complete when this answers. The file's path, or nothing
    // when none was written (or no recording runs).
    virtual QCoro::Task<std::optional<QString>> stop() = 0;

Q_SIGNALS:
    // The recording broke off by itself (the device went away); stop() still answers.
    void failed(const QString &reason);
};

// Makes the recorders and says where recordings go. The client registers the platform's one;
// the screen tests register a fake. A registry without one cannot record.
class AudioRecorderFactory : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::unique_ptr<AudioRecorder> make() = 0;
    // The application's documents folder, where recordings are written.
    virtual QString documentsDirectory() const;
};
