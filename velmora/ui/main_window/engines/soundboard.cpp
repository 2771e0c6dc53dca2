// Sound pads and clips: the soundboard block, the eighteen pad buttons' texts, their entries in
// the settings, the right-click menu that edits them, and firing them: sounds on the effects
// player, video clips over every audience screen.

#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/config/counts.h"
#include "velmora/config/option_rows.h"

#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/engines/host_logic_pads.h"
#include "velmora/ui/main_window/engines/pad_button.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <utility>

namespace velmora::ui {

namespace {

// The banks, named by their settings' keys.
const QString SOUNDBOARD = QString::fromLatin1(config::setting::Soundboard.key);
const QString MEMES = QString::fromLatin1(config::setting::Memes.key);

// Any name other than MEMES selects the soundboard's setting, so callers must pass one of the two
// bank constants.
const config::ValueSetting& bank_setting(const QString& bank) {
    return bank == MEMES ? config::setting::Memes : config::setting::Soundboard;
}

// How long a started sound counts as playing when its end is never reported.
constexpr double SFX_MAX_S = 30.0;
// A clip never starts sooner than this after all effects were stopped.
constexpr double CLIP_GUARD_S = 0.25;
constexpr int FLASH_MS = 250;

// Checked each time a pad fires, since a stored path can go stale. A folder fails the test as well
// as a missing file; a link to a file passes.
bool is_pad_file(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

Soundboard::Soundboard(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

// The buttons are made without a parent: setLayout at the end makes them children of the block,
// which is returned without a parent itself, so the caller must place or delete it. The lists
// filled here are indexed by pad number and are what the labels, the menus and the firing use to
// find a button.
QWidget* Soundboard::build_block() {
    _pad_buttons.clear();
    _meme_buttons.clear();
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (int n = 0; n < config::PAD_COUNT; ++n) {
        auto* pad = new PadButton;
        // PadButton compares itself with the siblings of the same object name when it decides on
        // two lines. The pad row, with the stop button that shares its name, therefore switches
        // together, and the meme row decides on its own.
        pad->setObjectName(QStringLiteral("pad"));
        // Without this policy a right click would not emit customContextMenuRequested, and the
        // menu connected below would never open.
        pad->setContextMenuPolicy(Qt::CustomContextMenu);
        _host.ctx.connect(pad, &QPushButton::clicked, this, "play_pad", [this, n] { play_pad(n); });
        _host.ctx.connect(pad, &QPushButton::customContextMenuRequested, this, "pad_menu",
                          [this, n](const QPoint&) { pad_menu(SOUNDBOARD, n); });
        grid->addWidget(pad, 0, n);
        _pad_buttons.append(pad);

        auto* meme = new PadButton;
        meme->setObjectName(QStringLiteral("meme"));
        meme->setContextMenuPolicy(Qt::CustomContextMenu);
        _host.ctx.connect(meme, &QPushButton::clicked, this, "play_meme", [this, n] { play_meme(n); });
        _host.ctx.connect(meme, &QPushButton::customContextMenuRequested, this, "pad_menu",
                          [this, n](const QPoint&) { pad_menu(MEMES, n); });
        grid->addWidget(meme, 1, n);
        _meme_buttons.append(meme);
    }
    _btn_fx_stop = new QPushButton(QStringLiteral("■ Stop\n(Esc)"));
    _btn_fx_stop->setObjectName(QStringLiteral("pad"));
    _btn_fx_stop->setToolTip(QStringLiteral("Stop any sound effect or video clip that is playing (Esc)"));
    _host.ctx.connect(_btn_fx_stop, &QPushButton::clicked, this, "stop_all_effects", [this] { stop_all_effects(); });
    _btn_fx_stop->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    _btn_fx_stop->setFixedWidth(64);
    // The stop button takes the column just after the last pad and spans both rows.
    grid->addWidget(_btn_fx_stop, 0, config::PAD_COUNT, 2, 1);
    for (QPushButton* b : _pad_buttons + _meme_buttons) {
        // Ignored leaves the label out of the width calculation, so a long name cannot widen its
        // column; the pad fits its text to the width it gets instead. The minimum of 70 is then
        // the only thing that keeps a pad from shrinking away.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(70);
    }
    for (int c = 0; c < config::PAD_COUNT; ++c) {
        // Only the pad columns stretch, so they share spare width equally and the stop button
        // keeps its 64 px. With nine pads the block needs at least 9 x 70 + 64 + 9 gaps of 4 = 730
        // px, plus the layout's margins.
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 70);
    }
    auto* block = new QWidget;
    block->setLayout(grid);
    return block;
}

QString Soundboard::_pad_text(const QString& prefix, const json::Json& e, int width) {
    return host_logic::pad_text(prefix, e, width);
}

// Reads the settings afresh and rewrites both rows, so it must run after a change is stored.
// Before build_block the button lists are empty and it does nothing.
void Soundboard::update_pad_labels() {
    for (const QString& bank : {SOUNDBOARD, MEMES}) {
        const json::Json list = _host.ctx.settings.get(bank_setting(bank));
        const QList<QPushButton*>& buttons = bank == SOUNDBOARD ? _pad_buttons : _meme_buttons;
        for (int n = 0; n < buttons.size(); ++n) {
            // The stored list may be shorter than the row: with 4 entries, pads 4 to 8 get an
            // empty object and are still relabelled, so no old text stays on them.
            const json::Json e = list.is_array() && size_t(n) < list.size() ? list[size_t(n)] : json::Json::object();
            buttons[n]->setText(_pad_text(host_logic::pad_key_text(bank, n), e, host_logic::pad_label_width(bank)));
            buttons[n]->setToolTip(plain_tooltip(host_logic::pad_tooltip(e)));
        }
    }
}

// A missing entry, or one that is not an object, comes back as a blank pad, so callers can read
// and set fields by key without checking the type first.
json::Json Soundboard::pad_entry(const QString& bank, int n) {
    const json::Json list = _host.ctx.settings.get(bank_setting(bank));
    if (list.is_array() && size_t(n) < list.size() && list[size_t(n)].is_object()) return list[size_t(n)];
    return config::blank_pad();
}

void Soundboard::save_pad(const QString& bank, int n, const json::Json& entry) {
    json::Json list = _host.ctx.settings.get(bank_setting(bank));
    // A stored value that is not a list is replaced by a new one. The list then grows with blank
    // pads up to the index: saving pad 5 into a list of 3 adds blanks at 3, 4 and 5, and the last
    // is overwritten by the entry.
    if (!list.is_array()) list = json::Json::array();
    while (list.size() <= size_t(n)) list.push_back(config::blank_pad());
    list[size_t(n)] = entry;
    _host.ctx.settings.set(bank_setting(bank), std::move(list));
    _host.ctx.settings.save_async();
    // The labels are read back from the settings, so this has to follow the set above.
    update_pad_labels();
}

// Turns the item list from host_logic into actions, each with a closure chosen by the item's
// action. The closures hold bank, index and changes by value, because the item list is gone by the
// time one runs. The menu's parent is the window, so a caller that does not delete it leaves it
// alive as long as the window.
QMenu* Soundboard::build_pad_menu(const QString& bank, int n) {
    const host_logic::PadMenu items = host_logic::pad_menu_items(pad_entry(bank, n));
    auto* menu = new QMenu(&_host.ctx.window);
    // Made at the first volume item, so the submenu sits at that item's place and does not appear
    // when there are none.
    QMenu* volume = nullptr;
    for (const host_logic::PadMenuItem& item : items.items) {
        QMenu* into = menu;
        if (item.volume_menu) {
            if (!volume) volume = menu->addMenu(items.volume_title);
            into = volume;
        }
        if (item.separator_before) into->addSeparator();
        QAction* act = into->addAction(item.text);
        act->setCheckable(item.checkable);
        act->setChecked(item.checked);
        if (!item.tooltip.isEmpty()) act->setToolTip(item.tooltip);
        std::function<void()> run;
        const char* name = "pad_menu";
        switch (item.action) {
            case host_logic::PadAction::Assign:
                name = "assign_pad";
                run = [this, bank, n] { assign_pad(bank, n); };
                break;
            case host_logic::PadAction::PickSound:
                name = "_pick_pad_sound";
                run = [this, bank, n] { _pick_pad_sound(bank, n); };
                break;
            case host_logic::PadAction::Set:
                name = "_set_pad";
                run = [this, bank, n, changes = item.changes] { set_pad(bank, n, changes); };
                break;
            case host_logic::PadAction::Rename:
                name = "_rename_pad";
                run = [this, bank, n] { _rename_pad(bank, n); };
                break;
            case host_logic::PadAction::Clear:
                name = "_save_pad";
                // Clearing goes through save_pad, which replaces the whole entry; set_pad would
                // merge and keep the old fields.
                run = [this, bank, n] { save_pad(bank, n, config::blank_pad()); };
                break;
        }
        _host.ctx.connect(act, &QAction::triggered, this, name, std::move(run));
    }
    // QMenu does not show its actions' tool tips unless told to.
    menu->setToolTipsVisible(true);
    return menu;
}

void Soundboard::pad_menu(const QString& bank, int n) {
    const QList<QPushButton*>& buttons = bank == SOUNDBOARD ? _pad_buttons : _meme_buttons;
    // value() gives null for an index without a button, where operator[] would be out of range.
    QPushButton* button = buttons.value(n);
    if (!button) return;
    const std::unique_ptr<QMenu> menu(build_pad_menu(bank, n));
    // exec runs its own event loop and returns once the menu closes; only then does the unique_ptr
    // delete it. The menu opens at the button's lower left corner, not at the click, which is why
    // the signal's position is ignored.
    menu->exec(button->mapToGlobal(button->rect().bottomLeft()));
}

// Merges the changes into a copy of the entry: a change that names only the volume keeps the path,
// label and added sound.
void Soundboard::set_pad(const QString& bank, int n, const json::Json& changes) {
    json::Json e = pad_entry(bank, n);
    if (changes.is_object())
        for (auto it = changes.begin(); it != changes.end(); ++it) e[it.key()] = it.value();
    // Setting the added sound to empty text is thus the way to remove it; no empty field is
    // stored.
    if (config::read_in(e, config::pad_option::Sound).isEmpty()) e.erase(config::pad_option::Sound.key);
    save_pad(bank, n, e);
    // Comes after save_pad because the live level is worked out from the stored entry, not from
    // the changes.
    if (changes.is_object() && changes.contains(config::pad_option::Volume.key)) apply_live_pad_volume(bank, n);
}

void Soundboard::_rename_pad(const QString& bank, int n) {
    const json::Json e = pad_entry(bank, n);
    bool ok = false;
    const QString typed = QInputDialog::getText(&_host.ctx.window, QStringLiteral("Rename pad"), QStringLiteral("Label:"),
                                                QLineEdit::Normal, config::read_in(e, config::pad_option::Label), &ok);
    // Tests the dialog's answer rather than the text, since an empty label confirmed with OK is a
    // valid answer too.
    if (!ok) return;
    set_pad(bank, n, json::Json{{config::pad_option::Label.key, host_logic::pad_renamed_label(typed).toStdString()}});
}

void Soundboard::_pick_pad_sound(const QString& bank, int n) {
    const QString path =
        dialogs::pick_media_file(&_host.ctx.window, QStringLiteral("Sound to play with this clip"), dialogs::AUDIO_FILTER);
    if (path.isEmpty()) return;
    set_pad(bank, n, json::Json{{config::pad_option::Sound.key, dialogs::normalise_folder(path).toStdString()}});
}

void Soundboard::assign_pad(const QString& bank, int n) {
    const QString path =
        dialogs::pick_media_file(&_host.ctx.window, QStringLiteral("Assign file to pad"), dialogs::MEDIA_FILTER);
    if (path.isEmpty()) return;
    const QString stored = dialogs::normalise_folder(path);
    // Builds a new entry rather than merging, so an added sound or other option of the pad's
    // former file does not carry over to the new one.
    save_pad(bank, n,
              json::Json{{config::pad_option::Path.key, stored.toStdString()},
                         {config::pad_option::Label.key, host_logic::pad_assigned_label(stored).toStdString()},
                         {config::pad_option::Volume.key, config::pad_option::Volume.fallback}});
}

void Soundboard::flash(QPushButton* b) {
    if (!b) return;
    const QSize min = b->minimumSize();
    const QSize max = b->maximumSize();
    // The button may be deleted before the delayed step runs; the QPointer then reads as null.
    const QPointer<QPushButton> held(b);
    // The flash must never change the button's size.
    const auto keep = [held, min, max] {
        if (!held) return;
        if (held->minimumSize() != min || held->maximumSize() != max) {
            held->setMinimumSize(min);
            held->setMaximumSize(max);
        }
    };
    b->setStyleSheet(host_logic::pad_flash_css(_host.ctx.theme));
    keep();
    _host.ctx.later(FLASH_MS, b, "flash", [held, keep] {
        if (!held) return;
        // Clears the button's own style sheet altogether, so a pad must not rely on one set
        // elsewhere.
        held->setStyleSheet(QString());
        keep();
    });
}

int Soundboard::_pad_volume(const json::Json& e) {
    return host_logic::pad_volume(_host.ctx.settings.get(config::setting::SoundboardVolume), e);
}

void Soundboard::play_pad(int n) {
    _fire_pad(SOUNDBOARD, n, _pad_buttons.value(n), host_logic::pad_key_text(SOUNDBOARD, n));
}

void Soundboard::play_meme(int n) {
    _fire_pad(MEMES, n, _meme_buttons.value(n), host_logic::pad_key_text(MEMES, n));
}

// Nothing is changed or lit until the path is known to be a file. A sound goes to the effects
// player and leaves a running clip and its loop mark alone; a clip goes to the screens, with its
// added sound, if any, on the effects player.
void Soundboard::_fire_pad(const QString& bank, int n, QPushButton* button, const QString& key) {
    const json::Json e = pad_entry(bank, n);
    const QString path = config::read_in(e, config::pad_option::Path);
    if (path.isEmpty()) {
        status(key + QStringLiteral(" is empty - right-click the pad to assign a sound or video clip"));
        return;
    }
    if (!is_pad_file(path)) {
        status(QStringLiteral("File not found for ") + key + QStringLiteral(": ") + path);
        return;
    }
    const PadRef me{bank, n};
    // The extension alone decides: whatever is not in the video list, such as an .mp3, is played
    // as a sound, and its loop option is then ignored.
    const bool video = _is_video(path);
    const bool loop = video && host_logic::pad_loops(e);
    // A looping clip's pad pressed again ends the loop.
    if (loop && _looping == me && effects_running()) {
        // This stops every effect, not just the clip, and clears _looping, so the next press
        // starts the loop again. If the mark is still set but nothing runs any more, the press
        // skips this branch and plays the clip.
        stop_all_effects();
        status(QStringLiteral("Stopped the ") + key + QStringLiteral(" loop"));
        return;
    }
    flash(button);
    const int volume = _pad_volume(e);
    playback::PlaybackEngine* const player = engine();
    if (!video) {
        if (player) player->play_sound(path, volume);
        // On the wall clock, as effects_running compares it; _fx_stopped_at is on the monotonic
        // clock, so the two must not be mixed.
        _sfx_until = _host.ctx.wall_now() + SFX_MAX_S;
        _live_sfx = me;
        return;
    }
    _play_clip(path, volume, loop);
    _live_fx = me;
    _live_sfx.reset();
    // A clip that does not loop also clears the mark left by another pad's loop, since it takes
    // that clip's place on the screens.
    _looping = loop ? std::optional<PadRef>(me) : std::nullopt;
    if (loop) status(key + QStringLiteral(" is looping - press Esc or ") + key + QStringLiteral(" again to stop it"));
    const QString sound = config::read_in(e, config::pad_option::Sound);
    if (sound.isEmpty()) return;
    if (!is_pad_file(sound)) {
        status(QStringLiteral("Added sound for ") + key + QStringLiteral(" not found: ") + sound);
        return;
    }
    // The added sound plays at the master level, whatever the clip's own volume.
    if (player) player->play_sound(sound, _host.ctx.settings.get(config::setting::SoundboardVolume));
    // The added sound counts as running, but _live_sfx stays empty, so a later change of the pad's
    // volume reaches the clip and not this sound.
    _sfx_until = _host.ctx.wall_now() + SFX_MAX_S;
}

void Soundboard::_play_clip(const QString& path, int volume, bool loop) {
    // Checked again here because a delayed call arrives after _fire_pad's own check, and the file
    // may have gone meanwhile.
    if (!is_pad_file(path)) {
        status(QStringLiteral("Clip not found: ") + path);
        return;
    }
    // Milliseconds left of the guard time. After a stop at 10.0 s, a press at 10.125 s gives 125
    // and the clip is put off by that much; a press at 10.5 s gives -250 and it starts at once.
    const int wait = int((_fx_stopped_at + CLIP_GUARD_S - _host.ctx.mono_now()) * 1000.0);
    if (wait > 0) {
        _host.ctx.later(wait, this, "_play_clip", [this, path, volume, loop] { _play_clip(path, volume, loop); });
        return;
    }
    for (OutputWindow* out : _host.ctx.outputs) {
        if (!out) continue;
        // Volume and loop are set before play_fx so the clip starts with them. The loop is written
        // for every clip, because an "inf" left by an earlier one would otherwise make this one
        // repeat.
        out->fx->set(QStringLiteral("volume"), config::clamp_volume(volume, config::pad_option::Volume));
        out->fx->set(QStringLiteral("loop-file"), loop ? "inf" : "no");
        out->play_fx(path);
        out->set_live(true);
        out->bring_up();
    }
}

void Soundboard::apply_live_pad_volume(const QString& bank, int n) {
    const PadRef me{bank, n};
    const int volume = _pad_volume(pad_entry(bank, n));
    playback::PlaybackEngine* const player = engine();
    // _live_sfx stays set after a sound has ended, so the mark alone does not show that the pad is
    // still heard.
    if (_live_sfx == me && effects_running() && player && player->sfx())
        player->sfx()->set(QStringLiteral("volume"), volume);
    // The clip's mark outlasts the clip in the same way, so each screen is asked whether it still
    // plays one.
    if (_live_fx == me)
        for (OutputWindow* out : _host.ctx.outputs)
            if (out && out->fx_playing) out->fx->set(QStringLiteral("volume"), volume);
}

void Soundboard::effects_player_ended(const QString& reason) {
    // When pad B replaces pad A's sound, A's end arrives as "stop" after B has set its own time;
    // clearing it then would make B count as silent. stop_all_effects sets the time to zero
    // itself, so it loses nothing here.
    if (reason != QLatin1String("stop")) _sfx_until = 0.0;
}

// One screen still playing is enough; without any, the sound's time limit decides.
bool Soundboard::effects_running() {
    for (OutputWindow* out : _host.ctx.outputs)
        if (out && out->fx_playing) return true;
    return _sfx_until > _host.ctx.wall_now();
}

void Soundboard::stop_all_effects() {
    // The stamp makes _play_clip hold back a clip fired right after this stop.
    _fx_stopped_at = _host.ctx.mono_now();
    _sfx_until = 0.0;
    _looping.reset();
    _live_sfx.reset();
    _live_fx.reset();
    if (playback::PlaybackEngine* const player = engine()) player->stop_sound();
    for (OutputWindow* out : _host.ctx.outputs)
        if (out) out->stop_fx();
    // Told last, when the marks are cleared and every screen has been asked to stop its clip.
    _host.ctx.outputs_changed();
}

}  // namespace velmora::ui
