/*
 * Keeps the tables that say which settings page owns which number or list setting, and uses them
 * to bring stored values within what the controls offer. Both tables are built on first use and
 * stay constant afterwards. The private list table is the single source for the page list, the
 * entry lookup and the clean-up of unopened pages, so a list setting added there reaches all
 * three. Order within a list matters, because its first key replaces a stored text that isn't in
 * the list.
 */
#include "velmora/ui/settings/stored_values.h"

#include "velmora/app/gpu_pref.h"
#include "velmora/library/names.h"
#include "velmora/playback/chain.h"
#include "velmora/ui/settings/settings_logic.h"

#include "velmora/config/settings.h"

#include <cstring>

namespace velmora::ui::dialogs {

const std::vector<PageNumber>& PAGE_NUMBERS() {
    using namespace config;
    // Rows point at the config objects instead of copying them, so ranges and defaults are still
    // defined in one place.
    static const std::vector<PageNumber> rows = {
        {SHOW, &AUTO_PLAY_DELAY},         {SHOW, &SUNG_THRESHOLD_SECONDS}, {SHOW, &STOP_FADE_SECONDS},
        {SHOW, &LONG_SONG_SECONDS},       {SHOW, &MAX_KEY_STEPS},          {DISPLAY, &QR_SIZE},
        {DISPLAY, &BREAK_VIDEO_DIM},      {DISPLAY, &BREAK_NAME_SCALE},    {DISPLAY, &MARQUEE_SIZE_BREAK},
        {DISPLAY, &MARQUEE_SIZE_SONG},    {DISPLAY, &MARQUEE_SPEED},       {COLORS, &FONT_SIZE},
        {SOUND, &SOUNDBOARD_VOLUME},
    };
    return rows;
}

const Choices& NEW_SINGER_POSITIONS() {
    // "bottom" has to stay first: hold_unbuilt_pages() falls back to the first key, so reordering
    // these rows for display would change what an unknown value turns into.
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

// The first entry, "auto-safe", is likewise the fallback for an unlisted text.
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

// A list setting: the stored text when it is one of `keys` (exactly), else the first key, which
// is the setting's default (a test checks it); its default when nothing is stored.
struct ListSetting {
    // The page decides whether hold_unbuilt_pages() treats the setting or leaves it to a page that
    // was built.
    SettingsPage page;
    const char* key;
    // A function rather than a ready list, so the keys are fetched when asked for and tables owned
    // by other modules aren't read while this one is being built.
    std::function<QStringList()> keys;
};

const std::vector<ListSetting>& list_settings() {
    static const std::vector<ListSetting> lists = {
        {SHOW, "new_singer_position", [] { return keys_of(NEW_SINGER_POSITIONS()); }},
        {SHOW, "loudness_mode", [] { return keys_of(playback::LOUDNESS_LABELS); }},
        {LIBRARY, "filename_pattern", [] { return library::PATTERNS(); }},
        {LIBRARY, "category_source", [] { return CATEGORY_SOURCES(); }},
        {DISPLAY, "qr_side", [] { return keys_of(QR_SIDES()); }},
        {DISPLAY, "break_video_fit", [] { return keys_of(VIDEO_FITS()); }},
        {ADVANCED, "hwdec", [] { return HWDEC_MODES(); }},
        {ADVANCED, "gpu_pref", [] { return keys_of(app::gpu_pref::LABELS); }},
    };
    return lists;
}

}  // namespace

const std::vector<std::pair<SettingsPage, const char*>>& PAGE_LISTS() {
    // Derived once from list_settings() in the same order, leaving out the key functions.
    static const std::vector<std::pair<SettingsPage, const char*>> rows = [] {
        std::vector<std::pair<SettingsPage, const char*>> out;
        for (const ListSetting& l : list_settings()) out.emplace_back(l.page, l.key);
        return out;
    }();
    return rows;
}

// Compares the characters, not the pointers, so a key from any source matches. "qr_side" gives
// "right" and "left"; an unknown key gives an empty list.
QStringList list_entries(const char* key) {
    for (const ListSetting& l : list_settings())
        if (std::strcmp(l.key, key) == 0) return l.keys();
    return {};
}

// Changes `data` in place. Every listed setting of an unbuilt page is written, even when its key
// was absent, while settings of built pages and keys outside the two tables are untouched.
void hold_unbuilt_pages(json::Json& data, const std::function<bool(SettingsPage)>& built) {
    for (const PageNumber& n : PAGE_NUMBERS()) {
        if (built(n.page)) continue;
        const config::NumberSetting& s = *n.setting;
        const double v = config::number_setting(stored_value(data, s.key), s);
        // A setting without decimals is stored as a JSON integer, so 5.0 is written as 5. The cast
        // drops a fraction rather than rounding it.
        data[s.key] = s.decimals == 0 ? json::Json(static_cast<long long>(v)) : json::Json(v);
    }
    for (const ListSetting& l : list_settings()) {
        if (built(l.page)) continue;
        const QStringList keys = l.keys();
        const QString stored = json::to_qstring(stored_value(data, l.key));
        // The match is exact, case included: for "qr_side", "left" is kept but "Left" becomes
        // "right". value(0) yields an empty string instead of failing if a list has no keys.
        data[l.key] = json::from_qstring(keys.contains(stored) ? stored : keys.value(0));
    }
}

}  // namespace velmora::ui::dialogs
