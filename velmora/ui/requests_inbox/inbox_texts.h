#pragma once
// The Requests Inbox's texts and colours, worked out from plain values so that a table of cases
// covers them without a window: the cells of one request row, the status line above the list,
// the reasons of a duet's turn, and the escaping and short dates of its rich-text labels.
//
// Pure functions: any thread may call them.

#include "velmora/db/records.h"
#include "velmora/requests/ranking.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace velmora::ui::requests_inbox {

// The inbox's colours.
inline constexpr const char* NOTE_COLOUR = "#ffd54f";       // notes and the duet line
inline constexpr const char* WARN_COLOUR = "#e08a3c";       // warnings, requests with no match
inline constexpr const char* SEARCHING_COLOUR = "#9aa0a6";  // requests still being searched
inline constexpr const char* LINK_COLOUR = "#8ab4f8";       // the duet line's name links

// Who a duet request goes to: the person on whose turn it goes, the others in sign-up order,
// the reason shown to the host, and every person in sign-up order (the turn name included).
struct DuetAnswer {
    QString turn;
    QStringList partners;
    QString reason;
    QStringList everyone;
    bool operator==(const DuetAnswer&) const = default;
};

// One cell of the request table: its text and its colour (empty: the table's own).
struct Cell {
    QString text;
    QString colour;
    bool operator==(const Cell&) const = default;
};

// Text for a rich-text label: & < > " and ' as references (ampersand first, so a reference
// already in the text is escaped again); "" for an empty text.
QString _esc(const QString& t);

// "Mar 5" for a stored time of `this_year` ("2025-03-05 20:15:00"), "Mar 5, 2024" for another
// year; "" when the first ten characters are not a "YYYY-MM-DD" date. English month names.
QString _short_date(const QString& ts, int this_year);
// The same with the current local year.
QString _short_date(const QString& ts);

// "9:05 PM": a time of day on the 12-hour clock without a leading zero, English AM/PM.
QString clock_text(const QTime& t, bool seconds);

// The "Time" cell: the stamp's time of day when parse_ts reads it, else the stamp as stored.
Cell time_cell(const QString& ts);
// The "Singer" cell: the name, with a duet's partners in brackets; "?" when empty.
Cell singer_cell(const QString& name, const std::optional<DuetAnswer>& duet);
// The "Best match in your library" cell: no answer yet (searching), an empty answer (not
// found) or the first match, starred when the singer has sung that very file before.
Cell match_cell(const std::optional<QList<requests::Match>>& matches);
// The "Note" cell: the note, yellow when there is one.
Cell note_cell(const QString& note);

// What the status line is made of.
struct StatusInputs {
    QString requests_url;     // the sign-up sheet's link
    QString form_url;         // the sign-up form's page address
    double last_ok = 0.0;     // the sheet's last good read, seconds since the epoch; 0: none yet
    QString sheet_error;      // the sheet's last problem
    bool phone_on = false;    // phone requests are switched on
    QString phone_error;      // the phone client's last problem
    qsizetype waiting = 0;    // requests listed
    int poll_seconds = 30;
    QString failure = {};     // why the host's last change here failed (plain text); "" when it didn't
};

// The phone part of the status line: "" when phone requests are off, their error, or "on".
QString phone_part(bool phone_on, const QString& phone_error);
// The status line above the list (rich text; the error and failure texts arrive plain and are
// escaped here), a failed change last.
QString status_label(const StatusInputs& in);

// The reasons of a duet's turn.
inline constexpr const char* REASON_FEWEST = "fewest songs waiting";
inline constexpr const char* REASON_FIRST = "first name on the sign-up";
// "Sam is already in the rotation", "Sam and Al are already in the rotation".
QString in_rotation_reason(const QStringList& in_rotation);

// ---- the panel of the selected request ----

// The phone line: "📱 known phone" when the request's phone (or its stored singer) is tied to a
// saved singer, "📱 new phone" for a phone tied to no one, "" without a phone.
QString phone_text(bool linked, bool has_phone);
// The phone line's tooltip.
QString phone_tip();
// One song choice: "★ Their version (sung 3x)  Band - Song   [KX100-07]"; the star part only
// for a copy this singer has sung, the bracket only with a disc id.
QString song_entry(const requests::Match& m);
// The placeholders of an empty song list.
inline constexpr const char* SEARCHING_ENTRY = "(searching your library...)";
inline constexpr const char* NO_MATCH_ENTRY = "(no match - use Search the library)";
// The duet line (rich text). Every name is escaped; the link of the i-th name of `everyone`
// carries the target "i", so a click can hand back the plain name whatever it holds.
QString duet_line(const DuetAnswer& d);

// ---- the same-singer question ----

// "• <b>Jerry S</b> — in the rotation now · 3 songs sung, last on Mar 5"; dates of
// `this_year` carry no year.
QString candidate_line(const db::SimilarSinger& c, int this_year);
// The question (rich text, the typed name escaped) over the candidates' lines.
QString same_singer_text(const QString& name, const QStringList& lines);
// Button and check-box captions: plain text, every "&" doubled so a name shows whole.
QString yes_caption(const QString& saved_name);
QString no_caption(const QString& name);
QString remember_caption(const QString& name);

// ---- closing requests ----

// The "Unmatch phone" question (plain text).
QString unmatch_text(const QString& singer);
// After handing a request to the library search; an empty name reads "them".
QString searched_status(const QString& name);
// After logging a request as wanted; `count` is what add_wanted returned (0: nothing logged).
QString wanted_status(const QString& query, int count);
// The "Dismiss all?" question.
QString dismiss_all_text(qsizetype count);

}  // namespace velmora::ui::requests_inbox
