/*
 * Turns the state of the running show into the words and colours the host sees: status lines, the
 * disk-full box, the countdown, the time label and the caption of the play button. Each function
 * works from its arguments and keeps nothing between calls, so they can be called in any order and
 * repeated on every tick. The caller decides what happened, such as whether a song counts as sung,
 * and passes that in; the code here picks the matching text or look. Lengths are in seconds and
 * are formatted by a shared helper, so loaded and upcoming songs show time the same way.
 */
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/show/host_logic_lists.h"
#include "velmora/ui/main_window/show/host_logic_look_ahead.h"
#include "velmora/ui/main_window/show/host_logic_show.h"

#include "velmora/base/text.h"
#include "velmora/config/settings.h"
#include "velmora/ui/settings/format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::ui::host_logic {

// Only the presence of the singer id matters, its value is not read. The name is used just in the
// second case, so it may be empty when there is no id.
QString no_song_line(std::optional<qint64> singer, const QString& singer_name) {
    if (!singer) return QStringLiteral("Nobody is in the rotation yet. Add a singer and drag songs onto their name.");
    return singer_name +
           QStringLiteral(" is next but has no song yet - drag a song onto their name, or right-click them "
                          "\u2192 Skip Their Turn");
}

QString old_web_song_line(const QString& title) {
    return QStringLiteral("'") + title +
           QStringLiteral("' is an old web song and can't be played anymore. Remove it from the queue and pick a "
                          "song from the library.");
}

QString could_not_play_line(const QString& title) {
    return QStringLiteral("Couldn't play '") + title + QStringLiteral("' - it was left in the queue. Pick another song.");
}

namespace {

// "Bob's", or "the singer's" for a row whose singer has no name.
QString possessive(const QString& name) {
    // Without this an unnamed singer would show as a bare 's in the middle of the sentence.
    return name.isEmpty() ? QStringLiteral("the singer's") : name + QStringLiteral("'s");
}

}  // namespace

QString starting_song_line(const QString& singer_name) {
    return QStringLiteral("Starting ") + possessive(singer_name) + QStringLiteral(" song\u2026");
}

// Names the singer through possessive as well, so a nameless row reads "The folder of the singer's
// song".
QString song_folder_silent_line(const QString& singer_name, const QString& title) {
    return QStringLiteral("The folder of ") + possessive(singer_name) + QStringLiteral(" song '") + title +
           QStringLiteral("' does not answer (a drive or share that stopped responding?) - press Next Singer to "
                          "go on with the next singer.");
}

QString found_elsewhere_line(const QString& title) {
    return QStringLiteral("Found '") + title + QStringLiteral("' in a different folder - playing it from there");
}

// A shorter Stop fade is kept and a longer one is cut: 0.5 stays 0.5, 5 becomes 2.
double interruption_fade(double stop_fade_seconds) { return std::min(2.0, stop_fade_seconds); }

// The flag chooses between two different outcomes for the queue, so it must reflect what was
// really done with the song: the first text promises a history entry and an undo, the second that
// the song is still queued.
QString end_of_song_line(bool sung, const QString& singer_name, const QString& title) {
    if (sung)
        return singer_name + QStringLiteral(" finished '") + title +
               QStringLiteral("' (saved to history). Undo: Show menu > Put Last Song Back in Queue (undo)");
    return QStringLiteral("'") + title + QStringLiteral("' was stopped early - kept in ") + singer_name +
           QStringLiteral("'s queue");
}

// The song remains queued although it may have been sung, so the text asks the host to take it out
// by hand; otherwise it would be offered again on the singer's next turn.
QString song_end_disk_full_text(const QString& singer_name, const QString& title, const QString& folder) {
    return QStringLiteral("The disk is full, so '") + title + QStringLiteral("' couldn't be saved to ") + singer_name +
           QStringLiteral("'s history. It is still in ") + singer_name +
           QStringLiteral("'s queue, so nothing was lost.\n\nFree some space on the disk that holds:\n") + folder +
           QStringLiteral("\n\nThen, if the song was sung, take it out of ") + singer_name +
           QStringLiteral("'s queue so it doesn't come up again.");
}

QString song_end_disk_full_line(const QString& singer_name, const QString& title) {
    return QStringLiteral("Disk full: '") + title + QStringLiteral("' wasn't saved to history - still in ") + singer_name +
           QStringLiteral("'s queue");
}

// The seconds are printed as given, with no lower bound here. The result is also what
// countdown_status takes as its line, so both places show the same wording.
QString countdown_line(const QString& singer_name, int left) {
    return text::isolate(singer_name) + QStringLiteral(" starts in ") + QString::number(left) + QStringLiteral("...");
}

QString countdown_status(const QString& line) {
    return QStringLiteral("Auto-start: ") + line + QStringLiteral("  (press Stop to cancel)");
}

// A loaded song decides everything and next_duration is ignored; it is looked at only between
// songs.
TimeLook time_look(bool loaded, double pos, double dur, std::optional<double> next_duration, double long_song_seconds,
                   const TimeColours& colours) {
    TimeLook look;
    if (loaded) {
        // A position slightly past the stated length would give a negative remainder, so it is
        // held at 0. At position 83 of 245 the remainder is 162, shown as "1:23 / 4:05  (-2:42)".
        const double rem = std::max(0.0, dur - pos);
        // Strictly longer: a song of exactly the limit keeps the accent colour.
        look.colour = dur > long_song_seconds ? colours.long_song : colours.accent;
        look.text = dialogs::fmt_time(pos) + QStringLiteral(" / ") + dialogs::fmt_time(dur) + QStringLiteral("  (-") +
                    dialogs::fmt_time(rem) + QStringLiteral(")");
        // Both comparisons are strict. For a song of 245 seconds the flag is off at position 200,
        // with 45 left, and on at 201, with 44 left. A song of 60 seconds or less never sets it,
        // as it would otherwise be on for most or all of its length.
        look.get_ready = dur > 60.0 && rem < 45.0;
        return look;
    }
    // A missing length and a stored 0 are treated alike from here on, as nothing to announce.
    const double nd = next_duration.value_or(0.0);
    look.colour = (nd != 0.0 && nd > long_song_seconds) ? colours.long_song : colours.muted_text;
    look.text = nd != 0.0 ? QStringLiteral("Next: ") + dialogs::fmt_time(nd) : QStringLiteral("0:00 / 0:00");
    return look;
}

// The colour is appended straight onto base_css, so a non-empty base_css has to end where a new
// declaration can begin, normally after a semicolon. At 0 the base style is returned unchanged,
// which also clears an earlier highlight once the caller applies it.
PillLook sync_pill(int delay_ms, const QString& accent, const QString& base_css) {
    if (delay_ms == 0) return {QStringLiteral("0ms"), base_css};
    return {text::signed_number(delay_ms) + QStringLiteral("ms"),
            base_css + QStringLiteral("color:") + accent + QStringLiteral("; font-weight:bold;")};
}

// The caption names what a press will do, not the present state. With nothing loaded the paused
// flag has no effect.
QString play_caption(bool loaded, bool paused) {
    return loaded && !paused ? QStringLiteral("\u23F8 Pause") : QStringLiteral("\u25B6 Play");
}

QString now_playing_line(const QString& singer_name, const QString& artist, const QString& title, bool paused) {
    return singer_name + QStringLiteral(" \u2014 ") + artist + QStringLiteral(" \u2013 ") + title +
           (paused ? QStringLiteral("   (PAUSED)") : QString());
}

// Whether something was undone is told by the optional, not by the text: an empty name still gives
// the second line.
QString undo_line(const std::optional<QString>& singer_name) {
    if (!singer_name) return QStringLiteral("Nothing to undo");
    return QStringLiteral("Put ") + *singer_name +
           QStringLiteral("'s last song back at the top of their queue - they're up next");
}

}  // namespace velmora::ui::host_logic
