#pragma once
// One zip member read through libzip, with a Deflate64 member inflated by our own decoder and
// checked against its CRC-32: streamed, whole, its head, or its compressed bytes as they lie.
//
// Every function runs on the calling thread (a large member read whole has its CRC-32 taken on
// a helper thread of the call) and keeps its state in the call.

#include <QByteArray>
#include <zip.h>

#include "velmora/zip/deflate64.h"

namespace velmora::zip {

// The largest member read_member holds in memory.
inline constexpr qint64 MEMBER_MEMORY_LIMIT = qint64(256) * 1024 * 1024;

// The compressed bytes of member `index` as they lie in the archive (from just after its local
// header, whose own name and extra lengths are used, as long as the central directory's
// compressed size). Throws Deflate64Error "bad local header" when the local header lies past
// the end of the archive or, for an archive opened with open_archive (archive.h), does not
// start with the local header signature; other archive errors are OSError with libzip's
// message. An archive opened otherwise has no signature test (libzip makes none).
QByteArray raw_member(zip_t* z, zip_uint64_t index);

// Streams the content of member `index` to `sink`. A Deflate64 member is inflated here
// (Deflate64Error "encrypted zip", "bad local header" as for raw_member, a decoder message, or "CRC check failed"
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
