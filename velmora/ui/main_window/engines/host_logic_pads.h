#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Sound pads (host_logic_pads.cpp).

#include "velmora/base/json.h"

#include <QList>
#include <QString>

namespace velmora::ui::host_logic {

// Sound pads (host_logic_pads.cpp)

// The key text of pad `n` (0 to 8) of a bank: "F1".."F9" for "soundboard", "Shift+F1".."Shift+F9"
// for "memes".
QString pad_key_text(const QString& bank, int n);
// The characters of a file name shown on a button of the bank without a label: 14 on the
// soundboard, 12 on the memes.
int pad_label_width(const QString& bank);
// A pad button's text: the key, two blanks, the markers (video "🎬 ", muted "🔇 ", loop "🔁 "),
// the label (else the file name cut to `width`, else "(empty)") and " +♪" with an added sound.
QString pad_text(const QString& prefix, const json::Json& e, int width);
// A pad button's tooltip: the file (else "Nothing assigned"), its volume, the added sound, the
// loop line and the right-click hint, one per line.
QString pad_tooltip(const json::Json& e);
// Whether the entry's `loop` is set (a true value: true, a non-zero number, a non-empty text).
bool pad_loops(const json::Json& e);
// A pad's own volume as stored: 100 when missing, else the value held to 0..100.
int pad_own_volume(const json::Json& e);
// What a pad plays at: the master soundboard volume (the setting `soundboard_volume`) times the
// pad's own, rounded half to even, 0 to 100.
int pad_volume(int soundboard_volume, const json::Json& e);
// The label a newly assigned file gets: its name without the last extension (a leading dot
// starts none), cut to 16 characters.
QString pad_assigned_label(const QString& path);
// A label typed in the rename box: outer white space removed, cut to 20 characters.
QString pad_renamed_label(const QString& typed);
// The flash of a fired pad's button: "background:<accent>; color:<accent_text>;" from the theme.
QString pad_flash_css(const json::Json& theme);

// One item of a pad's right-click menu, in menu order. `volume_menu` items stand in the volume
// submenu; a Set item writes `changes` (field name to value) into the pad's entry.
enum class PadAction { Assign, PickSound, Set, Rename, Clear };
struct PadMenuItem {
    QString text;
    PadAction action = PadAction::Assign;
    json::Json changes = json::Json::object();
    bool checkable = false;
    bool checked = false;
    bool separator_before = false;
    bool volume_menu = false;
    QString tooltip;
};
struct PadMenu {
    // "Volume (75%)" or "Volume (muted)"; empty when the pad has no file (no submenu).
    QString volume_title;
    QList<PadMenuItem> items;
};
PadMenu pad_menu_items(const json::Json& e);

}  // namespace velmora::ui::host_logic
