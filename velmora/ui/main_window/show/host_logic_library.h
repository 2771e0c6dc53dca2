#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Library panel (host_logic_library.cpp).

#include "velmora/library/columns.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora::ui::host_logic {

// The Type column of a song file's extension: leading dots removed, "cdg" and "zip" shown as
// "mp3+g" (letter case counts), anything else as it is.
QString type_text(const QString& ext);
// The count line beside the search box for a result of `total` songs of which `shown` rows
// arrived: "No exact match - 12 close matches", "45,210 songs found (showing 3,000 - type more
// to narrow)", "1 song found".
QString count_line(qint64 total, qint64 shown, bool fuzzy);
// Whether "+ Didn't have it" shows: something is typed and nothing, or only close matches, was
// found.
bool show_wanted(const QString& typed, qint64 total, bool fuzzy);
// The width of each library column fitted to a viewport `viewport` pixels wide: shares 0.32,
// 0.42, 0.13, 0.0, 0.07, 0.06, each at least 50 pixels; none below 300 pixels.
std::optional<library::PerColumn<int>> fit_widths(int viewport);

}  // namespace velmora::ui::host_logic
