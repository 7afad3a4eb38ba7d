/*
 * Scans ADTS frame headers at the start of an AAC buffer to count whole frames and samples, and
 * formats a recording's elapsed seconds as a clock. readHeader decodes the header at one position
 * and returns length 0 for anything that is not a usable frame. readAdts steps from frame to frame
 * by each header's length and takes the format from the first frame. It stops at the first
 * non-frame, at a frame that runs past the end, or at a change of sample rate or channels.
 */
#include "utils/adts.h"

#include <iterator>

namespace {

// Indexed by the header's 4-bit sampling index; indexes 13 to 15 fall outside the table and are
// refused.
constexpr int kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};

struct Header
{
    int length = 0; // the whole frame, header included
    int sampleRate = 0;
    int channels = 0;
    int objectType = 0;
    int blocks = 0;
};

// The fixed and variable header of one frame at data[0..], or length 0 when it is none.
Header readHeader(QByteArrayView data)
{
    Header h;
    if (data.size() < 7)
        return h;
    const auto b = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(data[i])); };
    // The mask drops the MPEG version bit and the protection bit, so byte 1 may be F0, F1, F8 or
    // F9.
    if (b(0) != 0xFF || (b(1) & 0xF6) != 0xF0) // sync word, layer 0
        return h;
    // A protection bit of 0 means a 2-byte CRC follows, so the header is 9 bytes instead of 7.
    const bool crc = (b(1) & 0x01) == 0;
    const unsigned rateIndex = (b(2) >> 2) & 0x0F;
    if (rateIndex >= std::size(kSampleRates))
        return h;
    const int channels = static_cast<int>(((b(2) & 0x01) << 2) | (b(3) >> 6));
    // A 13-bit length over bytes 3 to 5. For example, bytes 01 40 1F give (1<<11) + (0x40<<3) +
    // (0x1F>>5) = 2048 + 512 + 0 = 2560.
    const int length = static_cast<int>(((b(3) & 0x03) << 11) | (b(4) << 3) | (b(5) >> 5));
    const int headerLength = crc ? 9 : 7;
    // Channel configuration 0 is refused. A length not beyond the header is refused as well; a
    // length of 0 would otherwise keep readAdts at the same offset.
    if (channels == 0 || length <= headerLength)
        return h;
    h.length = length;
    h.sampleRate = kSampleRates[rateIndex];
    h.channels = channels;
    // The 2-bit profile is the object type minus one, so profile 1 gives 2.
    h.objectType = static_cast<int>(b(2) >> 6) + 1;
    // The field holds raw data blocks minus one; readAdts counts 1024 samples for each block.
    h.blocks = static_cast<int>(b(6) & 0x03) + 1;
    return h;
}

} // namespace

AdtsStream readAdts(QByteArrayView data)
{
    AdtsStream stream;
    qsizetype at = 0;
    while (at < data.size()) {
        const Header h = readHeader(data.sliced(at));
        // A frame that would run past the buffer is not counted, so a truncated last frame is
        // dropped.
        if (h.length == 0 || h.length > data.size() - at)
            break;
        if (stream.frames == 0) {
            stream.sampleRate = h.sampleRate;
            stream.channels = h.channels;
            stream.objectType = h.objectType;
        } else if (h.sampleRate != stream.sampleRate || h.channels != stream.channels) {
            break;
        }
        ++stream.frames;
        stream.samples += 1024LL * h.blocks;
        at += h.length;
    }
    // Stops at the first byte that was not taken as a frame, so trailing bytes are not counted.
    stream.frameBytes = at;
    return stream;
}

QString recordingClock(qint64 seconds)
{
    // Negative times show as 00:00; 125 seconds gives 02:05.
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
