#pragma once
// Deflate64 (zip compression method 9): our own decoder, and the reading of one zip member
// through libzip with Deflate64 members inflated here and checked against their CRC-32.
//
// Every function runs on the calling thread and keeps its state in the call; the only shared
// state is the fixed code tables, built once on first use.

#include <QByteArray>
#include <zip.h>

#include <functional>
#include <optional>

#include "velmora/base/errors.h"

namespace velmora::zip {

// The zip compression method number of Deflate64.
inline constexpr int DEFLATE64 = 9;

// The one error kind of this module: a damaged stream or member (a kind of ValueError).
class Deflate64Error : public ValueError {
public:
    using ValueError::ValueError;
    const char* type_name() const override { return "Deflate64Error"; }
};

// Where compressed bytes come from: fills up to `size` bytes at `data` and returns how many
// (0 at the end). May throw.
using Source = std::function<qint64(char* data, qint64 size)>;
// Where content goes, in order, a piece at a time; returns false when it wants no more.
using Sink = std::function<bool(const char* data, qint64 size)>;

// The largest member read_member holds in memory.
inline constexpr qint64 MEMBER_MEMORY_LIMIT = qint64(256) * 1024 * 1024;

// Decodes a raw Deflate64 stream (no container header or trailer).
// expected_size: the size the stream must decode to ("size mismatch (%d vs %d)" otherwise);
// decoding stops within a longest match past it.
// limit: decoding may stop once at least `limit` bytes are out; then exactly the first `limit`
// bytes are returned. The limit is looked at the end of each compressed block, so a stream of
// stored blocks only is returned whole.
// Throws Deflate64Error with a short message; partial output is discarded.
QByteArray inflate64(const QByteArray& data, std::optional<qint64> expected_size = {},
                     std::optional<qint64> limit = {});

// The same, streaming: the compressed bytes come from `source`, and the content goes to
// `sink` in pieces of at most about a megabyte, decoded through the 64 KiB window (memory use
// stays near 1.5 MB whatever the size). Content before a failure has already reached the sink.
// False when the sink or the limit stopped it before the end of the stream.
bool inflate64(const Source& source, const Sink& sink, std::optional<qint64> expected_size = {},
               std::optional<qint64> limit = {});

// The compressed bytes of member `index` as they lie in the archive (from just after its local
// header, whose own name and extra lengths are used, as long as the central directory's
// compressed size). Throws Deflate64Error "bad local header" when the local header lies past
// the end of the archive; other archive errors are OSError with libzip's message. libzip does
// not test the local header's signature: a damaged header shows as a decoder error or a
// failed CRC check in read_member.
QByteArray raw_member(zip_t* z, zip_uint64_t index);

// Streams the content of member `index` to `sink`. A Deflate64 member is inflated here
// (Deflate64Error "encrypted zip", "bad local header", a decoder message, or "CRC check failed"
// once read to its end); every other member is read by libzip, which checks its CRC-32 and
// whose failures come as OSError with libzip's message. Every member stops at its declared
// size: content running past it (or ending short) fails with Deflate64Error
// "size mismatch (%d vs %d)". False when the sink stopped it (nothing is checked then).
bool stream_member(zip_t* z, zip_uint64_t index, const Sink& sink);

// The whole content of member `index`, as stream_member reads it. A member declaring more than
// `max_size` bytes is refused with Deflate64Error "member too large to read into memory".
QByteArray read_member(zip_t* z, zip_uint64_t index, qint64 max_size = MEMBER_MEMORY_LIMIT);

// The first `length` bytes of member `index` (all of it when shorter), reading on no further
// than the piece that holds them.
QByteArray read_head(zip_t* z, zip_uint64_t index, qint64 length);

}  // namespace velmora::zip
