#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Follows the framing of the HTTP/1.1 requests on one connection as their bytes arrive, ahead
// of QtHttpServer, which keeps a whole request in memory (twice, with its read transaction)
// before anyone sees it. A head or a body past the limits is caught from the head or the chunk
// size that announces it, before its bytes are buffered.
class RequestFraming
{
public:
    enum class Verdict {
        Continue,
        HeadTooLarge, // the head (or a chunked body's trailer) is longer than maxHeadBytes
        BodyTooLarge, // the declared length, or the chunks announced so far, exceed maxBodyBytes
        Malformed,    // a length nobody can read the same way twice: refused rather than guessed
    };

    RequestFraming(qsizetype maxHeadBytes, qsizetype maxBodyBytes);

    // The next bytes of the connection, in order. Once a verdict other than Continue is given
    // the connection is done with: later calls give it again.
    Verdict feed(QByteArrayView bytes);

    // The head of the request being read (request line and header lines, without the blank
    // line), once it is complete.
    QByteArray head() const { return m_head; }
    // Its body length: declared by Content-Length, or announced so far by its chunks.
    qint64 bodyLength() const { return m_bodyLength; }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailer };
    Verdict startBody();
    Verdict readChunkSize();

    qsizetype m_maxHead;
    qsizetype m_maxBody;
    State m_state = State::Head;
    Verdict m_verdict = Verdict::Continue;
    QByteArray m_pending; // the head, chunk-size line or trailer line read so far
    qsizetype m_trailerBytes = 0;
    QByteArray m_head;
    qint64 m_bodyLength = 0;
    qint64 m_remaining = 0; // bytes left in the body or the current chunk
};
