#include "utils/mpeg_audio.h"

#include <cmath>

namespace MpegAudio {

namespace {

struct Frame
{
    qsizetype bytes = 0;
    int samples = 0;
    int sampleRate = 0;
};

// The frame whose 4-byte header starts at p, if the header is a valid one.
std::optional<Frame> frameAt(QByteArrayView data, qsizetype p)
{
    if (p + 4 > data.size())
        return std::nullopt;
    const auto b = [&](qsizetype i) { return quint8(data[p + i]); };
    if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (b(1) >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (b(1) >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = b(2) >> 4;
    const int rateIndex = (b(2) >> 2) & 3;
    const int padding = (b(2) >> 1) & 1;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt; // reserved values; index 0 is the free format, of no stated size

    static constexpr int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1, layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1, layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1, layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2 and 2.5, layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2 and 2.5, layers II, III
    };
    static constexpr int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitrate = kBitrates[table][bitrateIndex] * 1000;
    Frame f;
    f.sampleRate = kRates[mpeg1 ? 0 : (version == 2 ? 1 : 2)][rateIndex];
    if (layer == 3) { // layer I: slots of four bytes
        f.samples = 384;
        f.bytes = (12 * bitrate / f.sampleRate + padding) * 4;
    } else if (layer == 2 || mpeg1) { // layer II, and layer III of MPEG 1
        f.samples = 1152;
        f.bytes = 144 * bitrate / f.sampleRate + padding;
    } else { // layer III of MPEG 2 and 2.5: half the samples
        f.samples = 576;
        f.bytes = 72 * bitrate / f.sampleRate + padding;
    }
    if (f.bytes < 4)
        return std::nullopt;
    return f;
}

// Where the audio starts: after an ID3v2 tag, when there is one.
qsizetype audioStart(QByteArrayView data)
{
    if (data.size() < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return 0;
    qsizetype size = 0;
    for (int i = 6; i < 10; ++i) {
        if (quint8(data[i]) & 0x80)
            return 0; // not the tag's sync-safe size
        size = (size << 7) | quint8(data[i]);
    }
    const bool footer = quint8(data[5]) & 0x10;
    return std::min<qsizetype>(data.size(), 10 + size + (footer ? 10 : 0));
}

} // namespace

std::optional<qint64> lengthMs(QByteArrayView data)
{
    double seconds = 0;
    bool found = false;
    qsizetype p = audioStart(data);
    while (p + 4 <= data.size()) {
        const std::optional<Frame> frame = frameAt(data, p);
        if (!frame || p + frame->bytes > data.size()) {
            ++p;
            continue;
        }
        // A header is believed when another frame, the end of the data or the closing ID3v1
        // tag follows its frame: four bytes that look like a header turn up by chance in anything.
        const qsizetype next = p + frame->bytes;
        const bool closingTag = data.size() - next == 128 && data.sliced(next, 3) == QByteArrayView("TAG");
        if (next != data.size() && !closingTag && !frameAt(data, next)) {
            ++p;
            continue;
        }
        found = true;
        seconds += double(frame->samples) / frame->sampleRate;
        p = next;
    }
    if (!found)
        return std::nullopt;
    return qint64(std::llround(seconds * 1000));
}

} // namespace MpegAudio
