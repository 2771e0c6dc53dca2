#pragma once
// Deflate64 (zip compression method 9): our own decoder of a raw stream, whole or streamed.
// members.h reads zip members with it.
//
// Every function runs on the calling thread and keeps its state in the call; the only shared
// state is the fixed code tables, built once on first use.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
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

namespace detail {

// Room past the expected size that inflate64_into needs: decoding stops a longest match past it.
inline constexpr std::size_t DIRECT_SLACK = 2 * 65538 + 64;

// Throws Deflate64Error "size mismatch (got vs expected)".
[[noreturn]] void size_mismatch(qint64 got, qint64 expected);

// inflate64 from `source` decoded straight into `direct` (room for `expected_size` bytes and
// DIRECT_SLACK more): the sink sees the pieces where they lie there.
bool inflate64_into(const Source& source, const Sink& sink, qint64 expected_size, std::uint8_t* direct);

}  // namespace detail

}  // namespace velmora::zip
