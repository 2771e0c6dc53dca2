#pragma once
// Deflate64 (zip compression method 9): our own decoder, and the reading of one zip member
// through libzip with Deflate64 members inflated here and checked against their CRC-32.
//
// Every function runs on the calling thread and keeps its state in the call; the only shared
// state is the fixed code tables, built once on first use.

#include <QByteArray>
#include <zip.h>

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

// Decodes a raw Deflate64 stream (no container header or trailer).
// expected_size: the size the stream must decode to ("size mismatch (%d vs %d)" otherwise).
// limit: decoding may stop once at least `limit` bytes are out; then exactly the first `limit`
// bytes are returned. The limit is looked at the end of each compressed block, so a stream of
// stored blocks only is returned whole.
// Throws Deflate64Error with a short message; partial output is discarded.
QByteArray inflate64(const QByteArray& data, std::optional<qint64> expected_size = {},
                     std::optional<qint64> limit = {});

// The compressed bytes of member `index` as they lie in the archive (from just after its local
// header, whose own name and extra lengths are used, as long as the central directory's
// compressed size). Throws Deflate64Error "bad local header" when the local header lies past
// the end of the archive; other archive errors are OSError with libzip's message. libzip does
// not test the local header's signature: a damaged header shows as a decoder error or a
// failed CRC check in read_member.
QByteArray raw_member(zip_t* z, zip_uint64_t index);

// The whole content of member `index`. A Deflate64 member is inflated here and checked against
// its CRC-32 (Deflate64Error "encrypted zip", "bad local header", a decoder message, or
// "CRC check failed"); every other member is read by libzip, whose failures come as OSError
// with libzip's message.
QByteArray read_member(zip_t* z, zip_uint64_t index);

}  // namespace velmora::zip
