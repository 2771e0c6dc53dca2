// Fuzz target: the marquee helper's wire format as the other side reads it: the bytes arrive
// in pieces (the first byte sets the piece size), are cut into lines and read as messages.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/marquee/protocol.h"

namespace mq = velmora::marquee;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = std::size_t(data[0] % 64) + 1;
    mq::LineBuffer buf;
    QByteArray seen;
    for (std::size_t at = 1; at < size; at += piece) {
        buf.append(velmora::fuzz::bytes(data + at, std::min(piece, size - at)));
        while (std::optional<QByteArray> line = buf.take_line()) {
            if (line->contains('\n')) velmora::fuzz::fail("a line handed out with its line feed inside");
            seen += *line + '\n';
            const std::optional<mq::Json> msg = mq::parse_line(*line);
            if (!msg) continue;
            for (const char* key : {"text", "bg", "fg", "speed", "on", "fit", "quit"})
                (void)mq::member_true(*msg, key);
            // What the strip writes must read back as the same value.
            const QByteArray again = mq::encode(*msg);
            const std::optional<mq::Json> back = mq::parse_line(again.left(again.size() - 1));
            if (!back || *back != *msg) velmora::fuzz::fail("a message does not survive its own encoding");
        }
    }
    if (seen + buf.pending() != velmora::fuzz::bytes(data + 1, size - 1)) velmora::fuzz::fail("bytes lost in framing");
    return 0;
}
