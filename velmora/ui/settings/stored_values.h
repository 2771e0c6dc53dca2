#pragma once
// The values the Settings pages' controls can hold, declared once as data: the range of each
// whole-number box and the entries of each list. The pages build their controls from them, and
// Save holds the stored values of a page that was never opened to them the same way, so every
// value Save writes is one its control could show.

#include "velmora/base/json.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace velmora::ui::dialogs {

// The pages in tab order.
enum SettingsPage { LIBRARY, OUTPUTS, SHOW, DISPLAY, COLORS, SOUND, AUDIO, SONGBOOK, ADVANCED };

// A whole number from `lo` to `hi`; `fallback` when the key is not stored.
struct WholeSetting {
    SettingsPage page;
    const char* key;
    int lo;
    int hi;
    int fallback;
};

inline constexpr WholeSetting AUTO_PLAY_DELAY{SHOW, "auto_play_delay", 3, 300, 15};
inline constexpr WholeSetting SUNG_THRESHOLD{SHOW, "sung_threshold_seconds", 0, 600, 30};
inline constexpr WholeSetting LONG_SONG{SHOW, "long_song_seconds", 60, 1200, 300};
inline constexpr WholeSetting MAX_KEY{SHOW, "max_key_steps", 1, 12, 4};
inline constexpr WholeSetting QR_SIZE{DISPLAY, "qr_size", 40, 100, 100};
inline constexpr WholeSetting BREAK_VIDEO_DIM{DISPLAY, "break_video_dim", 0, 90, 35};
inline constexpr WholeSetting NAME_SCALE{DISPLAY, "break_name_scale", 70, 200, 130};
inline constexpr WholeSetting MARQUEE_SIZE_BREAK{DISPLAY, "marquee_size_break", 4, 25, 10};
inline constexpr WholeSetting MARQUEE_SIZE_SONG{DISPLAY, "marquee_size_song", 4, 25, 8};
inline constexpr WholeSetting MARQUEE_SPEED{DISPLAY, "marquee_speed", 1, 10, 2};
inline constexpr WholeSetting SOUNDBOARD_VOLUME{SOUND, "soundboard_volume", 0, 100, 90};

// The number a whole-number box shows for a stored value: rounded and held in range; a value
// that is not a number shows `lo`.
int whole_value(int lo, int hi, const json::Json& stored);

// A list of (stored key, shown text); the first entry stands for anything else.
using Choices = std::vector<std::pair<QString, QString>>;
const Choices& NEW_SINGER_POSITIONS();
const Choices& QR_SIDES();
const Choices& VIDEO_FITS();
// Lists whose text is what is stored.
const QStringList& CATEGORY_SOURCES();
const QStringList& HWDEC_MODES();

// The stored values of the pages `built` says were never built, held as their controls would
// hold them (the clamped numbers and the listed choices); other values stay as they are.
void hold_unbuilt_pages(json::Json& data, const std::function<bool(SettingsPage)>& built);

}  // namespace velmora::ui::dialogs
