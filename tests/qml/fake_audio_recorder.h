#pragma once

#include "app/zarvi_error.h"
#include "controllers/audio_recorder.h"

#include <QFile>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

// The screen tests' microphone: what a recording turns out to be is chosen by the test
// ("audio": a real ADTS recording of a tone; "empty": a file of no bytes; "headerOnly": the
// 595 bytes of container header a failed platform recorder leaves; "none": no file at all;
// "cannotStart": the start fails with a reason). Files go to a temporary documents folder.
class FakeAudioRecorderFactory : public AudioRecorderFactory
{
    Q_OBJECT
public:
    QString outcome = QStringLiteral("audio");
    int running = 0; // recordings started and not yet stopped or destroyed
    QString lastPath;

    std::unique_ptr<AudioRecorder> make() override;
    QString documentsDirectory() const override { return m_documents.path(); }

private:
    QTemporaryDir m_documents;
};

class FakeAudioRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    explicit FakeAudioRecorder(FakeAudioRecorderFactory *factory) : m_factory(factory) {}
    ~FakeAudioRecorder() override
    {
        if (m_recording && m_factory)
            --m_factory->running;
    }

    QCoro::Task<void> start(QString path) override
    {
        if (m_factory->outcome == QLatin1String("cannotStart"))
            throw ZarviError(QStringLiteral("Connection refused"));
        m_path = path;
        m_factory->lastPath = path;
        QFile(path).open(QIODevice::WriteOnly); // created empty, as a real recorder does
        m_recording = true;
        ++m_factory->running;
        co_return;
    }

    QCoro::Task<std::optional<QString>> stop() override
    {
        if (!m_recording)
            co_return std::nullopt;
        m_recording = false;
        --m_factory->running;
        const QString outcome = m_factory->outcome;
        if (outcome == QLatin1String("none")) {
            QFile::remove(m_path);
            co_return std::nullopt;
        }
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            co_return std::nullopt;
        if (outcome == QLatin1String("audio")) {
            QFile tone(QStringLiteral(ZARVI_TEST_DATA "/media/voice.aac"));
            if (tone.open(QIODevice::ReadOnly))
                file.write(tone.readAll());
        } else if (outcome == QLatin1String("headerOnly")) {
            QByteArray header("\0\0\0\x1c"
                              "ftypM4A ",
                              12);
            header.resize(595, '\0');
            file.write(header);
        }
        co_return m_path;
    }

private:
    QPointer<FakeAudioRecorderFactory> m_factory;
    QString m_path;
    bool m_recording = false;
};

inline std::unique_ptr<AudioRecorder> FakeAudioRecorderFactory::make()
{
    return std::make_unique<FakeAudioRecorder>(this);
}
