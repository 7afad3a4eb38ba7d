// The sandbox's RequestFraming on arbitrary connection bytes, with limits picked by the first two
// bytes. However the bytes are cut into reads (all at once, at points the input picks, one byte
// at a time) the verdict, the head and the body length come out the same; a verdict other than
// Continue sticks; while it says Continue the head and the body announced are within the limits;
// and it never allocates in proportion to what it passes over, only to the head limit.
#include "request_framing.h"

#include <QByteArray>
#include <QByteArrayView>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

thread_local bool t_measuring = false;
thread_local size_t t_largest = 0;

void onMalloc(const volatile void *, size_t size)
{
    if (t_measuring)
        t_largest = std::max(t_largest, size);
}

void onFree(const volatile void *) {}

struct Limits
{
    qsizetype head;
    qsizetype body;
};

[[noreturn]] void fail(const char *why, QByteArrayView bytes)
{
    std::fprintf(stderr, "invariant broken: %s\nbytes: %s\n", why,
                 bytes.toByteArray().toPercentEncoding(" ").constData());
    std::abort();
}

using Verdict = RequestFraming::Verdict;

// Feeds one read and checks what must hold after it.
Verdict feed(RequestFraming &framing, QByteArrayView bytes, Verdict before, const Limits &limits)
{
    t_largest = 0;
    t_measuring = true;
    const Verdict verdict = framing.feed(bytes);
    t_measuring = false;
    if (before != Verdict::Continue && verdict != before)
        fail("a verdict changed once given", bytes);
    // Lines of the head (a QList of a dozen bytes per line of at least two) and copies of it, the
    // current chunk-size line: never the body, nor the rest of a head past the limit.
    if (t_largest > size_t(16 * limits.head + 4096))
        fail("allocated more than the head limit allows", bytes);
    if (verdict == Verdict::Continue && (framing.head().size() > limits.head || framing.bodyLength() > limits.body))
        fail("Continue past a limit", bytes);
    if (verdict == Verdict::BodyTooLarge && framing.bodyLength() <= limits.body)
        fail("BodyTooLarge within the body limit", bytes);
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // Small limits reach every refusal; the sandbox's own (64 KiB, 32 MiB) now and then.
    const Limits limits{data[0] & 0x80 ? 64 * 1024 : 8 + (data[0] & 0x7f) * 4,
                        data[1] & 0x80 ? 32 * 1024 * 1024 : (data[1] & 0x7f) * 4};
    const size_t cuts = data[2] % 8;
    if (size < 3 + cuts)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 3 + cuts), qsizetype(size - 3 - cuts));

    RequestFraming whole(limits.head, limits.body);
    const Verdict wholeVerdict = feed(whole, bytes, Verdict::Continue, limits);

    // Reads of the lengths the cut bytes give (an empty read included), then the rest.
    RequestFraming pieces(limits.head, limits.body);
    Verdict piecesVerdict = Verdict::Continue;
    qsizetype at = 0;
    for (size_t i = 0; i < cuts; ++i) {
        const qsizetype length = std::min<qsizetype>(data[3 + i], bytes.size() - at);
        piecesVerdict = feed(pieces, bytes.sliced(at, length), piecesVerdict, limits);
        at += length;
    }
    piecesVerdict = feed(pieces, bytes.sliced(at), piecesVerdict, limits);

    if (piecesVerdict != wholeVerdict || pieces.head() != whole.head() || pieces.bodyLength() != whole.bodyLength())
        fail("reads cut elsewhere give another reading", bytes);

    if (bytes.size() <= 4096) {
        RequestFraming single(limits.head, limits.body);
        Verdict singleVerdict = Verdict::Continue;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            singleVerdict = feed(single, bytes.sliced(i, 1), singleVerdict, limits);
        if (singleVerdict != wholeVerdict || single.head() != whole.head() || single.bodyLength() != whole.bodyLength())
            fail("one byte at a time gives another reading", bytes);
    }
    return 0;
}
