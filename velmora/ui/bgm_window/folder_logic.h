#pragma once
// The folder side's rules that need no widget: which stored pins count, a pin's normal form and
// the same-folder test, what a pin row shows, how tall the pin list is, and when leading the
// tree to a folder is done.

#include "velmora/base/json.h"

#include <QString>
#include <QStringList>

namespace velmora::ui::bgm_window {

// The stored pins as a list: anything but a list gives none, entries that are not text are
// skipped; order and duplicates stay as stored.
QStringList stored_pins(const json::Json& value);

// A folder path in the form pins are stored in: separators collapsed, "." and ".." resolved, no
// trailing separator but a root's, the platform's own separators.
QString pin_form(const QString& path);

// Two paths name the same folder: equal after the platform's case folding of paths (Windows:
// lower case with backslashes; elsewhere exact).
bool same_folder(const QString& a, const QString& b);

// The name a pin shows: the last component of the path without trailing separators; the whole
// path when that is empty (a root).
QString pin_name(const QString& path);

// The texts of one pin row.
struct PinRow {
    QString text;
    QString tooltip;
    bool missing = false;  // shown in the muted colour

    friend bool operator==(const PinRow&, const PinRow&) = default;
};
PinRow pin_row(const QString& path, bool exists);

// The placeholder row of an empty pin list.
inline constexpr const char* PIN_PLACEHOLDER = "Right-click a folder below → Pin";

// The pin list's fixed height for `pins` rows (0: the placeholder alone) whose first row asks
// for `row_hint` pixels: at most eight rows show, each at least 18 px, plus 6 px.
int pins_height(qsizetype pins, int row_hint);

// The form in which the tree's folder and the folder it is led to are compared: backslashes as
// slashes, no trailing slashes, lower case.
QString reveal_key(const QString& path);

}  // namespace velmora::ui::bgm_window
