#pragma once
// The values the Settings pages' controls can hold: the page of each number setting (its default
// and range are config::NUMBER_SETTINGS', read through config::number_setting as the show reads
// it) and the entries of each list (its default is DEFAULT_SETTINGS'). The pages build their
// controls from them, and Save holds the stored values of a page that was never opened to them
// the same way, so every value Save writes is one its control could show, and the one the show
// already used.

#include "velmora/base/json.h"
#include "velmora/config/defaults.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace velmora::ui::dialogs {

// The pages in tab order.
enum SettingsPage { LIBRARY, OUTPUTS, SHOW, DISPLAY, COLORS, SOUND, AUDIO, SONGBOOK, ADVANCED };

// The page whose box shows a number setting.
struct PageNumber {
    SettingsPage page;
    const config::NumberSetting* setting;
};
// One row for each of config::NUMBER_SETTINGS (a test checks it).
const std::vector<PageNumber>& PAGE_NUMBERS();

// A list of (stored key, shown text); the first entry stands for anything else.
using Choices = std::vector<std::pair<QString, QString>>;
const Choices& NEW_SINGER_POSITIONS();
const Choices& QR_SIDES();
const Choices& VIDEO_FITS();
// Lists whose text is what is stored.
const QStringList& CATEGORY_SOURCES();
const QStringList& HWDEC_MODES();

// The list settings' pages, and a list's stored keys ("" for a key that is no list setting).
const std::vector<std::pair<SettingsPage, const char*>>& PAGE_LISTS();
QStringList list_entries(const char* key);

// The stored values of the pages `built` says were never built, held as their controls would
// hold them (the clamped numbers and the listed choices); other values stay as they are.
void hold_unbuilt_pages(json::Json& data, const std::function<bool(SettingsPage)>& built);

}  // namespace velmora::ui::dialogs
