#pragma once
// Which disc maker a library copy comes from, read from its disc id, the file name and the two
// folders above it, and its category: Sound Choice copies are preferred, Sunfly copies next, and
// old laserdisc-era copies (Pioneer tracks, files named with a bare track number) go last.
//
// Pure functions over the record's text fields: any thread may call them at once.
#include "velmora/library/song_rows.h"

namespace velmora::requests {

// A Sound Choice copy: a disc id such as SC8123 or SCG1234, "SC" or "Sound Choice" in the file
// name or one of the two folders above it, or "sound choice" in the category.
bool is_sound_choice(const library::SongRow& d);
// A Sunfly copy: a disc id such as SF335, "Sunfly" or an SF disc number in the file name or one
// of the two folders above it, or "sunfly" in the category.
bool is_sunfly(const library::SongRow& d);
// An old laserdisc-era copy: "pioneer" in the last three path pieces or the category, or a
// file name that starts with a digit.
bool is_old_numbered(const library::SongRow& d);

}  // namespace velmora::requests
