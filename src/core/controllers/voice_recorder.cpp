/*
 * Drives one voice recording from start to send. start() checks the state, the open session and
 * the factory, builds a timestamped .aac path and runs runStart detached; runStart awaits the
 * device, then marks the recording and starts the one-second tick. cancel, confirm, a session
 * change or a recorder failure all go through end(), which stops the tick and runs runStop;
 * afterStop resets the visible state and, only for a confirmed recording, checks the file and
 * schedules the send through the chat controller. m_busy blocks new actions while a start or stop
 * is in flight, and m_starting with m_leaveAfterStart defers a discard that arrives mid-start.
 */
#include "controllers/voice_recorder.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"
#include "controllers/audio_recorder.h"
#include "controllers/chat_controller.h"
#include "controllers/run_detached.h"
#include "utils/adts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString VoiceRecorder::notCreatedLine = QStringLiteral("Erro: O arquivo de áudio não foi criado.");
const QString VoiceRecorder::emptyLine = QStringLiteral("Erro: O arquivo de áudio está vazio.");
const QString VoiceRecorder::notCreatedMessage = QStringLiteral("Não foi possível gravar o áudio.");
const QString VoiceRecorder::unavailableMessage = QStringLiteral("Não há gravador de áudio neste computador.");

namespace {

// Enough for the first frames of any recording: the check needs two whole ones.
constexpr qint64 kHeadBytes = 64 * 1024;

// A ZarviError gives its own message; any other exception gives its what() text decoded as UTF-8.
QString errorText(const std::exception &error)
{
    const auto *zarvi = dynamic_cast<const ZarviError *>(&error);
    return zarvi ? zarvi->message() : QString::fromUtf8(error.what());
}

} // namespace

VoiceRecorder::VoiceRecorder(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_chat(registry.find<ChatController>())
{
    // The factory is optional: without it m_factory stays null and start() reports
    // unavailableMessage instead of recording.
    if (registry.has<AudioRecorderFactory>())
        m_factory = registry.find<AudioRecorderFactory>();
    m_tick.setInterval(1000);
    // Each timeout adds one second; setElapsed emits elapsedChanged, which also refreshes
    // elapsedText.
    connect(&m_tick, &QTimer::timeout, this, [this] { setElapsed(m_elapsed + 1); });
    // Connected once here so that a recording can be discarded when the open conversation changes.
    connect(m_chat, &ChatController::sessionChanged, this, &VoiceRecorder::onSessionChanged);
}

// The recorder goes with this object and ends its recording; the tick stops with the timer.
VoiceRecorder::~VoiceRecorder() = default;

QString VoiceRecorder::elapsedText() const
{
    return recordingClock(m_elapsed);
}

void VoiceRecorder::start()
{
    // Ignored while recording or while a start or stop is still running, so a double tap cannot
    // open two recordings.
    if (m_recording || m_busy)
        return;
    // No open session, or a session id of 0 or less, leaves nothing to attach a recording to, so
    // start does nothing and reports nothing.
    const qint64 sessionId = m_chat->session() ? m_chat->session()->id() : 0;
    if (sessionId <= 0)
        return;
    if (!m_factory) {
        qCWarning(lcRecorder, "Erro ao iniciar a gravação: nenhum gravador de áudio registrado");
        Q_EMIT failed(unavailableMessage);
        return;
    }
    const QString directory = m_factory->documentsDirectory();
    // The directory is created so the recorder can write into a fresh documents folder; the result
    // of mkpath is not checked.
    QDir().mkpath(directory);
    // Milliseconds since the epoch give each file its own name, in the form
    // <directory>/audio_<ms>.aac.
    const QString path = directory + QStringLiteral("/audio_") + QString::number(QDateTime::currentMSecsSinceEpoch())
        + QStringLiteral(".aac");
    // The recorder is made once and reused for later recordings of this object, so its failed
    // signal is connected only once.
    if (!m_recorder) {
        m_recorder = m_factory->make();
        connect(m_recorder.get(), &AudioRecorder::failed, this, &VoiceRecorder::onRecorderFailed);
    }
    // The session is captured now: the send goes to this session even if another one opens later.
    m_sessionId = sessionId;
    m_brokenReason.clear();
    // Reset for this attempt; onSessionChanged sets it only while m_starting is true.
    m_leaveAfterStart = false;
    m_starting = true;
    setBusy(true);
    // On failure the handler clears the starting and busy flags so start() can be tried again, and
    // reports the error to the operator; m_recording stays false.
    runDetached(this, runStart(path), FailureLog(lcRecorder(), QStringLiteral("Erro ao iniciar a gravação: ")),
                [this](const std::exception &error) {
                    m_starting = false;
                    setBusy(false);
                    Q_EMIT failed(QStringLiteral("Não foi possível iniciar a gravação: ") + errorText(error));
                });
}

QCoro::Task<void> VoiceRecorder::runStart(QString path)
{
    // If the device fails to start, nothing below runs and the failure handler given in start()
    // takes over.
    co_await m_recorder->start(path);
    m_starting = false;
    m_path = path;
    // The clock is reset before recording turns true, so the view never shows a count left from an
    // earlier recording.
    setElapsed(0);
    setRecording(true);
    m_tick.start();
    setBusy(false);
    // The conversation changed while the device was opening.
    if (m_leaveAfterStart)
        end(Ending::Discard);
}

void VoiceRecorder::cancel()
{
    // Only a running recording with no stop in flight can be cancelled or confirmed; a second tap
    // while stopping does nothing.
    if (m_recording && !m_busy)
        end(Ending::Cancel);
}

void VoiceRecorder::confirm()
{
    if (m_recording && !m_busy)
        end(Ending::Confirm);
}

void VoiceRecorder::end(Ending ending)
{
    // The tick stops first so the elapsed time does not advance during the stop; busy holds the
    // buttons until afterStop.
    m_tick.stop();
    setBusy(true);
    // A failed stop still runs afterStop, with no path, so the state resets; a Confirm then
    // reports notCreatedMessage because no file is known.
    runDetached(this, runStop(ending), FailureLog(lcRecorder(), QStringLiteral("Erro ao parar a gravação: ")),
                [this, ending](const std::exception &) { afterStop(ending, std::nullopt); });
}

QCoro::Task<void> VoiceRecorder::runStop(Ending ending)
{
    const std::optional<QString> path = co_await m_recorder->stop();
    afterStop(ending, path);
}

void VoiceRecorder::afterStop(Ending ending, const std::optional<QString> &path)
{
    // Every ending first returns the visible state to idle, and only then decides what else
    // happens.
    setRecording(false);
    setElapsed(0);
    m_path.clear();
    setBusy(false);
    switch (ending) {
    case Ending::Cancel: return; // the file stays on the disk
    case Ending::Discard:
        qCInfo(lcRecorder, "Gravação descartada: a conversa em que começou não está mais aberta");
        return;
    case Ending::Broken:
        qCWarning(lcRecorder).noquote() << notCreatedLine;
        // The operator sees the recorder's own reason after the general message, joined by a
        // space.
        Q_EMIT failed(notCreatedMessage + QLatin1Char(' ') + m_brokenReason);
        return;
    case Ending::Confirm: break;
    }

    // A Confirm needs a path that exists on disk; otherwise the recording is reported as not
    // created.
    if (!path || !QFileInfo::exists(*path)) {
        qCWarning(lcRecorder).noquote() << notCreatedLine;
        Q_EMIT failed(notCreatedMessage);
        return;
    }
    const qint64 size = QFileInfo(*path).size();
    qCInfo(lcRecorder).noquote() << QStringLiteral("Tamanho do arquivo de áudio: %1 bytes").arg(size);
    // A zero-byte file is logged as empty, but the operator gets the same message as for a missing
    // file.
    if (size < 1) {
        qCWarning(lcRecorder).noquote() << emptyLine;
        Q_EMIT failed(notCreatedMessage);
        return;
    }
    // A recorder that failed quietly leaves a file of headers and no sound: not a recording.
    QFile file(*path);
    // When the file cannot be opened, the check below is given an empty head.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(kHeadBytes) : QByteArray();
    // A failure reported during the recording rejects the file even if frames are present;
    // otherwise the head's ADTS frames must hold audio.
    if (!m_brokenReason.isEmpty() || !readAdts(head).holdsAudio()) {
        qCWarning(lcRecorder).noquote() << notCreatedLine;
        Q_EMIT failed(notCreatedMessage);
        return;
    }
    // The chat controller outlives this recorder: the send happens even if the operator starts
    // typing (and this recorder goes) during the pause.
    QTimer::singleShot(kSendPauseMs, m_chat, [chat = m_chat, file = *path, sessionId = m_sessionId] {
        // This passes the session captured at start, not the one open when the timer fires.
        chat->submitRecordedAudio(file, sessionId);
    });
}

void VoiceRecorder::onSessionChanged()
{
    // A missing session counts as id 0, so closing the conversation also differs from the
    // recording's session.
    const qint64 open = m_chat->session() ? m_chat->session()->id() : 0;
    if (open == m_sessionId)
        return;
    // During a start the device is still opening, so the discard is left to runStart; during a
    // stop nothing more is needed.
    if (m_starting)
        m_leaveAfterStart = true;
    else if (m_recording && !m_busy)
        end(Ending::Discard);
}

void VoiceRecorder::onRecorderFailed(const QString &reason)
{
    qCWarning(lcRecorder).noquote() << QStringLiteral("Erro na gravação: ") + reason;
    // The reason is kept even while a stop is in flight: afterStop reads it for a Confirm still in
    // progress, and start() clears it.
    m_brokenReason = reason;
    // While a start or stop is running, the reason is only recorded; a Confirm that is stopping
    // then finds it set and rejects the file.
    if (m_recording && !m_busy)
        end(Ending::Broken);
}

void VoiceRecorder::setRecording(bool value)
{
    // The setters emit only on a real change, so the repeated resets in afterStop send no extra
    // notifications.
    if (m_recording == value)
        return;
    m_recording = value;
    Q_EMIT recordingChanged();
}

void VoiceRecorder::setBusy(bool value)
{
    if (m_busy == value)
        return;
    m_busy = value;
    Q_EMIT busyChanged();
}

void VoiceRecorder::setElapsed(int value)
{
    if (m_elapsed == value)
        return;
    m_elapsed = value;
    Q_EMIT elapsedChanged();
}
