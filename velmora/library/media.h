#pragma once
// What the player opens for a song file: a zipped song is unpacked into the cache, a CD+G file
// is paired with its audio partner, anything else plays as it is.
//
// Safe on any thread (a zip may be unpacked on the calling thread).

#include "velmora/library/zips.h"

#include <QString>

namespace velmora::library {

// The pair (file the player opens, separate audio file or none) for the song at path. Throws
// when the song cannot be played: UserError with a sentence for the host, or the file
// system's OSError.
MediaPair prepare_media(const QString& path);

}  // namespace velmora::library
