// The reading of ADTS streams that decides whether a recording holds audio, and the
// recorder's clock.
#include "utils/adts.h"

#include <QFile>
#include <QTest>

namespace {

// Returns the recorded sample, or an empty array when the file cannot be opened, which
// realRecording's first check turns into a failure.
QByteArray tone()
{
    QFile file(QStringLiteral(ZARVI_TEST_DATA "/media/voice.aac"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One frame (no CRC) whose header says length, with that rate index and channels; zero
// payload. Never shorter than a header, whatever the length says.
QByteArray frame(int length, int rateIndex = 4, int channels = 2, int objectType = 2)
{
    // At least seven bytes, the size of an ADTS header without CRC, so the header always fits even
    // when length claims less.
    QByteArray f(qMax(length, 7), '\0');
    // Bytes 0 and 1 hold the 12-bit sync word and mark MPEG-4 with no CRC; the 13-bit frame length
    // spans bytes 3 to 5, so for length 200 byte 3 gets 0, byte 4 gets 25 and byte 5 gets 0 in its
    // top three bits.
    f[0] = char(0xFF);
    f[1] = char(0xF1);
    // The object type is stored minus one, so the default 2 is written as 1.
    f[2] = char(((objectType - 1) << 6) | (rateIndex << 2) | (channels >> 2));
    f[3] = char(((channels & 3) << 6) | ((length >> 11) & 3));
    f[4] = char((length >> 3) & 0xFF);
    f[5] = char(((length & 7) << 5) | 0x1F);
    f[6] = char(0xFC);
    return f;
}

} // namespace

class TestAdts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void realRecording()
    {
        const QByteArray data = tone();
        QVERIFY(!data.isEmpty());
        const AdtsStream s = readAdts(data);
        QCOMPARE(s.objectType, 2); // AAC-LC
        QCOMPARE(s.sampleRate, 44100);
        QCOMPARE(s.channels, 2);
        // Equals the file size only if the reader consumed the whole file as frames, with no
        // leading or trailing bytes left over.
        QCOMPARE(s.frameBytes, data.size()); // every byte belongs to a frame
        QVERIFY(s.holdsAudio());
        QVERIFY2(qAbs(s.seconds() - 1.0) < 0.05, qPrintable(QString::number(s.seconds())));
    }

    void streams_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("holdsAudio");
        // Starts like an MP4 file type box and is padded with zeros to 595 bytes, so it holds no
        // ADTS sync word.
        QByteArray header("\0\0\0\x1c"
                          "ftypM4A ",
                          12);
        header.resize(595, '\0');
        QTest::newRow("nothing") << QByteArray() << 0 << false;
        QTest::newRow("a container's header") << header << 0 << false;
        // A single frame is counted but is not enough for holdsAudio; two frames are.
        QTest::newRow("one frame") << frame(200) << 1 << false;
        QTest::newRow("two frames") << frame(200) + frame(300) << 2 << true;
        // A frame whose header length runs past the end of the data is not counted.
        QTest::newRow("second frame cut short") << frame(200) + frame(300).left(150) << 1 << false;
        QTest::newRow("garbage after two frames") << frame(200) + frame(200) + QByteArray(50, 'x') << 2 << true;
        // Reading stops at the first frame whose rate or channels differ from the first frame's.
        QTest::newRow("rate changes") << frame(200) + frame(200, 3) << 1 << false;
        QTest::newRow("channels change") << frame(200) + frame(200, 4, 1) << 1 << false;
        QTest::newRow("reserved rate index") << frame(200, 13) + frame(200, 13) << 0 << false;
        QTest::newRow("length shorter than its header") << frame(200) + frame(6) << 1 << false;
        // Junk before the first sync word gives zero frames: the reader does not search ahead for
        // one.
        QTest::newRow("real frames after junk") << QByteArray("xx") + tone() << 0 << false;
    }
    void streams()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, frames);
        QFETCH(bool, holdsAudio);
        const AdtsStream s = readAdts(data);
        QCOMPARE(s.frames, frames);
        QCOMPARE(s.holdsAudio(), holdsAudio);
        // frameBytes never counts past the input, whatever lengths the headers claim.
        QVERIFY(s.frameBytes <= data.size());
    }

    void clock_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << QStringLiteral("00:00");
        QTest::newRow("seconds") << qint64(9) << QStringLiteral("00:09");
        QTest::newRow("a minute and a quarter") << qint64(75) << QStringLiteral("01:15");
        QTest::newRow("last second of an hour") << qint64(3599) << QStringLiteral("59:59");
        // Minutes keep counting past 59 rather than rolling over into hours.
        QTest::newRow("an hour is not wrapped") << qint64(3600) << QStringLiteral("60:00");
        QTest::newRow("past a hundred minutes") << qint64(6061) << QStringLiteral("101:01");
    }
    void clock()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(recordingClock(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TestAdts)
#include "test_adts.moc"
