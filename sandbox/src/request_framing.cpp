/*
 * Tracks where each HTTP/1.1 request on one connection begins and ends, as a state machine driven
 * by feed. Head bytes, chunk-size lines and trailer lines are buffered in m_pending up to their
 * limits, while body and chunk bytes are only counted down through m_remaining and never stored.
 * When a head is complete, startBody picks the next state from its headers, and readChunkSize
 * keeps the running total of a chunked body.
 */
#include "request_framing.h"

#include <QList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Saturation value, so that counts and totals past any limit compare as too large instead of
// wrapping.
constexpr qint64 kHuge = std::numeric_limits<qint64>::max();
// A chunk-size line holds a few hex digits and perhaps an extension; anything longer is abuse.
constexpr qsizetype kMaxChunkLine = 1024;

// Where the head ends: after its first empty line, with CRLF or bare LF line ends (the parser
// behind us accepts both).
qsizetype headEnd(const QByteArray &buffer, qsizetype from)
{
    // Returns the offset just past the blank line, whichever form comes first; in "Host:
    // x\r\n\r\n" the match is at the LF after x and the head ends 3 bytes on.
    const qsizetype crlf = buffer.indexOf("\n\r\n", from);
    const qsizetype lf = buffer.indexOf("\n\n", from);
    if (crlf < 0 && lf < 0)
        return -1;
    if (lf < 0 || (crlf >= 0 && crlf < lf))
        return crlf + 3;
    return lf + 2;
}

// A decimal or hexadecimal count; -1 when the text is not one. Counts past 15 digits are
// taken as huge rather than overflowing: they are over any limit either way.
qint64 count(const QByteArray &text, int base)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        // The check against (max - digit) / base keeps value * base + digit within qint64; in base
        // 16, "ff" gives 15 * 16 + 15 = 255.
        value = value > (kHuge - digit) / base ? kHuge : value * base + digit;
    }
    return value;
}

} // namespace

RequestFraming::RequestFraming(qsizetype maxHeadBytes, qsizetype maxBodyBytes)
    : m_maxHead(maxHeadBytes), m_maxBody(maxBodyBytes)
{
}

RequestFraming::Verdict RequestFraming::feed(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // The verdict is stored, so the loop stops and every later feed returns it without reading
    // further.
    const auto fail = [this](Verdict verdict) { return m_verdict = verdict; };
    // The next line's bytes, up to and including its LF, go to m_pending; true once it is whole.
    const auto takeLine = [&](qsizetype limit) -> std::optional<bool> {
        const auto *lf = static_cast<const char *>(std::memchr(data + i, '\n', size_t(n - i)));
        const qsizetype upto = lf ? lf - data + 1 : n;
        // The limit is checked before appending, so an overlong line never grows m_pending past
        // it.
        if (m_pending.size() + (upto - i) > limit)
            return std::nullopt;
        m_pending.append(data + i, upto - i);
        i = upto;
        return lf != nullptr;
    };

    while (m_verdict == Verdict::Continue && i < n) {
        switch (m_state) {
        case State::Head: {
            if (m_pending.isEmpty()) {
                while (i < n && (data[i] == '\r' || data[i] == '\n'))
                    ++i; // blank lines between requests are allowed
                if (i == n)
                    break;
            }
            const qsizetype old = m_pending.size();
            // Only the room left under m_maxHead is copied, so the buffered head stays bounded
            // however large bytes is.
            const qsizetype take = std::min(n - i, m_maxHead - old);
            m_pending.append(data + i, take);
            // The scan restarts two bytes back because a three-byte "\n\r\n" may have begun at the
            // end of the previous feed.
            const qsizetype end = headEnd(m_pending, std::max<qsizetype>(0, old - 2));
            if (end < 0) {
                i += take;
                if (m_pending.size() >= m_maxHead)
                    return fail(Verdict::HeadTooLarge);
                break;
            }
            // Only the head's own bytes are consumed: bytes after it were copied but are cleared,
            // and are read again from i in the next state. With old 10 and end 14, i moves by 4.
            i += end - old;
            m_head = m_pending.left(end).trimmed();
            m_pending.clear();
            if (const Verdict v = startBody(); v != Verdict::Continue)
                return fail(v);
            break;
        }
        case State::Body:
        case State::ChunkData: {
            // Reaching zero returns to Head for the next request, or expects the line end that
            // follows a chunk.
            const qint64 take = std::min<qint64>(n - i, m_remaining);
            i += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = m_state == State::Body ? State::Head : State::ChunkDataEnd;
            break;
        }
        case State::ChunkSize: {
            const auto whole = takeLine(kMaxChunkLine);
            if (!whole)
                return fail(Verdict::Malformed);
            if (*whole) {
                if (const Verdict v = readChunkSize(); v != Verdict::Continue)
                    return fail(v);
            }
            break;
        }
        case State::ChunkDataEnd:
            // CR bytes are passed over, the LF ends the chunk and any other byte is refused.
            if (data[i] == '\n')
                m_state = State::ChunkSize;
            else if (data[i] != '\r')
                return fail(Verdict::Malformed);
            ++i;
            break;
        case State::Trailer: {
            const qsizetype before = i;
            const auto whole = takeLine(m_maxHead);
            // Trailer bytes are summed over all of its lines, so many short lines still meet
            // m_maxHead; an empty line ends the request.
            m_trailerBytes += i - before;
            if (!whole || m_trailerBytes > m_maxHead)
                return fail(Verdict::HeadTooLarge);
            if (*whole) {
                if (m_pending.trimmed().isEmpty())
                    m_state = State::Head;
                m_pending.clear();
            }
            break;
        }
        }
    }
    return m_verdict;
}

RequestFraming::Verdict RequestFraming::startBody()
{
    QByteArray length;
    QByteArray coding;
    bool hasLength = false;
    const QList<QByteArray> lines = m_head.split('\n');
    // Starts at 1 to skip the request line; a line with no name before its colon is ignored.
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QByteArray &line = lines.at(l);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            // Two lengths are a smuggling attempt whether or not they agree.
            if (hasLength)
                return Verdict::Malformed;
            length = value;
            hasLength = true;
        } else if (name == "transfer-encoding") {
            // Repeated Transfer-Encoding headers are joined, as "gzip" then "chunked" gives
            // "gzip,chunked".
            coding += (coding.isEmpty() ? "" : ",") + value;
        }
    }
    m_bodyLength = 0;
    if (!coding.isEmpty()) {
        // Only a final chunked coding with no Content-Length is accepted: "chunked, gzip", or a
        // length beside chunked, is refused.
        if (hasLength || coding.split(',').last().trimmed().toLower() != "chunked")
            return Verdict::Malformed;
        m_state = State::ChunkSize;
        return Verdict::Continue;
    }
    if (!hasLength) {
        m_state = State::Head;
        return Verdict::Continue;
    }
    const qint64 declared = count(length, 10);
    if (declared < 0)
        return Verdict::Malformed;
    m_bodyLength = declared;
    // The length is recorded even when it is refused, so bodyLength() reports what was announced.
    if (declared > m_maxBody)
        return Verdict::BodyTooLarge;
    m_remaining = declared;
    m_state = declared > 0 ? State::Body : State::Head;
    return Verdict::Continue;
}

RequestFraming::Verdict RequestFraming::readChunkSize()
{
    QByteArray line = m_pending;
    m_pending.clear();
    if (const qsizetype extension = line.indexOf(';'); extension >= 0)
        line.truncate(extension);
    const qint64 size = count(line.trimmed(), 16);
    if (size < 0)
        return Verdict::Malformed;
    // Compared against the room left, so the sum cannot overflow; with maxBody 1000, 900 announced
    // and a chunk of "c8" (200), 200 > 100 gives BodyTooLarge and bodyLength 1100.
    if (size > m_maxBody - m_bodyLength) {
        m_bodyLength = size > kHuge - m_bodyLength ? kHuge : m_bodyLength + size;
        return Verdict::BodyTooLarge;
    }
    m_bodyLength += size;
    // A zero-size chunk is the last one: trailer lines follow, counted from zero.
    if (size == 0) {
        m_state = State::Trailer;
        m_trailerBytes = 0;
    } else {
        m_remaining = size;
        m_state = State::ChunkData;
    }
    return Verdict::Continue;
}
