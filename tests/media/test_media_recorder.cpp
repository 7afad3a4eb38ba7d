// The real microphone recorder: three seconds of the tone the sound server plays
// (with_sound_server.sh) recorded through GStreamer, checked as the file it must be (ADTS,
// AAC-LC, 44.1 kHz, stereo, its length, the tone itself, as GStreamer's own tools read it),
// then sent to the sandbox through the composer's recorder. Also: a recorder with no sound
// server says why it cannot start.
#include "app/navigator.h"
#include "app/service_registry.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/chat_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/user_controller.h"
#include "controllers/voice_recorder.h"
#include "gst_audio_recorder.h"
#include "models/session.h"
#include "net/api_client.h"
#include "net/secure_store.h"
#include "sandbox_process.h"
#include "test_support.h"
#include "upload_check.h"
#include "utils/adts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Recordings go to a folder of the test's own.
class TemporaryDocumentsFactory : public GstAudioRecorderFactory
{
public:
    explicit TemporaryDocumentsFactory(QString folder) : m_folder(std::move(folder)) {}
    // Only the recordings' folder is overridden; make() stays GstAudioRecorderFactory's, so the
    // test records through the real GStreamer recorder.
    QString documentsDirectory() const override { return m_folder; }

private:
    QString m_folder;
};

// Mono 16-bit samples of the decoded file, through GStreamer's own decoder.
QVector<qint16> decode(const QString &path, const QString &rawPath)
{
    // A gst-launch pipeline: decodebin picks the decoder, audioconvert mixes the stereo down to
    // one channel, audioresample keeps 44100 Hz, and raw 16-bit little-endian samples are written
    // to rawPath.
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + path, QStringLiteral("!"),
               QStringLiteral("decodebin"), QStringLiteral("!"), QStringLiteral("audioconvert"), QStringLiteral("!"),
               QStringLiteral("audioresample"), QStringLiteral("!"),
               QStringLiteral("audio/x-raw,format=S16LE,channels=1,rate=44100"), QStringLiteral("!"),
               QStringLiteral("filesink"), QStringLiteral("location=") + rawPath});
    // A timeout or a failed pipeline gives no samples, which the caller's isEmpty check turns into
    // a test failure.
    if (!gst.waitForFinished(30000) || gst.exitCode() != 0)
        return {};
    QFile raw(rawPath);
    if (!raw.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = raw.readAll();
    // Two bytes per sample: a 10-byte file gives 5 samples, and an odd trailing byte is dropped.
    // The bytes are copied as they are, so they read as S16LE only on a little-endian host.
    QVector<qint16> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.constData(), size_t(samples.size()) * 2);
    return samples;
}

// The strongest frequency (10 Hz steps, 100 to 4000 Hz) of one second of samples.
int dominantFrequency(const QVector<qint16> &samples, qsizetype from)
{
    // One second at 44100 Hz, so the caller must leave at least 44100 samples from `from`; the
    // indexing below is not range-checked.
    const int rate = 44100;
    int best = 0;
    double bestPower = -1;
    // 391 candidates, 100 to 4000 Hz in steps of 10. Each one correlates the second with a cosine
    // and a sine of that frequency, one bin of a Fourier transform.
    for (int f = 100; f <= 4000; f += 10) {
        double re = 0, im = 0;
        for (int i = 0; i < rate; ++i) {
            const double phase = 2 * M_PI * f * i / rate;
            re += samples[from + i] * std::cos(phase);
            im += samples[from + i] * std::sin(phase);
        }
        // Squared magnitude, so the tone's phase does not matter. Over a whole second a 440 Hz
        // tone falls exactly on its bin, so 440 beats 430 and 450.
        const double power = re * re + im * im;
        // Strictly greater, so on a tie the lower frequency stays. bestPower starts at -1, so the
        // first frequency is always taken.
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

} // namespace

class TestMediaRecorder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Only the script's sound server plays the tone this test listens for.
        QVERIFY2(qEnvironmentVariableIsSet("PULSE_SERVER"), "run through with_sound_server.sh");
        QVERIFY(m_documents.isValid());
        QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.error()));
        const QString token = m_sandbox.login(QStringLiteral("operador@zarvi.dev"));
        QVERIFY(!token.isEmpty());
        m_registry.put(new Navigator);
        auto *store = m_registry.put<SecureStore>(new MemorySecureStore);
        testsupport::await(store->write(QStringLiteral("token"), token));
        m_registry.put(new ApiClient(m_sandbox.baseUrl(), store, 10));
        auto *user = m_registry.put(new UserController(m_registry));
        testsupport::await(user->refreshUser());
        m_registry.put(new HoldingSessionsController(m_registry));
        auto *active = m_registry.put(new ActiveSessionsController(m_registry));
        m_chat = m_registry.put(new ChatController(m_registry));
        testsupport::await(active->getActiveSessions());
        // Registered before either test builds a VoiceRecorder, so its recordings land in
        // m_documents, the folder the first test lists.
        m_registry.put<AudioRecorderFactory>(new TemporaryDocumentsFactory(m_documents.path()));
        testsupport::await(m_chat->getChat(101));
        QCOMPARE(m_chat->session()->id(), 101);
    }

    void cleanupTestCase() { m_sandbox.stop(); }

    void recordsTheToneAndSendsIt()
    {
        VoiceRecorder voice(m_registry);
        QSignalSpy failed(&voice, &VoiceRecorder::failed);
        const int messagesBefore = m_chat->session()->messages()->count();

        voice.start();
        // start() does not finish at once: waits up to 10 s for recording to begin or for a
        // failure.
        QTRY_VERIFY_WITH_TIMEOUT(voice.recording() || !failed.isEmpty(), 10000);
        // On failure, prints the reason, the first argument of the spy's first signal.
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        QElapsedTimer recorded;
        recorded.start();
        QTest::qWait(3000); // the recording's length
        // Three seconds were waited, but only 2 are required, leaving room for the time before
        // recording began.
        QVERIFY(voice.elapsedSeconds() >= 2);
        // confirm() logs the file's size. Declaring the message first keeps it out of the output,
        // and QTest fails the test if it never comes.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^Tamanho do arquivo de áudio: \\d+ bytes$")));
        // Measured before confirm(), so this is the time the recorder ran, the length the file is
        // compared with.
        const double seconds = recorded.elapsed() / 1000.0;
        voice.confirm();
        // Waits until confirm's stop has finished and nothing is recording.
        QTRY_VERIFY_WITH_TIMEOUT(!voice.recording() && !voice.busy(), 10000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));

        const QStringList files = QDir(m_documents.path()).entryList({QStringLiteral("audio_*.aac")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // The name is audio_ followed by exactly 13 digits and .aac.
        QVERIFY(QRegularExpression(QStringLiteral("^audio_\\d{13}\\.aac$")).match(files[0]).hasMatch());
        const QString path = m_documents.filePath(files[0]);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        // The stream as its own headers describe it: every byte in a frame.
        const AdtsStream stream = readAdts(bytes);
        // Object type 2 in the ADTS header is AAC-LC.
        QCOMPARE(stream.objectType, 2); // AAC-LC
        QCOMPARE(stream.sampleRate, 44100);
        QCOMPARE(stream.channels, 2);
        // frameBytes equal to the file's size means every byte belongs to some frame.
        QCOMPARE(stream.frameBytes, bytes.size());
        // Within 5%: for 3.0 s recorded, 2.85 to 3.15 s of audio passes.
        QVERIFY2(std::abs(stream.seconds() - seconds) <= 0.05 * seconds,
                 qPrintable(QStringLiteral("%1 s of audio for %2 s recorded").arg(stream.seconds()).arg(seconds)));
        qInfo("%.3f s recorded, %.3f s in %d frames", seconds, stream.seconds(), stream.frames);
        const double bitrate = bytes.size() * 8 / stream.seconds();
        // 128 kbit/s within 10%. A 3 s file of 48000 bytes gives 128000, and 115200 to 140800
        // passes.
        QVERIFY2(std::abs(bitrate - 128000) <= 0.1 * 128000, qPrintable(QString::number(bitrate)));

        // As GStreamer's discoverer reads it.
        QProcess discoverer;
        // A reader separate from readAdts; its text output is searched for the codec, the channels
        // and the rate.
        discoverer.start(QStringLiteral("gst-discoverer-1.0"), {path});
        QVERIFY(discoverer.waitForFinished(30000));
        const QString described = QString::fromUtf8(discoverer.readAllStandardOutput());
        QVERIFY2(described.contains(QLatin1String("MPEG-4 AAC")), qPrintable(described));
        QVERIFY2(described.contains(QLatin1String("Channels: 2")), qPrintable(described));
        QVERIFY2(described.contains(QLatin1String("Sample rate: 44100")), qPrintable(described));

        // Decoded: about as long, loud, and the tone that was played.
        const QVector<qint16> samples = decode(path, m_documents.filePath(QStringLiteral("decoded.raw")));
        QVERIFY(!samples.isEmpty());
        const double decodedSeconds = samples.size() / 44100.0;
        // The decoded length must also be within 5% of the time recorded.
        QVERIFY2(std::abs(decodedSeconds - seconds) <= 0.05 * seconds, qPrintable(QString::number(decodedSeconds)));
        // A one-second window centred on the middle, away from both ends: 132300 samples (3 s)
        // gives 44100, a window from 44100 to 88199.
        const qsizetype middle = samples.size() / 2 - 22050;
        double energy = 0;
        for (qsizetype i = middle; i < middle + 44100; ++i)
            energy += double(samples[i]) * samples[i];
        const double rms = std::sqrt(energy / 44100);
        // RMS above 3000 out of 32767: real sound, not near-silence.
        QVERIFY2(rms > 3000, qPrintable(QString::number(rms)));
        // The test expects 440 Hz as the tone played.
        QCOMPARE(dominantFrequency(samples, middle), 440);

        // Sent after its pause: the sandbox received this very file for session 101.
        // Pending at once, then the server's message in its place.
        QTRY_VERIFY_WITH_TIMEOUT(m_chat->session()->messages()->count() == messagesBefore + 1
                                     && m_chat->session()->messages()->at(messagesBefore)->id() > 0,
                                 10000);
        // The message at the old count is the one this recording added.
        const auto echo = m_chat->session()->messages()->at(messagesBefore);
        QCOMPARE(echo->type(), QStringLiteral("audio"));
        // An audio message's text is the file's address on the sandbox. The part after baseUrl is
        // fetched and must equal the recorded bytes.
        QVERIFY(echo->message().startsWith(m_sandbox.baseUrl()));
        QCOMPARE(m_sandbox.get(echo->message().mid(m_sandbox.baseUrl().size())), bytes);
        // Exactly one upload to /app/attach/audio, for session 101, with a file part as large as
        // the recording.
        verifyOneUpload(m_sandbox.requests(), QStringLiteral("/app/attach/audio"), QStringLiteral("101"), bytes.size());
    }

    // No sound server: the recorder says why, and nothing is left recording.
    void withoutASoundServerTheStartFailsWithItsReason()
    {
        // Saved so it can be put back; initTestCase has already required it to be set.
        const QByteArray server = qgetenv("PULSE_SERVER");
        // A socket path that does not exist, so the recorder cannot reach any sound server.
        qputenv("PULSE_SERVER", "unix:/nonexistent/zarvi-no-server");
        VoiceRecorder voice(m_registry);
        QSignalSpy failed(&voice, &VoiceRecorder::failed);
        // The failed start logs this warning. Declaring it keeps it from the output and requires
        // that it comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Erro ao iniciar a gravação: .+")));
        voice.start();
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
        // The real server is restored as soon as the failure has arrived.
        qputenv("PULSE_SERVER", server);
        const QString message = failed.value(0).value(0).toString();
        const QString prefix = QStringLiteral("Não foi possível iniciar a gravação: ");
        // A reason must follow the prefix, so the message is longer than the prefix alone.
        QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
        // Neither recording nor busy: the failed start left nothing running.
        QVERIFY(!voice.recording());
        QVERIFY(!voice.busy());
    }

private:
    // Declared first, so it is destroyed last: the recordings folder outlives the registry and the
    // recorders made through it.
    QTemporaryDir m_documents;
    SandboxProcess m_sandbox;
    ServiceRegistry m_registry;
    ChatController *m_chat = nullptr;
};

// No GUI application: the recorder and the network need only an event loop.
QTEST_GUILESS_MAIN(TestMediaRecorder)
#include "test_media_recorder.moc"
