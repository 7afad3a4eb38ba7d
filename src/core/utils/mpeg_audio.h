#pragma once

#include <QByteArrayView>

#include <optional>

// The length of an MPEG audio stream (MP1, MP2, MP3: a bare sequence of frames, as an .mp3 file
// is), counted frame by frame: every frame holds a fixed number of samples at its sample rate.
// A bare stream carries no length of its own (only some encoders add a header with the frame
// count), and a player that has not started it may never learn it.
namespace MpegAudio {

// Milliseconds of audio in the data: an ID3v2 tag at the start is skipped, and so is anything
// that is not a frame followed by another frame, the end of the data or an ID3v1 tag (a frame
// running past the end is not counted). Nothing when no frame is found.
std::optional<qint64> lengthMs(QByteArrayView data);

} // namespace MpegAudio
