#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Rotation and queue lists, changeover and waits (host_logic_lists.cpp).

#include "velmora/base/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>
#include <utility>
#include <vector>

namespace velmora::ui::host_logic {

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
// The pieces of a rotation row, in the order they are drawn; `text` of the row is all of them
// at their longest, the name between Unicode isolates there (text::isolate) and plain here.
struct RotationRowParts {
    QString head;     // " 1.  "
    QString name;     // the singer's name, whole
    QString marker;   // "   ▶ NEXT", "   ♪ SINGING", "   ☕ ON BREAK" or empty
    QString note;     // "  (no song yet)" for the singer up next with no song, else empty
    QString problem;  // "   ⚠ CHECK SONG FILE" or empty
    qint64 waiting = 0;
    qint64 sung = 0;
};
struct RotationRowLook {
    QString text;
    // What a row too wide for its list is made of again, shorter (fit_rotation_row).
    RotationRowParts parts;
    QString background;  // empty: not set
    QString foreground;  // empty: not set
    QString tooltip;
};
RotationRowLook rotation_row(const RotationRowInputs& in);
// The names up to this many characters are never cut while anything else of the row can give.
inline constexpr int ROTATION_NAME_KEPT = 20;
// The row as drawn in `room` pixels, where `width` measures a text in the list's font. The row
// gives way in this order until it fits: a name longer than ROTATION_NAME_KEPT characters is cut
// towards that length; the gap before the counts narrows; "★N sung" becomes "★N", then goes; the
// song count becomes "(N)" (and goes at once where "(no song yet)" says the same), then goes;
// "(no song yet)" goes; "⚠ CHECK SONG FILE" becomes "⚠"; then the name is cut further; a row that
// still does not fit is cut at its end. The place and the marker (▶ NEXT, ♪ SINGING, ☕ ON BREAK)
// are never cut while the name can give. A cut ends in "…".
QString fit_rotation_row(const RotationRowParts& parts, int room, const std::function<int(const QString&)>& width);
// The parts as the list keeps them in a row's data, and back (an unreadable list gives no parts).
QStringList rotation_row_data(const RotationRowParts& parts);
std::optional<RotationRowParts> rotation_row_from_data(const QStringList& data);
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
