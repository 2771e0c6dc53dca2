// Fuzz target: what the player sends back over its channel, read as the program reads it: the
// bytes arrive in pieces (the first byte sets the piece size), are cut into lines, parsed as
// JSON (a line that is no JSON is skipped), and the fields of events, replies and log messages
// are read.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/base/errors.h"
#include "velmora/mpvplayer/log_filter.h"
#include "velmora/mpvplayer/protocol.h"

namespace mp = velmora::mpvplayer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = std::size_t(data[0] % 64) + 1;
    mp::LineFramer framer;
    mp::LogFilter log;
    QByteArray seen;
    double now = 0;
    for (std::size_t at = 1; at < size; at += piece) {
        framer.append(velmora::fuzz::bytes(data + at, std::min(piece, size - at)));
        while (std::optional<QByteArray> line = framer.next_line()) {
            if (line->contains('\n')) velmora::fuzz::fail("a line handed out with its line feed inside");
            seen += *line + '\n';
            if (line->trimmed().isEmpty()) continue;
            velmora::json::Json msg;
            try {
                msg = velmora::json::loads(*line);
            } catch (const velmora::ValueError&) {
                continue;
            }
            if (!msg.is_object()) continue;
            for (const char* key : {"event", "name", "reason", "file_error", "error", "data", "request_id"})
                (void)mp::field_text(msg, key);
            if (mp::field_text(msg, "event") == QLatin1String("log-message")) (void)log.take(QStringLiteral("main"), msg, now += 0.5);
        }
    }
    if (seen + framer.buffered() != velmora::fuzz::bytes(data + 1, size - 1)) velmora::fuzz::fail("bytes lost in framing");
    return 0;
}
