#pragma once

#include <QByteArrayView>
#include <QString>

// What the ADTS frames at the start of an AAC stream say about it. A recording is kept only
// when it holds audio frames: a recorder that failed leaves a header-only or empty file with
// no error, and the server would take it and send the customer a silent voice message.
struct AdtsStream
{
    int frames = 0;        // whole, well-formed frames from the first byte on
    int sampleRate = 0;    // of the first frame
    int channels = 0;      // of the first frame
    int objectType = 0;    // MPEG-4 audio object type of the first frame; 2 is AAC-LC
    qint64 samples = 0;    // per channel, 1024 for each raw data block
    qint64 frameBytes = 0; // bytes the frames cover

    double seconds() const { return sampleRate > 0 ? double(samples) / sampleRate : 0.0; }
    // One frame beyond the first: an encoder's first frame may carry only its start-up delay.
    bool holdsAudio() const { return frames >= 2; }
};

// Reads frames from the start of data until a byte that does not begin a whole frame of the
// same stream (sample rate and channels of the first); never reads past the end.
AdtsStream readAdts(QByteArrayView data);

// The recorder's elapsed time: whole minutes (not wrapped at an hour) and the seconds below
// 60, each at least two digits, "01:15", "60:00".
QString recordingClock(qint64 seconds);
