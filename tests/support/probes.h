/*
 * Gives tests a typed way into private members of the host window's classes. probe() deduces the
 * class of the object it is given and returns the matching Probe specialisation, which holds a
 * reference to that object; a forwarder then calls the private member of the same name and hands
 * back its result. The probe owns nothing and keeps no state of its own, so it can be made on the
 * spot for a single call, but must not be used after the object is gone. The macro that writes the
 * forwarders is undefined again after the last specialisation.
 */
#pragma once
// The probes through which tests reach what only tests read or set of the host window's classes
// (velmora/ui/main_window/probe.h): `test::probe(turns).set_countdown_left(3)`. Each probe forwards
// to the private members its class names it a friend for; the classes' public parts keep only
// what the window and the other concerns call.

#include "velmora/ui/main_window/admin/online_songbook.h"
#include "velmora/ui/main_window/admin/sheet_requests.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/update/update_offers.h"
#include "velmora/ui/main_window/admin/window_launchers.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/engines/pad_button.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/frame/break_background.h"
#include "velmora/ui/main_window/frame/music_room.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/next_song_check.h"
#include "velmora/ui/main_window/show/show_refresh.h"
#include "velmora/ui/main_window/show/song_controls.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/show/wait_estimates.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace velmora::test {

// A forwarder to the probed object's member `name`, which the class keeps private.
#define VELMORA_PROBE(name)                                                      \
    template <typename... Args>                                                 \
    decltype(auto) name(Args&&... args) const {                                 \
        return _of.name(std::forward<Args>(args)...);                            \
    }

// To probe another class, follow this pattern: specialise Probe for it, keep a reference, list the
// member names, and have the class name the specialisation as a friend.
template <>
class Probe<ui::SheetRequests> {
public:
    // Explicit, so an object never turns into a probe unasked.
    explicit Probe(ui::SheetRequests& of) : _of(of) {}
    // Argument types are deduced, so a bare braced list cannot be passed; name its type at the
    // call.
    VELMORA_PROBE(set_requests_error)
    VELMORA_PROBE(req_matching)
    VELMORA_PROBE(set_req_matching)

private:
    // A const probe can still change the object, because constness does not reach through a
    // reference member. That is why the forwarders can be const and still call setters.
    ui::SheetRequests& _of;
};

template <>
class Probe<ui::OnlineSongbook> {
public:
    explicit Probe(ui::OnlineSongbook& of) : _of(of) {}
    // The name serves as both the forwarder and the member it calls, so renaming the member in its
    // class means renaming it here and in the tests.
    VELMORA_PROBE(publisher)

private:
    ui::OnlineSongbook& _of;
};

template <>
class Probe<ui::ShowBackups> {
public:
    explicit Probe(ui::ShowBackups& of) : _of(of) {}
    VELMORA_PROBE(set_close_wait_limit)

private:
    ui::ShowBackups& _of;
};

template <>
class Probe<ui::SongMakerLink> {
public:
    explicit Probe(ui::SongMakerLink& of) : _of(of) {}
    VELMORA_PROBE(songmaker_jobs)

private:
    ui::SongMakerLink& _of;
};

template <>
class Probe<ui::UpdateOffers> {
public:
    explicit Probe(ui::UpdateOffers& of) : _of(of) {}
    VELMORA_PROBE(pending_update)
    VELMORA_PROBE(update_snoozed)
    VELMORA_PROBE(set_manual_update_check)

private:
    ui::UpdateOffers& _of;
};

template <>
class Probe<ui::WindowLaunchers> {
public:
    explicit Probe(ui::WindowLaunchers& of) : _of(of) {}
    VELMORA_PROBE(health_dialog)

private:
    ui::WindowLaunchers& _of;
};

template <>
class Probe<ui::MusicControl> {
public:
    explicit Probe(ui::MusicControl& of) : _of(of) {}
    VELMORA_PROBE(save_timer)
    VELMORA_PROBE(stepper)
    VELMORA_PROBE(set_pill)
    VELMORA_PROBE(set_music)
    VELMORA_PROBE(set_music_screens)
    VELMORA_PROBE(glow_timer)
    VELMORA_PROBE(glow_applied)

private:
    ui::MusicControl& _of;
};

// Bound to one button for its whole life: a reference cannot be pointed elsewhere, so another
// button needs a probe of its own.
template <>
class Probe<ui::PadButton> {
public:
    explicit Probe(ui::PadButton& of) : _of(of) {}
    VELMORA_PROBE(shown_text)

private:
    ui::PadButton& _of;
};

// Overloads and default arguments of the member still work, since the forwarder passes on just the
// arguments it was given.
template <>
class Probe<ui::Soundboard> {
public:
    explicit Probe(ui::Soundboard& of) : _of(of) {}
    VELMORA_PROBE(set_sfx_until)
    VELMORA_PROBE(set_fx_stopped_at)

private:
    ui::Soundboard& _of;
};

template <>
class Probe<ui::AudienceScreens> {
public:
    explicit Probe(ui::AudienceScreens& of) : _of(of) {}
    // Forwarding keeps the kind of argument: a temporary arrives as one and may be moved from,
    // while a named variable arrives as a reference to the test's own variable.
    VELMORA_PROBE(set_output)

private:
    ui::AudienceScreens& _of;
};

template <>
class Probe<ui::BreakBackground> {
public:
    explicit Probe(ui::BreakBackground& of) : _of(of) {}
    VELMORA_PROBE(bg_choice)
    VELMORA_PROBE(bg_fps)
    VELMORA_PROBE(bg_loading)

private:
    // Private here as well, so tests reach just the names listed above and not whatever else the
    // friendship would open.
    ui::BreakBackground& _of;
};

template <>
class Probe<ui::MusicRoom> {
public:
    explicit Probe(ui::MusicRoom& of) : _of(of) {}
    VELMORA_PROBE(room)
    VELMORA_PROBE(room_state)

private:
    ui::MusicRoom& _of;
};

template <>
class Probe<ui::SectionTabs> {
public:
    explicit Probe(ui::SectionTabs& of) : _of(of) {}
    VELMORA_PROBE(set_bgm_win)
    VELMORA_PROBE(music_room)

private:
    ui::SectionTabs& _of;
};

// Nothing is put back when a probe goes away. A test that sets a value and goes on using the same
// object has to restore it itself.
template <>
class Probe<ui::WindowLayout> {
public:
    explicit Probe(ui::WindowLayout& of) : _of(of) {}
    VELMORA_PROBE(default_layout)
    VELMORA_PROBE(in_block_heights)
    VELMORA_PROBE(set_in_block_heights)

private:
    ui::WindowLayout& _of;
};

// The forwarders add no lock and no change of thread: the member runs at once on the thread of the
// test that calls it.
template <>
class Probe<ui::LibraryPanel> {
public:
    explicit Probe(ui::LibraryPanel& of) : _of(of) {}
    VELMORA_PROBE(warming_library)
    VELMORA_PROBE(lib_gen)
    VELMORA_PROBE(lib_search)
    VELMORA_PROBE(default_header_state)

private:
    ui::LibraryPanel& _of;
};

// Friendship is not passed on: being a friend of LibraryPanel gives its probe no way into
// LibrarySearch, hence a separate specialisation.
template <>
class Probe<ui::LibrarySearch> {
public:
    explicit Probe(ui::LibrarySearch& of) : _of(of) {}
    VELMORA_PROBE(searched)

private:
    ui::LibrarySearch& _of;
};

template <>
class Probe<ui::RotationList> {
public:
    explicit Probe(ui::RotationList& of) : _of(of) {}
    VELMORA_PROBE(drawn_text)

private:
    ui::RotationList& _of;
};

template <>
class Probe<ui::NextSongCheck> {
public:
    explicit Probe(ui::NextSongCheck& of) : _of(of) {}
    VELMORA_PROBE(next_checking)
    VELMORA_PROBE(next_checked)

private:
    ui::NextSongCheck& _of;
};

template <>
class Probe<ui::ShowRefresh> {
public:
    explicit Probe(ui::ShowRefresh& of) : _of(of) {}
    // A member that returns by value gives the state at the moment of the call, so read it again
    // after events have been processed.
    VELMORA_PROBE(refresh_pending)

private:
    ui::ShowRefresh& _of;
};

template <>
class Probe<ui::SongControls> {
public:
    explicit Probe(ui::SongControls& of) : _of(of) {}
    VELMORA_PROBE(save_soon_timer)
    VELMORA_PROBE(eq_panel)

private:
    ui::SongControls& _of;
};

// For set_countdown_left(3) the argument type is deduced as int and 3 goes to the runner's private
// set_countdown_left. The result type is the member's own, void included.
template <>
class Probe<ui::TurnRunner> {
public:
    explicit Probe(ui::TurnRunner& of) : _of(of) {}
    VELMORA_PROBE(countdown_left)
    VELMORA_PROBE(set_countdown_left)
    VELMORA_PROBE(set_show_started)
    VELMORA_PROBE(wave_token)
    VELMORA_PROBE(ahead_settled)
    VELMORA_PROBE(song_reader_threads)
    VELMORA_PROBE(pending_start)

private:
    ui::TurnRunner& _of;
};

template <>
class Probe<ui::WaitEstimates> {
public:
    explicit Probe(ui::WaitEstimates& of) : _of(of) {}
    VELMORA_PROBE(last_song_end)

private:
    ui::WaitEstimates& _of;
};

template <>
class Probe<ui::HostContext> {
public:
    explicit Probe(ui::HostContext& of) : _of(of) {}
    VELMORA_PROBE(set_wall_clock)
    VELMORA_PROBE(set_mono_clock)

private:
    ui::HostContext& _of;
};

template <>
class Probe<ui::ShowSelection> {
public:
    explicit Probe(ui::ShowSelection& of) : _of(of) {}
    VELMORA_PROBE(note_key)
    VELMORA_PROBE(set_note_key)

private:
    ui::ShowSelection& _of;
};

// The usual way from a window to its parts. A member that returns a reference keeps it through
// decltype(auto), so the result can go straight into probe() again. A returned pointer has to be
// dereferenced first, as no specialisation here is for a pointer type.
template <>
class Probe<ui::MainWindow> {
public:
    explicit Probe(ui::MainWindow& of) : _of(of) {}
    VELMORA_PROBE(build_controls)
    VELMORA_PROBE(timer_for)
    VELMORA_PROBE(set_theme)
    VELMORA_PROBE(wheels)
    VELMORA_PROBE(window_layout)
    VELMORA_PROBE(audience_screens)
    VELMORA_PROBE(break_background)
    VELMORA_PROBE(refresher)
    VELMORA_PROBE(audience_texts)
    VELMORA_PROBE(next_song_check)
    VELMORA_PROBE(sheet_requests)
    VELMORA_PROBE(phone_requests_host)
    VELMORA_PROBE(song_maker_link)
    VELMORA_PROBE(wait_estimates)
    VELMORA_PROBE(rotation_control)
    VELMORA_PROBE(songbook_export)
    VELMORA_PROBE(online_songbook)
    VELMORA_PROBE(queue_control)
    VELMORA_PROBE(settings_apply)
    VELMORA_PROBE(launchers)
    VELMORA_PROBE(show_backups)
    VELMORA_PROBE(history_imports)
    VELMORA_PROBE(night_admin)
    VELMORA_PROBE(updates)
    VELMORA_PROBE(app_settings)
    VELMORA_PROBE(show_manager)
    VELMORA_PROBE(library_manager)
    VELMORA_PROBE(ffmpeg_path)
    VELMORA_PROBE(playback)
    VELMORA_PROBE(wave_loader)
    VELMORA_PROBE(crash_report)
    VELMORA_PROBE(lib_panel)
    VELMORA_PROBE(preview_panel)
    VELMORA_PROBE(rot_panel)
    VELMORA_PROBE(queue_panel)
    VELMORA_PROBE(controls_block)
    VELMORA_PROBE(pads_block)
    VELMORA_PROBE(center_stack)
    VELMORA_PROBE(widgets)
    VELMORA_PROBE(music_control)
    static const auto& timer_table() { return ui::MainWindow::timer_table(); }
    // Static, so it can be read as Probe<ui::MainWindow>::notice_table() with no window made; the
    // const reference keeps tests from changing the table through it.
    static const auto& notice_table() { return ui::MainWindow::notice_table(); }
    // No const is added here, unlike for the tables. What a test changes through this reference
    // belongs to the class and not to one window, so it lasts into later tests of the process.
    static auto& crash_report_starter() { return ui::MainWindow::crash_report_starter(); }
    using CrashStarter = ui::MainWindow::CrashStarter;

private:
    ui::MainWindow& _of;
};

#undef VELMORA_PROBE

// The probe of `of` (a const object is probed as the test holds it: tests read and set its state).
template <typename T>
Probe<std::remove_const_t<T>> probe(T& of) {
    // T is the static type, const included: a const ui::TurnRunner gives Probe<ui::TurnRunner>. An
    // object seen as a derived type is not matched to its base's probe; cast it to the base first.
    // Casting const away relies on the object itself not having been defined const if a setter is
    // then called.
    return Probe<std::remove_const_t<T>>(const_cast<std::remove_const_t<T>&>(of));
}

}  // namespace velmora::test
