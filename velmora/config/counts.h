#pragma once
// The fixed numbers of things the settings hold a list of: the audience screens ("outputs",
// Vid 1 to Vid 3; the first one plays the sound) and the pads of each bank ("soundboard" and
// "memes", F1 to F9). Every list, loop and table of them is sized by these.

namespace velmora::config {

inline constexpr int OUTPUT_COUNT = 3;
inline constexpr int PAD_COUNT = 9;

}  // namespace velmora::config
