#pragma once
// Unpacking queued zipped songs ahead of their turn, so that they start at once. One background
// thread ("zip-warm") works through the paths one at a time; a path already waiting or being
// unpacked is not taken twice. Nothing waits for it and its errors are ignored: when the song
// is played, the player unpacks the zip itself and reports a failure then.

#include <QString>
#include <functional>

namespace velmora::show {

// What unpacks one zip into the extraction cache (the song library installs it). With none
// installed, queued zips are not unpacked ahead.
using ZipUnpacker = std::function<void(const QString& path)>;
void set_zip_unpacker(ZipUnpacker unpack);

// Starts unpacking a zipped song (a path ending in ".zip" in any capitals) in the background
// and returns at once; other paths are ignored.
void _warm_zip(const QString& path);

}  // namespace velmora::show
