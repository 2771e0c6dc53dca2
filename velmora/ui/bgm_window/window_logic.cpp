/*
 * Turns plain playback values into the strings, looks and numbers that the window shows. The
 * functions keep no state and touch no widget, so they can be called in any order, and equal
 * inputs give equal results.
 */
#include "velmora/ui/bgm_window/window_logic.h"

#include "velmora/base/text.h"
#include "velmora/ui/bgm_window/palette.h"

#include <algorithm>
#include <cmath>

namespace velmora::ui::bgm_window {

QString row_name(const QString& path, bool video) {
    const QString stem = text::file_stem(path);
    return video ? QStringLiteral("🎬 ") + stem : stem;
}

// The order of the tests is the priority: a row that is both bad and playing comes out gray and
// not bold.
RowLook row_look(const QString& name, bool bad, bool playing, bool next) {
    if (bad) return {name + QStringLiteral("   (couldn't play)"), false, RowTint::Gray};
    if (playing) return {QStringLiteral("▶  ") + name, true, RowTint::Gold};
    if (next) return {QStringLiteral("⏭  ") + name, false, RowTint::Blue};
    return {name, false, RowTint::None};
}

QString playlist_caption(qsizetype n, bool scanning) {
    if (scanning) return QStringLiteral("READING FOLDER...");
    return QStringLiteral("PLAYLIST · %1 SONG%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("S"));
}

QString now_line(const QString& title, const QString& artist) {
    return artist.isEmpty() ? title : title + QStringLiteral("  –  ") + artist;
}

QString next_line(const QString& title, const QString& artist) {
    return QStringLiteral("Next: ") + (artist.isEmpty() ? title : title + QStringLiteral(" – ") + artist);
}

// At position 65 of 200 seconds the text is "1:05  -2:15".
QString now_time_text(double pos, double duration) {
    if (duration == 0.0) return {};
    return _mmss(pos) + QStringLiteral("  -") + _mmss(duration - pos);
}

int meter_value(double level, double volume) {
    // The volume is cut to a whole number and raised to at least 1, so the division cannot be by
    // zero. Level 50 at volume 80.9 gives 100 * 50 / 80 = 62.5, returned as 62.
    const double vol = std::max(1.0, std::trunc(volume));
    const double v = 100.0 * level / vol;
    // Converting NaN, infinity or a value outside int's range is undefined behaviour, hence this
    // test and the clamp before the cast.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9)));
}

bool music_on(double audible_target, double level) { return audible_target > 0.0 || level > 0.0; }

}  // namespace velmora::ui::bgm_window
