#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Show control: turns, countdown, tick and live labels (host_logic_show.cpp).

#include "velmora/base/json.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"

#include <QString>

#include <optional>

namespace velmora::ui::host_logic {

// The line for Next Singer when nobody is waiting (no singer) or the next singer has no song.
QString no_song_line(std::optional<qint64> singer, const QString& singer_name);
// "'Title' is an old web song and can't be played anymore. ..."
QString old_web_song_line(const QString& title);
// "Couldn't play 'Title' - it was left in the queue. Pick another song."
QString could_not_play_line(const QString& title);
// "Starting Bob's song…": the status line while the song's file is read for its start.
QString starting_song_line(const QString& singer_name);
// The status line when that reading has not answered for a few seconds: the song's folder does
// not answer, and the host may go on with the next singer.
QString song_folder_silent_line(const QString& singer_name, const QString& title);
// "Found 'Title' in a different folder - playing it from there"
QString found_elsewhere_line(const QString& title);
// How long an interruption fades the playing song: the fade Stop uses (the setting
// `stop_fade_seconds`), at most 2.0.
double interruption_fade(double stop_fade_seconds);
// The status line after a rotation song ended, sung or kept in the queue.
QString end_of_song_line(bool sung, const QString& singer_name, const QString& title);
// When a song's end could not be written because the disk holding the show (`folder`) is full:
// the box's text and the status line. Nothing was lost: the song is still in the queue.
QString song_end_disk_full_text(const QString& singer_name, const QString& title, const QString& folder);
QString song_end_disk_full_line(const QString& singer_name, const QString& title);
// "Sam starts in 12..." (an empty name when nobody is next).
QString countdown_line(const QString& singer_name, int left);
// The status bar's form of the countdown line.
QString countdown_status(const QString& line);

// The theme colours the time label uses.
struct TimeColours {
    QString accent, long_song, muted_text;
};
// The time label as the tick draws it, and whether the audience is told to get ready.
struct TimeLook {
    QString text;
    QString colour;
    bool get_ready = false;
};
// While a song is loaded: "1:23 / 4:05  (-2:42)" in accent, or in long_song for a song longer
// than `long_song_seconds`; GET READY once a song over 60 s has under 45 s left. Between songs:
// "Next: 7:00" (the next song's length, long_song colour when long) or "0:00 / 0:00" in muted_text.
TimeLook time_look(bool loaded, double pos, double dur, std::optional<double> next_duration, double long_song_seconds,
                   const TimeColours& colours);
// The sync pill: "0ms" plain, else "+120ms" / "-40ms" in bold accent.
PillLook sync_pill(int delay_ms, const QString& accent, const QString& base_css);
// The Play/Pause caption: "⏸ Pause" while a song plays, else "▶ Play".
QString play_caption(bool loaded, bool paused);
// "Sam — Artist – Title", with "   (PAUSED)" while paused.
QString now_playing_line(const QString& singer_name, const QString& artist, const QString& title, bool paused);
// The status line after "Put Last Song Back in Queue (undo)": the singer's name, or none when nothing was undone.
QString undo_line(const std::optional<QString>& singer_name);

}  // namespace velmora::ui::host_logic
