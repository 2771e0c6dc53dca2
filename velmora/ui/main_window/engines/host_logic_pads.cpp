// Texts and decisions of the sound pads: button texts and tooltips, the volume a pad plays at,
// the right-click menu's items and the labels a pad is given.

#include "velmora/ui/main_window/engines/host_logic_pads.h"
#include "velmora/config/option_rows.h"
#include "velmora/config/theme.h"

#include "velmora/base/text.h"
#include "velmora/config/settings.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QList>

namespace velmora::ui::host_logic {

namespace {


// The first `n` characters of `s`, counted by code points so that no character is split.
QString first_chars(const QString& s, int n) {
    // A sign outside the basic plane takes two QString units but one entry here, so the cut below
    // cannot leave half a surrogate pair.
    const QList<uint> cps = s.toUcs4();
    if (cps.size() <= n) return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), n);
}


// `changes` stays an empty object for items that open a dialog or clear the pad; only Set items
// pass one.
PadMenuItem menu_item(const QString& text, PadAction action, json::Json changes = json::Json::object()) {
    PadMenuItem item;
    item.text = text;
    item.action = action;
    item.changes = std::move(changes);
    return item;
}

}  // namespace

bool pad_loops(const json::Json& e) { return config::read_in(e, config::pad_option::Loop); }

QString pad_key_text(const QString& bank, int n) {
    // Pads count from 0 and keys from 1, so pad 0 of "memes" is Shift+F1; a bank with any other
    // name gets the plain F keys.
    return (bank == QLatin1String("memes") ? QStringLiteral("Shift+F") : QStringLiteral("F")) + QString::number(n + 1);
}

int pad_label_width(const QString& bank) { return bank == QLatin1String("memes") ? 12 : 14; }

int pad_own_volume(const json::Json& e) {
    // An entry that is no object and one without the key both give the fallback; a stored value is
    // held to this setting's range.
    const config::WholeSetting<int>& own = config::pad_option::Volume;
    if (!e.is_object()) return own.fallback;
    auto it = e.find(own.key);
    return it == e.end() ? own.fallback : config::clamp_volume(*it, own);
}

QString pad_text(const QString& prefix, const json::Json& e, int width) {
    const QString path = config::read_in(e, config::pad_option::Path);
    const QString label = config::read_in(e, config::pad_option::Label);
    QString name;
    // A label wins over the file name and is not cut to `width`; its length is limited earlier, by
    // pad_assigned_label or pad_renamed_label.
    if (!label.isEmpty())
        name = label;
    else if (!path.isEmpty())
        name = first_chars(dialogs::file_part(path), width);
    else
        name = QStringLiteral("(empty)");
    QString marks;
    // The marks describe the file, so an empty pad shows none, and a stored loop shows only when
    // the file is a video.
    if (!path.isEmpty()) {
        const bool video = _is_video(path);
        if (video) marks += QStringLiteral("🎬 ");
        if (pad_own_volume(e) == 0) marks += QStringLiteral("🔇 ");
        if (video && pad_loops(e)) marks += QStringLiteral("🔁 ");
    }
    // Depends on the added sound's own field, so it appears even when the pad has no file.
    const QString added = config::read_in(e, config::pad_option::Sound).isEmpty() ? QString() : QStringLiteral(" +♪");
    return prefix + QStringLiteral("  ") + marks + name + added;
}

QString pad_tooltip(const json::Json& e) {
    const QString path = config::read_in(e, config::pad_option::Path);
    const QString sound = config::read_in(e, config::pad_option::Sound);
    QString tip = path.isEmpty() ? QStringLiteral("Nothing assigned") : path;
    if (!path.isEmpty()) tip += QStringLiteral("\nVolume: ") + QString::number(pad_own_volume(e)) + QStringLiteral("%");
    if (!sound.isEmpty()) tip += QStringLiteral("\nPlus sound: ") + sound;
    if (pad_loops(e) && !path.isEmpty() && _is_video(path))
        tip += QStringLiteral("\nLoops until stopped (Esc, or press the pad again)");
    tip += QStringLiteral("\nRight-click for options (assign, add a sound, volume, loop)");
    return tip;
}

int pad_volume(int soundboard_volume, const json::Json& e) {
    const int master = soundboard_volume;
    const int own = pad_own_volume(e);
    // Dividing by 100.0 keeps the fraction for the rounding: master 80 and own 75 give 60, while
    // 50 and 25 give 12.5, which rounds to the even 12.
    return config::clamp_volume(text::round_half_even(master * own / 100.0), config::pad_option::Volume);
}

QString pad_assigned_label(const QString& path) {
    // The extension goes before the cut, so it uses up none of the 16 characters.
    return first_chars(text::file_stem(dialogs::file_part(path)), 16);
}

// Stripping first keeps leading blanks from using up the 20 characters. A name of blanks alone
// becomes empty, and pad_text then shows the file name again.
QString pad_renamed_label(const QString& typed) { return first_chars(text::strip(typed), 20); }

QString pad_flash_css(const json::Json& theme) {
    return QStringLiteral("background:") + config::theme_colour(theme, "accent") + QStringLiteral("; color:") +
           theme_colour(theme, "accent_text", "#15171c") + QStringLiteral(";");
}

// Only describes the menu and leaves the entry untouched. Ticks and values to write are worked out
// from the entry as it is now, so the menu must be built again after a change.
PadMenu pad_menu_items(const json::Json& e) {
    PadMenu menu;
    const QString path = config::read_in(e, config::pad_option::Path);
    menu.items.append(menu_item(QStringLiteral("Assign sound or video clip..."), PadAction::Assign));
    // An empty pad offers nothing but assigning, and its empty volume_title tells the caller to
    // make no submenu.
    if (path.isEmpty()) return menu;
    const bool video = _is_video(path);
    const bool has_sound = !config::read_in(e, config::pad_option::Sound).isEmpty();
    const int vol = pad_own_volume(e);
    if (video) {
        menu.items.append(menu_item(has_sound ? QStringLiteral("Change the added sound...")
                                              : QStringLiteral("Add a sound to play with this clip..."),
                                    PadAction::PickSound));
        // Removing is an ordinary Set that writes the field's fallback instead of erasing the key.
        if (has_sound)
            menu.items.append(
                menu_item(QStringLiteral("Remove the added sound"), PadAction::Set, json::Json{{config::pad_option::Sound.key, config::pad_option::Sound.fallback}}));
    }
    menu.volume_title = QStringLiteral("Volume (") +
                        (vol == 0 ? QStringLiteral("muted") : QString::number(vol) + QStringLiteral("%")) +
                        QStringLiteral(")");
    // A tick needs an exact match, so a stored volume of 60 leaves all four levels unticked.
    for (const int level : {100, 75, 50, 25}) {
        PadMenuItem item =
            menu_item(QString::number(level) + QStringLiteral("%"), PadAction::Set, json::Json{{config::pad_option::Volume.key, level}});
        item.checkable = true;
        item.checked = level == vol;
        item.volume_menu = true;
        menu.items.append(item);
    }
    // One item works both ways: at 75 it writes the range's low end, at 0 its high end. The volume
    // from before muting is not kept, so unmuting does not return to 75.
    PadMenuItem mute = menu_item(video ? QStringLiteral("Mute the clip's own sound") : QStringLiteral("Mute"),
                                 PadAction::Set, json::Json{{config::pad_option::Volume.key, vol == 0 ? config::pad_option::Volume.hi : config::pad_option::Volume.lo}});
    mute.checkable = true;
    mute.checked = vol == 0;
    mute.separator_before = true;
    mute.volume_menu = true;
    menu.items.append(mute);
    if (video) {
        const bool loop = pad_loops(e);
        // Carries the opposite of the present state, so choosing a ticked item writes false.
        PadMenuItem item = menu_item(QStringLiteral("🔁 Loop until stopped"), PadAction::Set, json::Json{{config::pad_option::Loop.key, !loop}});
        item.checkable = true;
        item.checked = loop;
        item.tooltip = QStringLiteral(
            "For a 'starting soon' screen: plays over and over until you press Esc or the pad again");
        menu.items.append(item);
    }
    menu.items.append(menu_item(QStringLiteral("Rename..."), PadAction::Rename));
    PadMenuItem clear = menu_item(QStringLiteral("Clear this pad"), PadAction::Clear);
    clear.separator_before = true;
    menu.items.append(clear);
    return menu;
}

}  // namespace velmora::ui::host_logic
