#include "utils/mpeg_audio.h"

#include <QFile>
#include <QTest>

namespace {

// count frames with that 4-byte header, each `bytes` long (the rest zeros).
QByteArray frames(const char *header, qsizetype bytes, int count)
{
    QByteArray frame(bytes, '\0');
    frame.replace(0, 4, QByteArray(header, 4));
    return frame.repeated(count);
}

const char kMpeg1Layer3[] = "\xFF\xFB\x90\x00";       // 128 kb/s, 44.1 kHz: 417 bytes, 1152 samples
const char kMpeg2Layer3Padded[] = "\xFF\xF3\x62\x00"; // 48 kb/s, 22.05 kHz, padded: 157 bytes, 576 samples
const char kMpeg1Layer2[] = "\xFF\xFD\xA4\x00";       // 192 kb/s, 48 kHz: 576 bytes, 1152 samples

} // namespace

// The length of a bare MP3 stream, which the player cannot tell before it plays.
class TestMpegAudio : public QObject
{
    Q_OBJECT

private slots:
    void lengthMs_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("ms"); // -1: none

        const QByteArray ten = frames(kMpeg1Layer3, 417, 10); // 261.2 ms
        QTest::newRow("MPEG-1 layer III, 44.1 kHz") << frames(kMpeg1Layer3, 417, 100) << qint64(2612);
        QTest::newRow("MPEG-2 layer III, 22.05 kHz, padded frames")
            << frames(kMpeg2Layer3Padded, 157, 50) << qint64(1306);
        QTest::newRow("MPEG-1 layer II, 48 kHz") << frames(kMpeg1Layer2, 576, 20) << qint64(480);
        // a tag whose body looks like two frames: read as audio, they would add 52 ms
        QByteArray tag("ID3\x03\x00\x00\x00\x00\x06\x42", 10); // 6 * 128 + 66 = 834 bytes
        tag += frames(kMpeg1Layer3, 417, 2);
        QTest::newRow("after an ID3v2 tag") << tag + ten << qint64(261);
        QTest::newRow("junk before the first frame") << QByteArray("\xFF\xFB\x12\xFF\x00junk", 9) + ten << qint64(261);
        QTest::newRow("a closing ID3v1 tag") << ten + "TAG" + QByteArray(125, 'x') << qint64(261);
        QTest::newRow("a frame cut short is not counted")
            << ten + frames(kMpeg1Layer3, 417, 1).left(100) << qint64(261);
        QTest::newRow("one frame alone") << frames(kMpeg1Layer3, 417, 1) << qint64(26);
        QTest::newRow("not audio") << QByteArray("OggS\x00\x02 not an mp3 at all", 26) << qint64(-1);
        QTest::newRow("a lone header in other bytes")
            << QByteArray(4, 'x') + QByteArray(kMpeg1Layer3, 4) + QByteArray(600, 'x') << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void lengthMs()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, ms);
        const std::optional<qint64> length = MpegAudio::lengthMs(data);
        if (ms < 0) {
            QVERIFY2(!length, qPrintable(QString::number(length.value_or(0))));
            return;
        }
        QVERIFY(length);
        QCOMPARE(*length, ms);
    }

    // The demo's recording: 34481 bytes at a steady 48 kb/s, about 5.75 s.
    void demoRecording()
    {
        QFile file(QStringLiteral(ZARVI_TEST_DATA "/../../sandbox/media/demo/audio-operador.mp3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<qint64> length = MpegAudio::lengthMs(file.readAll());
        QVERIFY(length);
        QVERIFY2(std::abs(*length - 34481 * 8 / 48) <= 30, qPrintable(QString::number(*length)));
    }
};

QTEST_GUILESS_MAIN(TestMpegAudio)
#include "test_mpeg_audio.moc"
