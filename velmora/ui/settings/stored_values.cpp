#include "velmora/ui/settings/stored_values.h"

#include "velmora/app/gpu_pref.h"
#include "velmora/library/names.h"
#include "velmora/playback/chain.h"
#include "velmora/ui/settings/settings_logic.h"

#include <algorithm>
#include <cmath>

namespace velmora::ui::dialogs {

int whole_value(int lo, int hi, const json::Json& stored) {
    const double v = number_or(stored, lo);
    return std::isfinite(v) ? int(std::clamp(std::round(v), double(lo), double(hi))) : lo;
}

const Choices& NEW_SINGER_POSITIONS() {
    static const Choices c = {{QStringLiteral("bottom"), QStringLiteral("Bottom of the list")},
                              {QStringLiteral("fair"), QStringLiteral("Fair (waits one full round)")},
                              {QStringLiteral("next"), QStringLiteral("Next (right after current singer)")}};
    return c;
}

const Choices& QR_SIDES() {
    static const Choices c = {{QStringLiteral("right"), QStringLiteral("Right of the singer list")},
                              {QStringLiteral("left"), QStringLiteral("Left of the singer list")}};
    return c;
}

const Choices& VIDEO_FITS() {
    static const Choices c = {{QStringLiteral("fill"), QStringLiteral("Fill the screen (trim the edges)")},
                              {QStringLiteral("fit"), QStringLiteral("Fit (whole picture, plain colour around it)")},
                              {QStringLiteral("stretch"), QStringLiteral("Stretch to the screen")}};
    return c;
}

const QStringList& CATEGORY_SOURCES() {
    static const QStringList l = {QStringLiteral("folder"), QStringLiteral("tag")};
    return l;
}

const QStringList& HWDEC_MODES() {
    static const QStringList l = {QStringLiteral("auto-safe"), QStringLiteral("no"),      QStringLiteral("auto"),
                                  QStringLiteral("nvdec"),     QStringLiteral("d3d11va"), QStringLiteral("dxva2")};
    return l;
}

namespace {

QStringList keys_of(const Choices& choices) {
    QStringList keys;
    for (const auto& [key, text] : choices) keys << key;
    return keys;
}

// A list setting: the stored text when it is one of `keys` (exactly), else the first key.
struct ListSetting {
    SettingsPage page;
    const char* key;
    const char* fallback;
    std::function<QStringList()> keys;
};

}  // namespace

void hold_unbuilt_pages(json::Json& data, const std::function<bool(SettingsPage)>& built) {
    static const WholeSetting wholes[] = {AUTO_PLAY_DELAY, SUNG_THRESHOLD,     LONG_SONG,         MAX_KEY,
                                          QR_SIZE,         BREAK_VIDEO_DIM,    NAME_SCALE,        MARQUEE_SIZE_BREAK,
                                          MARQUEE_SIZE_SONG, MARQUEE_SPEED,    SOUNDBOARD_VOLUME};
    for (const WholeSetting& w : wholes)
        if (!built(w.page)) data[w.key] = whole_value(w.lo, w.hi, value_or(data, w.key, w.fallback));

    static const ListSetting lists[] = {
        {SHOW, "new_singer_position", "bottom", [] { return keys_of(NEW_SINGER_POSITIONS()); }},
        {SHOW, "loudness_mode", "off", [] { return keys_of(playback::LOUDNESS_LABELS); }},
        {LIBRARY, "filename_pattern", "auto", [] { return library::PATTERNS(); }},
        {LIBRARY, "category_source", "folder", [] { return CATEGORY_SOURCES(); }},
        {DISPLAY, "qr_side", "right", [] { return keys_of(QR_SIDES()); }},
        {DISPLAY, "break_video_fit", "fill", [] { return keys_of(VIDEO_FITS()); }},
        {ADVANCED, "hwdec", "auto-safe", [] { return HWDEC_MODES(); }},
        {ADVANCED, "gpu_pref", "auto", [] { return keys_of(app::gpu_pref::LABELS); }},
    };
    for (const ListSetting& l : lists) {
        if (built(l.page)) continue;
        const QStringList keys = l.keys();
        const QString stored = json::to_qstring(value_or(data, l.key, l.fallback));
        data[l.key] = json::from_qstring(keys.contains(stored) ? stored : keys.value(0));
    }

    if (!built(SHOW)) {
        // One decimal from 0 to 10, as its box shows it; not a number gives 4.
        const double fade = number_or(value_or(data, "stop_fade_seconds", 4.0), 4.0);
        const double held = std::isfinite(fade) ? std::clamp(fade, 0.0, 10.0) : 4.0;
        data["stop_fade_seconds"] = std::round(held * 10.0) / 10.0;
    }
}

}  // namespace velmora::ui::dialogs
