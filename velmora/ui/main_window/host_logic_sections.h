#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Menu bar and section tabs (host_logic_sections.cpp).

#include "velmora/base/json.h"

#include <QString>

#include <utility>

namespace velmora::ui::host_logic {

// The section tabs' style sheet in the colours of `theme` (accent, muted_text and text, each
// falling back to the house colour), with `glow` (the music tab's pulse rule) last.
QString section_tabs_css(const json::Json& theme, const QString& glow);

// The rotation's width while the music tab has the room: its width held between 300 and 380.
int bgm_room_rotation_width(int width);
// The rotation's and the queue's heights when the queue is split under a rotation `height` tall
// (at least 200 in all; the odd pixel goes to the queue).
std::pair<int, int> bgm_room_split(int height);

}  // namespace velmora::ui::host_logic
