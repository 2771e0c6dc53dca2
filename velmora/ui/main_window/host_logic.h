#pragma once
// The host window's texts and decisions as pure functions of plain values, so a table of cases
// tests them without a window. One host_logic_<concern>.cpp per concern.

#include "velmora/base/json.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora::ui::host_logic {

// ---- frame (host_logic_frame.cpp) ----

// The status line after a failed action: "Something went wrong (<name>): <message> - logged,
// still running".
QString failure_status(const QString& name, const QString& message);

}  // namespace velmora::ui::host_logic

#include <QByteArray>
#include <QStringList>

namespace velmora::ui::host_logic {

// ---- singer and queue actions, queueing, dropped files, song book (host_logic_queueing.cpp) ----

// One song of a queueing that already waits in a queue, as the doubles question describes it:
// its title and path, the other singers who have it queued (in the order given) and whether
// it already stands in this singer's own queue.
struct DoubleFacts {
    QString title;
    QString path;
    QStringList others;
    bool own = false;
};
enum class AnswerRole { Accept, Action, Reject };
struct AnswerButton {
    QString text;
    AnswerRole role = AnswerRole::Accept;
};
// The "Already in a queue" box: title, text, informative lines, buttons in order ("Add
// anyway", maybe "Add only the N new one(s)", "Don't add" or "Cancel") and the default one.
struct DoublesQuestion {
    QString title;
    QString text;
    QString informative;
    QList<AnswerButton> buttons;
    int default_button = 0;      // index into buttons; never "Add anyway"
    int only_new_button = -1;    // index of "Add only the N new one(s)", -1 when not offered
};
// How a song is named in the question: its title, else the last part of its path, else
// "This song".
QString doubles_song_name(const QString& title, const QString& path);
// "A", "A and B", "A, B and C", "A, B, C and 2 more".
QString doubles_who(const QStringList& names);
// The question for `songs` songs of which `doubles` already wait somewhere; `own_name` is the
// singer's saved name ("This singer" when empty).
DoublesQuestion doubles_question(qsizetype songs, const QList<DoubleFacts>& doubles, const QString& own_name);
// "'Title' is already queued for A, B" (queueing that asks nothing).
QString already_queued_note(const QString& title, const QStringList& names);
// "'Title' was already sung tonight by A, B".
QString sung_tonight_note(const QString& title, const QStringList& names);
// "Added 2 song(s) to Ann's queue", with " (their saved key/tempo was applied)" when a saved
// key and tempo was used, and "⚠ <notes joined by '; '>  —  " in front when there are notes.
QString queued_status(qsizetype added, const QString& singer_name, bool pref_applied, const QStringList& notes);
// The status line when the host declined the doubles question.
QString nothing_added_status();

// The question before removing a singer who still has `count` songs queued.
QString remove_question(const QString& name, qint64 count);

// The key limit from the setting `max_key_steps`: a number (or a text that reads as one) taken
// toward zero; anything that is no number counts as 4.
int key_limit(const json::Json& v);
// A queued song's key and tempo after a step: the key (none counts as 0) plus `key_step`,
// held within -limit..+limit; the tempo (none or 0 counts as 100) plus `tempo_step`, held
// within 50..150.
struct KeyTempoStep {
    int key = 0;
    int tempo = 100;
    bool operator==(const KeyTempoStep&) const = default;
};
KeyTempoStep step_item(std::optional<qint64> key, std::optional<qint64> tempo, int key_step, int tempo_step,
                       int limit);

// A dropped file that is not in the library, named from its file name: the artist, title and
// disc id the default pattern finds in the name without its extension (the title falls back to
// that name), with the path as given.
struct FileSong {
    QString path;
    QString artist;
    QString title;
    QString discid;
    bool operator==(const FileSong&) const = default;
};
FileSong song_from_file_name(const QString& path);
// The status line of a drop from which nothing could be taken.
QString no_karaoke_files_status();

// One line of the song book file (CSV, CR LF at the end): artist, title, disc id, category and
// the length as minutes:seconds (empty when missing, 0 or negative). Text fields go through the
// history export's field quoting with its formula guard.
QByteArray songbook_row(const QString& artist, const QString& title, const QString& discid, const QString& category,
                        std::optional<double> duration);
// The header line: Artist,Title,DiscID,Category,Length and CR LF.
QByteArray songbook_header();

}  // namespace velmora::ui::host_logic


namespace velmora::ui::host_logic {

// ---- construction (host_logic_construction.cpp) ----

// The karaoke player's audio buffer in seconds from the setting: empty, zero or missing gives
// 0.5; a number is held between 0.1 and 2.0; anything that is no number gives 0.5.
double audio_buffer_seconds(const json::Json& v);
// The lyric sync offset in whole milliseconds from the setting; anything that is no whole
// number (text, fractions, null, out of range) counts as 0.
int sync_offset_ms(const json::Json& v);
// The one-time loudness carry-forward: with the flag missing or false, the flag becomes true
// and a "tame" mode becomes "off". Answers whether anything was changed (and so must be saved).
bool carry_loudness_forward(json::Json& flag, json::Json& mode);

}  // namespace velmora::ui::host_logic


namespace velmora::ui::host_logic {

// ---- library panel (host_logic_library.cpp) ----

// The Type column of a song file's extension: leading dots removed, "cdg" and "zip" shown as
// "mp3+g" (letter case counts), anything else as it is.
QString type_text(const QString& ext);
// The count line beside the search box for a result of `total` songs of which `shown` rows
// arrived: "No exact match - 12 close matches", "45,210 songs found (showing 3,000 - type more
// to narrow)", "1 song found".
QString count_line(qint64 total, qint64 shown, bool fuzzy);
// Whether "+ Didn't have it" shows: something is typed and nothing, or only close matches, was
// found.
bool show_wanted(const QString& typed, qint64 total, bool fuzzy);
// The width of each of the six library columns fitted to a viewport `viewport` pixels wide:
// shares 0.32, 0.42, 0.13, 0.0, 0.07, 0.06, each at least 50 pixels; none below 300 pixels.
std::optional<std::array<int, 6>> fit_widths(int viewport);

}  // namespace velmora::ui::host_logic


#include <QPoint>
#include <QRect>
#include <QStringList>

#include <utility>
#include <vector>

namespace velmora::ui::host_logic {

// ---- audience screens (host_logic_audience.cpp) ----

// Pages of an audience window, in the output window's numbering.
inline constexpr int kPageVideo = 0;
inline constexpr int kPageCdg = 1;
inline constexpr int kPageBreak = 2;
inline constexpr int kPageAudio = 3;
inline constexpr int kPageBgm = 5;

struct OutputInputs {
    bool loaded = false;
    QString mode;            // the engine's mode; only read while a song is loaded
    bool bgm_video = false;  // background music is running and shows its video on a screen
    bool display_on = false;
    bool clip_playing = false;  // any audience window plays a clip
    bool was_busy = false;      // a song was loaded at the previous decision
    bool looping = false;       // a looping pad clip runs
};

struct OutputDecision {
    int page = kPageBreak;
    bool live = false;
    int preview_page = 0;
    QString idle_text;
    bool stop_clips = false;  // a song just became loaded while a looping pad clip ran
};

// What every audience screen shows and whether the screens cover the desktop, with the host
// preview's page and idle text.
OutputDecision decide_outputs(const OutputInputs& in);

// The (karaoke, sound-effects) device pair from the two device settings: empty karaoke gives
// "auto"; an empty or "same" effects choice follows the karaoke device.
std::pair<QString, QString> audio_devices(const QString& audio_device, const QString& sfx_device);

// A number read from a setting: a number, or a text that reads as one; anything else gives
// `fallback`.
double setting_number(const json::Json& v, double fallback);

// One audience window as seen by "full screen here": absent, its current monitor index and its
// frame's centre.
struct WindowSpot {
    bool present = false;
    int screen_index = -1;
    QPoint centre;
};

enum class Fullscreen { Untouched, Made, Refused, Skipped };

struct FullscreenPlan {
    std::vector<Fullscreen> verdicts;  // one per slot
    std::vector<int> targets;          // the monitor for each Made slot, -1 otherwise
    int made = 0;
    QString status;
};

// Which windowed screens become full screen on the monitor holding their frame centre: the
// host's own monitor refuses, a centre on no monitor is skipped, full-screen windows stay.
FullscreenPlan fullscreen_plan(const std::vector<WindowSpot>& windows, const std::vector<QRect>& monitors,
                               int host_index);

// The status after bringing `n` audience windows back onto the primary monitor.
QString reset_status(int n);

struct WaitingSinger {
    QString name;
    std::optional<QString> wait;  // absent: no estimate (or wait times off)
};

struct MarqueeInputs {
    // The singer on stage and the playing song, when a queue row is playing.
    std::optional<QString> now_name;
    QString now_title, now_artist;
    // The singer who is up next while the playing song is in its last stretch.
    std::optional<QString> get_ready_name;
    std::vector<WaitingSinger> waiting;
    bool numbers = true;
    QString prefix;
    QString message;
    QString tip_line;  // empty when tips are off or there are none
};

// The one scrolling line under the audience picture.
QString marquee_text(const MarqueeInputs& in);

// The names on the UP NEXT break screen: the first four of the coming singers.
QStringList break_names(const QStringList& upcoming);

}  // namespace velmora::ui::host_logic


#include "velmora/db/records.h"

#include <utility>

namespace velmora::ui::host_logic {

// ---- look-ahead: NEXT UP, next-song check, sign-up intake (host_logic_look_ahead.cpp) ----

// A problem the next-song check recorded: (queue item id, text).
using NextProblem = std::pair<qint64, QString>;

// The NEXT UP panel's rich text. `singer` is the next singer in turn (none: nobody waits),
// `row` that singer's next queued song (none: no song yet). Every outside text is escaped; the
// theme's colours "muted_text", "long_song" and "text" are required (a missing one throws
// ValueError). The problem shows only when it was recorded for this row.
QString next_up_html(std::optional<qint64> singer, const QString& singer_name, const std::optional<db::QueueRow>& row,
                     const json::Json& theme, double long_song_seconds, const std::optional<NextProblem>& problem);
// The next song's length for the clock: only a known length above zero.
std::optional<double> next_duration(std::optional<qint64> singer, const std::optional<db::QueueRow>& row);

// What the next-song check finds wrong with a song file: "" when it passes, "missing" when the
// file is not there (or cannot be read), otherwise the text shown to the host.
QString next_song_file_problem(const QString& path);
// The text recorded in place of "missing" when the file was not found elsewhere either.
inline constexpr const char* NOT_FOUND_PROBLEM =
    "Song file not found (moved or deleted?) - pick another version before they're up";

// A download error as the request state records it: whole below 120 characters, else its
// first 117 characters and "..." (cut by code points).
QString recorded_error(const QString& err);
// "📥 2 new requests: Sam - Wagon Wheel"; without a waiting request only the count part.
QString new_requests_status(int added, const std::optional<std::pair<QString, QString>>& newest);
// The Requests button's four looks: waiting count and whether a sign-up form is not connected.
struct BadgeLook {
    QString text;
    QString tooltip;
    QString style;
};
BadgeLook badge_look(qint64 waiting, bool not_connected);
// "Key set to -2 for Sam's song (from their note)".
QString key_note_status(int semitones, const QString& singer_name);
// The warning the intake records while a sign-up form exists but its sheet is not connected.
inline constexpr const char* FORM_NOT_CONNECTED =
    "Google Form not connected: sign-ups typed into it won't show up. Show > Connect Google Form";

}  // namespace velmora::ui::host_logic


namespace velmora::ui::host_logic {

// ---- live controls (host_logic_live.cpp) ----

// The EQ button's text and style sheet: "🎚 EQ ON" in the theme's "accent" colour (or "#f2a33a"
// without one) and bold while any gain of `eq` is not 0; "🎚 EQ" and no style when flat.
struct EqButtonLook {
    QString text;
    QString style;
};
EqButtonLook eq_button_look(const json::Json& eq, const json::Json& theme);

}  // namespace velmora::ui::host_logic

namespace velmora::ui::host_logic {

// Live key, tempo, sync, volume and the house EQ (host_logic_live.cpp)

// The live key after a step: `current` + `delta` held within -limit..+limit (a key stored
// beyond the limit comes back to it with the next step in either direction).
int live_key(int current, int delta, int limit);
// The live tempo after a step, held within 50..150 percent.
int live_tempo(int current, int delta);
// The sync offset after a step, held within -2000..2000 ms.
int live_sync(int current, int delta);
// The Mute button's text: "🔇 Muted" while muted, else "🔊 Mute".
QString mute_text(bool on);
// The box shown after the display-scaling switch changed: its title and its text.
QString dpi_title();
QString dpi_message(bool on);

}  // namespace velmora::ui::host_logic


#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace velmora::ui::host_logic {

// ---- layout memory, block heights and keeping on screen (host_logic_layout.cpp) ----

// The keys of the window's docks, in the order of their table (and of every pass over them).
inline constexpr std::array<const char*, 6> DOCK_KEYS = {"controls", "rotation", "preview",
                                                         "queue",    "waveform", "soundboard"};

// The generations of the saved layout this program writes: docks and library columns.
inline constexpr int LAYOUT_VERSION = 5;
inline constexpr int COLUMNS_VERSION = 2;

// A stored generation marker as a whole number: missing (null) gives `missing`; a number is
// truncated toward zero, a flag counts as 0 or 1, and a text holding a whole number (" 5 ")
// counts as that number. Anything else (letters, fractions in text, lists) throws ValueError.
int layout_marker(const json::Json& v, int missing = 1);

// What a start does with the saved layout, given its two markers.
struct RestorePlan {
    bool keep_header = false;  // the saved library header state is applied
    bool keep_docks = false;   // the saved dock state is applied
    int layout_version = LAYOUT_VERSION;
    int columns_version = COLUMNS_VERSION;
    bool refit = false;  // the window is fitted to its screen again 800 ms later
};
RestorePlan restore_plan(int layout_version, int columns_version);

// The fixed block sizes for the window's font height H.
struct BlockHeights {
    int pad = 0;         // sound-pad buttons: max(36, trunc(H * 2.4))
    int meme = 0;        // meme buttons: max(30, trunc(H * 2.0))
    int pads_block = 0;  // both rows, spacing 4, margins 6 + 6
    int wave_max = 0;    // waveform strip: max(70, 6 * H)
    int title = 0;       // the title area of a dock with Qt's own title bar: H + 14
};
BlockHeights block_heights(int font_height);
// The pixels a dock's title area adds above its block: 6 with a title-bar widget of its own,
// the title allowance with Qt's standard title bar.
int dock_top(bool own_title_widget, int font_height);

// The index of the first monitor whose full geometry contains `centre` (edges included), or -1.
int host_screen_index(const std::vector<QRect>& monitors, QPoint centre);
// The monitor a singer screen uses for its saved one: -1 for none, a negative one, or the host's
// own monitor (also when it is the only one); otherwise the saved index unchanged.
int safe_screen(std::optional<int> saved, int host);
// Whether freeing the host's monitor for `why` takes a singer screen full screen on
// `screen_index`: never a windowed one (-1); a double-click takes every full-screen one, any
// other reason only one on the host's monitor.
bool frees_screen(const QString& why, int screen_index, int host);

// Where a window or panel goes when it is pulled back: its frame's top-left and client size.
struct Placement {
    QPoint pos;
    QSize size;
    friend bool operator==(const Placement&, const Placement&) = default;
};
// The frame (with title bar) and client size of a window or panel, as Qt reports them.
struct WindowBox {
    QRect frame;
    QSize client;
};
// Tolerated overhang past any edge of the available area before a window is pulled back.
inline constexpr int EDGE_TOLERANCE = 8;
// A normal main window more than 8 px past any edge of `avail`: narrowed to at most
// avail.width - 20 by avail.height - 40 and pushed in, keeping its place where it can; nothing
// while within the tolerance.
std::optional<Placement> pull_back(const WindowBox& win, const QRect& avail);
// The same for a floating panel, which is also pulled back when it does not meet `area` at all.
std::optional<Placement> pull_back_panel(const WindowBox& panel, const QRect& area);
// The deferred re-fit of a normal window: when its frame passes the bottom or right edge (no
// tolerance) it is shrunk to fit and moved to (avail.left + 10, avail.top + 10).
std::optional<Placement> refit_normal(const WindowBox& win, const QRect& avail);
// A screen too short for every panel: the window's least height exceeds avail.height - 30.
bool too_short(int min_hint_height, const QRect& avail);
// Seconds between two re-fits of a maximized window that is wider than its screen.
inline constexpr double REFIT_THROTTLE_S = 60.0;
// Whether the safety net re-fits a maximized window now: it is wider than the screen (least
// width above avail.width + 2, or its frame more than 16 px past the right edge) and more than
// 60 s passed since the last re-fit (`last` 0: never).
bool refit_maximized_due(int min_hint_width, const QRect& frame, const QRect& avail, double now, double last);

}  // namespace velmora::ui::host_logic

namespace velmora::ui::host_logic {

// ---- audience screens: setting readers for the windows' start-up and content
// (host_logic_audience_windows.cpp) ----

// A setting taken as a truth value: null, false, 0, "" and an empty list or object are false,
// everything else is true (the caller's lookup supplies the default for a missing key).
bool setting_flag(const json::Json& v);

// One record of the `outputs` setting: whether that screen is switched on and the monitor it
// goes on (-1: an ordinary window). A missing record or field, or a `screen` that is no whole
// number, gives false and -1.
struct OutputSlot {
    bool enabled = false;
    int screen = -1;
};
OutputSlot output_slot(const json::Json& outputs, int i);

// The mirror player name of audience slot i ("vid" + i + 1).
QString mirror_name(int i);

// A text quoted the way the log's "%r" shows it: in single quotes (double quotes when the text
// holds a single quote and no double quote), with backslashes, the quote and control
// characters escaped.
QString quoted(const QString& s);

}  // namespace velmora::ui::host_logic

#include <QHash>
#include <QList>

namespace velmora::ui::host_logic {

// ---- rotation and queue lists, changeover and waits (host_logic_lists.cpp) ----

// One rotation row as the list draws it. Colours are colour names; an empty one is not set.
struct RotationRowInputs {
    int place = 1;  // the place in the rotation's own order, from 1
    QString name;
    qint64 waiting = 0;  // songs queued
    qint64 sung = 0;     // songs sung tonight
    bool on_break = false;
    bool on_stage = false;
    bool next = false;
    // The recorded next-song problem's text, set only when it belongs to this singer's first
    // queued song and this singer is next.
    std::optional<QString> problem;
    int ahead = -1;        // singers ahead; -1 when not waiting
    double seconds = 0.0;  // estimated seconds until this singer goes up
    QString current_singer_colour, next_singer_colour, muted_colour;
};
struct RotationRowLook {
    QString text;
    QString background;  // empty: not set
    QString foreground;  // empty: not set
    QString tooltip;
};
RotationRowLook rotation_row(const RotationRowInputs& in);
// "Up next", "Wait: 2 singer(s), about 2 min", "On break" or "Singing now".
QString wait_line(int ahead, double seconds, bool on_break);
// "0 singers", "1 singer", "12 singers".
QString singer_count(qint64 n);

// One queue row as the list draws it.
struct QueueRowInputs {
    int place = 1;
    QString title, artist, path;
    std::optional<double> duration;
    std::optional<qint64> key;
    std::optional<qint64> tempo;
    bool playing = false;
    double long_song_seconds = 300.0;
};
struct QueueRowLook {
    QString text;
    QString tooltip;
    bool long_song = false;     // longer than the limit
    bool needs_length = false;  // no length yet (none or 0): ask the library for one
};
QueueRowLook queue_row(const QueueRowInputs& in);
// "QUEUE  (select a singer)" without a singer, else "QUEUE • " and the name.
QString queue_header(const std::optional<QString>& singer_name);

// The changeover between two singers is kept within these bounds.
inline constexpr double CHANGEOVER_MIN = 20.0;
inline constexpr double CHANGEOVER_MAX = 150.0;
inline constexpr double CHANGEOVER_DEFAULT = 75.0;
// The changeover to use from the stored `changeover_seconds` (null when missing): 0, empty,
// false and null give 75; a text is read as a decimal number; anything that is no number gives
// 75; the result is held within 20 to 150.
double changeover(const json::Json& stored);
// Gaps between a song end and the next start outside 10 to 240 seconds teach nothing.
inline constexpr double LEARN_GAP_MIN = 10.0;
inline constexpr double LEARN_GAP_MAX = 240.0;
// The learned changeover after a measured gap: current × 0.8 + gap × 0.2 to the nearest tenth,
// or no value when the gap is outside 10 to 240 seconds.
std::optional<double> learn_changeover(double current, double gap);

// A wait in seconds as the marquee shows it: "about 1 minute", "4 minutes", "1 hr 15 min".
QString fmt_wait(double sec);
// The marquee's wait texts for the singers of `order`, from the wait list (singer id, seconds)
// in turn order: "up next" for the first entry, fmt_wait for the rest; singers not in the list
// get no entry.
QHash<qint64, QString> wait_texts(const std::vector<std::pair<qint64, double>>& wait_list,
                                  const QList<qint64>& order);

// A key or tempo pill's text and style sheet (`base_css` plus bold accent colour when the
// value is not neutral).
struct PillLook {
    QString text;
    QString style;
};
// Key (none counts as 0): "0", "+3", "-1".
PillLook key_pill(std::optional<qint64> key, const QString& accent, const QString& base_css);
// Tempo (none or 0 counts as 100): "100%", "95%".
PillLook tempo_pill(std::optional<qint64> tempo, const QString& accent, const QString& base_css);

}  // namespace velmora::ui::host_logic

namespace velmora::ui::host_logic {

// ---- show control: turns, countdown, tick and live labels (host_logic_show.cpp) ----

// The line for Next Singer when nobody is waiting (no singer) or the next singer has no song.
QString no_song_line(std::optional<qint64> singer, const QString& singer_name);
// "'Title' is an old web song and can't be played anymore. ..."
QString old_web_song_line(const QString& title);
// "Couldn't play 'Title' - it was left in the queue. Pick another song."
QString could_not_play_line(const QString& title);
// "Found 'Title' in a different folder - playing it from there"
QString found_elsewhere_line(const QString& title);
// How long an interruption fades the playing song: the setting `stop_fade_seconds` read as a
// number (a text that reads as one counts), at most 2.0; anything that is no number gives 2.0.
double interruption_fade(const json::Json& stop_fade_seconds);
// How long Stop fades: `stop_fade_seconds` read as a number; anything that is no number gives 4.0.
double stop_fade(const json::Json& stop_fade_seconds);
// Whether an ended song counts as sung: played to its end, or stopped at or after the threshold.
bool counts_as_sung(const QString& reason, double played, double threshold);
// The status line after a rotation song ended, sung or kept in the queue.
QString end_of_song_line(bool sung, const QString& singer_name, const QString& title);
// The countdown's length from `auto_play_delay`: a number (or a text that reads as one) cut
// toward zero; anything else counts as 15.
int countdown_seconds(const json::Json& auto_play_delay);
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
// The status line after "Put Last Song Back": the singer's name, or none when nothing was undone.
QString undo_line(const std::optional<QString>& singer_name);

}  // namespace velmora::ui::host_logic

// ---- show administration: renamed files, history import, New Night (admin_*.cpp) ----
class QDateTime;
namespace velmora::ui::host_logic {

// "Singer history updated: 3 renamed song(s) found under their new names."
QString renames_status_line(qint64 songs);
// The box after a rename list was imported: pairs read, then what the repair changed.
QString rename_list_result(qint64 read, qint64 songs, qint64 history, qint64 queue);
// The history import's question before reading a database; `source` may be empty.
QString import_question(const QString& source, const QString& chosen_path);
// The history import's result box text, counts grouped "1,234".
QString import_summary(qint64 singers_new, qint64 singers_existing, qint64 history_imported, qint64 history_skipped,
                       qint64 matched_to_library, qint64 keys_saved);
// The start-up offer's question for a rotation of `count` singers last used at `last_activity`
// ("yyyy-MM-dd HH:mm:ss", local time), or none when the rotation is empty, nothing is stored, or
// less than 8 hours have passed by `now`. Throws ValueError for a time that does not parse.
std::optional<QString> new_night_offer(qsizetype count, const QString& last_activity, const QDateTime& now);
// The status line after Bring Back Last Rotation.
QString bring_back_line(int brought);

}  // namespace velmora::ui::host_logic

// Orderly close and crash resume (host_logic_close.cpp)
namespace velmora::ui::host_logic {

// A backup is due on close when more than an hour (3600 s) has passed since `last_backup_at`
// (seconds since the epoch, a number or a text of one; missing, null, empty or unreadable count
// as 0, never backed up). At exactly 3600 s none is due.
bool backup_due(const json::Json& last_backup_at, double now);

// The oldest saved play position that is still offered back (3 hours).
inline constexpr double RESUME_MAX_AGE = 10800.0;
// The age of a save that has no readable time: far too old.
inline constexpr double RESUME_UNREADABLE_AGE = 1000000000.0;

// Seconds between `saved_at` (whole seconds since the epoch as text; empty counts as 0) and
// `now`; an unreadable text gives RESUME_UNREADABLE_AGE.
double resume_age(const QString& saved_at, double now);

// Whether the song of an interrupted turn is offered back: a save no older than RESUME_MAX_AGE
// of a file, not a web address.
bool resume_offered(double age, const QString& path);

// What the host sees of the offer for the song `title` of singer `who` saved at `pos` seconds.
struct ResumeOffer {
    // " at 1:23" (the saved position) from 5 s on, else empty.
    QString at;
    // The question box's rich text: names and title escaped.
    QString box_text;
    // Where the resumed song is taken: 3 s before the save, never below 0; none below 5 s
    // (the song starts from its beginning).
    std::optional<double> seek_to;
    // The status line after resuming, and after declining (plain text).
    QString resumed_line;
    QString declined_line;
};
ResumeOffer resume_offer(const QString& title, const QString& who, double pos);

}  // namespace velmora::ui::host_logic

#include <QList>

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
// What a pad plays at: the master soundboard volume (default 90) times the pad's own, rounded
// half to even, 0 to 100.
int pad_volume(const json::Json& soundboard_volume, const json::Json& e);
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

// Applying settings, theme, shortcuts and launchers (host_logic_settings.cpp)
#include <string>
#include <vector>
namespace velmora::ui::host_logic {

// The top-level keys present in `before` or in `after` whose values differ, compared whole as
// JSON (a key missing on one side holds no value there), in ascending code-point order.
std::vector<std::string> changed_keys(const json::Json& before, const json::Json& after);
// The log line after Save: "settings saved, changed: a, b", or "... changed: nothing".
QString settings_saved_log(const std::vector<std::string>& keys);

// What applying saved settings does, in the order the window runs it.
enum class ApplyStep {
    SingerPosition,    // the rotation's placement policy (always)
    Loudness,          // the loudness filter
    AudioDevices,      // karaoke and effects devices, background music, Vid 1's clip player
    LibraryFolders,    // removed folders, then added ones
    Reparse,           // the file-name pattern changed
    TagRescan,         // tag use or category source changed: scan times reset, full rescan
    PlainAudioOn,      // plain audio rows dropped from the library
    PlainAudioOff,     // full rescan brings them back
    SoundboardVolume,  // the effects player's volume and the pads playing now
    PadLabels,         // soundboard or meme pads changed
    OutputSet,         // which audience screens exist
    Theme,             // theme or text size (it reconfigures the screens and redraws itself)
    ScreenContent,     // the audience screens' content
    RefreshAll,        // something else changed: redraw the panels
    UpdateOutputs,     // the screens' pages (always)
    Songbook,          // publish the songbook
    SavedStatus,       // the closing status line (always)
};
struct ApplyPlan {
    std::vector<ApplyStep> steps;
    // Library folders as exact texts: removed ones in their old order, added ones in their new.
    QStringList removed_folders;
    QStringList added_folders;
    bool has(ApplyStep s) const;
};
// The steps a Save runs, given the settings before the dialog and as saved.
ApplyPlan apply_plan(const json::Json& before, const json::Json& after);
// "Left 1,234 plain audio files out of the karaoke library".
QString plain_audio_status(qint64 removed);
// The status line and the warning box text when the settings file could not be written.
QString settings_unsaved_status();
QString settings_unsaved_warning();

// The Hotkeys box's text.
QString hotkeys_text();

}  // namespace velmora::ui::host_logic

// Background music control (host_logic_bgm.cpp)
namespace velmora::ui::host_logic {

// The music as the host window's indicator shows it: heard, waiting for the singer to finish,
// or off (held by the host, or nothing to play).
enum class BgmState { Playing, Waiting, Off };

// Playing above a level of 0.5 (strictly); else waiting while not held and there is a playable
// track or a track on the active deck; else off.
BgmState bgm_state(double level, bool held, bool has_ok_tracks, const QString& current);

// The pulse while playing, 0 to 1, one full swing every 1.6 s of `t` (monotonic seconds).
double bgm_pulse(double t);

// What the indicator applies: the look key (state, and while playing the alpha step; others
// step 0), the pill's and the Background Music tab's style sheets.
struct BgmLook {
    BgmState state = BgmState::Off;
    int step = 0;
    QString pill_css;
    QString tab_css;
    friend bool operator==(const BgmLook& a, const BgmLook& b) { return a.state == b.state && a.step == b.step; }
};
// The look of `state` in the colours of `theme` (colour name to colour text; missing or empty
// entries fall back to the house colours); `pulse` is bgm_pulse's value, read only while playing.
BgmLook bgm_look(BgmState state, const json::Json& theme, double pulse);

// The BGM button's tooltip: the state in words, then how the button opens the music (its own
// window when `own_window`, else the section tab).
QString bgm_tooltip(BgmState state, const QString& title, bool own_window);

// The music volume the host window's stepper shows: the option "bgm_volume" with any fraction
// dropped (60 when missing or not a number).
int bgm_stepper_value(const json::Json& opt);

}  // namespace velmora::ui::host_logic

// Menu bar and section tabs (host_logic_sections.cpp; theme_text_or lives in host_logic_bgm.cpp)
namespace velmora::ui::host_logic {

// A colour text of the theme, or `fallback` when the table has none or an empty one.
QString theme_text_or(const json::Json& theme, const char* key, const char* fallback);

// The section tabs' style sheet in the colours of `theme` (accent, muted_text and text, each
// falling back to the house colour), with `glow` (the music tab's pulse rule) last.
QString section_tabs_css(const json::Json& theme, const QString& glow);

// The rotation's width while the music tab has the room: its width held between 300 and 380.
int bgm_room_rotation_width(int width);
// The rotation's and the queue's heights when the queue is split under a rotation `height` tall
// (at least 200 in all; the odd pixel goes to the queue).
std::pair<int, int> bgm_room_split(int height);

}  // namespace velmora::ui::host_logic
