#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Construction: settings read at start-up (host_logic_construction.cpp).

#include "velmora/base/json.h"

namespace velmora::ui::host_logic {

// The karaoke player's audio buffer in seconds from the setting: empty, zero or missing gives
// 0.5; a number is held between 0.1 and 2.0; anything that is no number gives 0.5.
double audio_buffer_seconds(const json::Json& v);
// The lyric sync offset in whole milliseconds from the setting; anything that is no whole
// number (text, fractions, null, out of range) counts as 0.
int sync_offset_ms(const json::Json& v);
// The one-time loudness carry-forward: with the flag missing or false, the flag becomes true
// and a "tame" mode becomes "off". Answers whether anything was changed (and so must be saved).
bool carry_loudness_forward(json::Json& flag, json::Json& mode);

}  // namespace velmora::ui::host_logic
