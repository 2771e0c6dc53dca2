/*
 * Turns plain values into the wording and colours of the inbox: table cells, the status line, the
 * selected request's lines, questions and captions. Each function works from its arguments alone,
 * apart from the one that looks up the current year. status_label builds on connection_label,
 * which in turn uses count_text, phone_part and clock_text. Where names and error texts go into
 * markup, they pass through _esc first and the tags are put around them afterwards, so a new
 * rich-text builder must keep that order.
 */
#include "velmora/ui/requests_inbox/inbox_texts.h"

#include "velmora/requests/sheet.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace velmora::ui::requests_inbox {

namespace {

const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Pads to width 2 in base 10: 5 gives "05", 12 stays "12".
QString two_digits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// `inner` is inserted as markup, so callers escape it first. It is appended after arg() has filled
// in the colour, so a "%1" inside an error text is left as it is.
QString warning_span(const QString& inner) {
    return QStringLiteral("  <span style='color:%1'>\u26A0 ").arg(QLatin1String(WARN_COLOUR)) + inner +
           QStringLiteral("</span>");
}

QString count_text(qsizetype n) { return QStringLiteral("<b>") + QString::number(n) + QStringLiteral("</b> waiting"); }

}  // namespace

QString _esc(const QString& t) {
    if (t.isEmpty()) return QString();
    QString out = t;
    // The replacements below add ampersands of their own. If this one ran last, "<" would first
    // become "&lt;" and then "&amp;lt;", and the label would show the reference instead of the
    // sign.
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('\''), QLatin1String("&#x27;"));
    return out;
}

QString _short_date(const QString& ts, int this_year) {
    // Compiled once and reused. One-digit months and days pass, but only within the ten characters
    // tested: "2025-3-5" matches, while "2025-3-5 20:15" is cut to "2025-3-5 2" and does not.
    static const QRegularExpression date(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch m = date.match(ts.left(10));
    if (!m.hasMatch()) return QString();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits, not the calendar, so "2025-02-30" gets this far. An invalid date
    // has month 0, which would index MONTHS at -1 below.
    if (!d.isValid()) return QString();
    QString out = QLatin1String(MONTHS[d.month() - 1]) + QLatin1Char(' ') + QString::number(d.day());
    if (d.year() != this_year) out += QStringLiteral(", ") + QString::number(d.year());
    return out;
}

QString _short_date(const QString& ts) { return _short_date(ts, QDate::currentDate().year()); }

QString clock_text(const QTime& t, bool seconds) {
    // Hours 0 and 12 both leave remainder 0 and must read 12: 00:05 becomes "12:05 AM", 12:05
    // "12:05 PM" and 13:05 "1:05 PM".
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    QString out = QString::number(h12) + QLatin1Char(':') + two_digits(t.minute());
    if (seconds) out += QLatin1Char(':') + two_digits(t.second());
    out += t.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM");
    return out;
}

Cell time_cell(const QString& ts) {
    const std::optional<QDateTime> when = requests::parse_ts(ts);
    if (!when) return {ts, {}};
    return {clock_text(when->time(), false), {}};
}

Cell singer_cell(const QString& name, const std::optional<DuetAnswer>& duet) {
    QString text = name;
    // "Sam" with the partners Al and Kim reads "Sam (+ Al, Kim)".
    if (duet) text += QStringLiteral(" (+ ") + duet->partners.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (text.isEmpty()) text = QStringLiteral("?");
    return {text, {}};
}

Cell match_cell(const std::optional<QList<requests::Match>>& matches) {
    if (!matches) return {QStringLiteral("searching your library..."), QLatin1String(SEARCHING_COLOUR)};
    if (matches->isEmpty()) return {QStringLiteral("\u2014 not found \u2014"), QLatin1String(WARN_COLOUR)};
    // Takes the first entry as the best one, so this relies on the list arriving in ranked order.
    // The empty list has been dealt with above, as front() needs an element.
    const requests::Match& best = matches->front();
    QString text;
    // An unset count and a count of 0 both mean no star.
    if (best.sung_before.value_or(0) != 0) text = QStringLiteral("\u2605 ");
    text += best.song.artist + QStringLiteral(" - ") + best.song.title;
    return {text, {}};
}

Cell note_cell(const QString& note) {
    return {note, note.isEmpty() ? QString() : QString::fromLatin1(NOTE_COLOUR)};
}

// An error counts only while phone requests are on. Both non-empty results begin with their own
// spacing, so they can be appended directly, and connection_label takes an empty result to mean
// that phone requests are off.
QString phone_part(bool phone_on, const QString& phone_error) {
    if (!phone_on) return QString();
    if (!phone_error.isEmpty()) return warning_span(QStringLiteral("phone requests: ") + _esc(phone_error));
    return QStringLiteral(" \u00B7 \U0001F4F1 phone requests on");
}

namespace {

// Without a sheet link there are three outcomes: a known form gets the not-connected warning,
// phone requests alone get the count and their own part, and neither gives the hint to connect.
// With a sheet link the line holds the count, the interval, the last check, then any sheet error
// and the phone part.
QString connection_label(const StatusInputs& in) {
    const QString phone = phone_part(in.phone_on, in.phone_error);
    if (in.requests_url.isEmpty()) {
        if (!in.form_url.isEmpty())
            return count_text(in.waiting) +
                   QStringLiteral("  <span style='color:%1'>\u26A0 Your Google Form isn't connected: sign-ups typed "
                                  "into it won't show up. Click <b>Form link...</b>.</span>")
                       .arg(QLatin1String(WARN_COLOUR)) +
                   phone;
        if (!phone.isEmpty()) return count_text(in.waiting) + phone;
        return QStringLiteral("Not connected yet - click <b>Form link...</b> to connect your Google Form.");
    }
    // Exactly 0.0 must be caught before the conversion, or the epoch's own time of day would
    // appear as a last check. Other values go from seconds to milliseconds, 1.5 to 1500, and are
    // shown in local time.
    const QString last =
        in.last_ok == 0.0
            ? QStringLiteral("not yet")
            : clock_text(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(in.last_ok * 1000.0)).time(), true);
    const QString sheet_error = in.sheet_error.isEmpty() ? QString() : warning_span(_esc(in.sheet_error));
    return count_text(in.waiting) + QStringLiteral(" \u00B7 checks your Google Form every ") +
           QString::number(in.poll_seconds) + QStringLiteral(" seconds \u00B7 last check: ") + last + sheet_error +
           phone;
}

}  // namespace

// The failure is added outside connection_label, so it shows whichever of that function's branches
// returned.
QString status_label(const StatusInputs& in) {
    const QString failure = in.failure.isEmpty() ? QString() : warning_span(_esc(in.failure));
    return connection_label(in) + failure;
}

// Expects at least one name. The result is plain text; duet_line escapes the reason it is given,
// so escaping here would do it twice.
QString in_rotation_reason(const QStringList& in_rotation) {
    return in_rotation.join(QStringLiteral(" and ")) +
           (in_rotation.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
           QStringLiteral(" already in the rotation");
}

QString phone_text(bool linked, bool has_phone) {
    if (linked) return QStringLiteral("\U0001F4F1 known phone");
    if (has_phone) return QStringLiteral("\U0001F4F1 new phone");
    return QString();
}

QString phone_tip() {
    return QStringLiteral("A known phone was matched to this saved singer before, so their requests arrive with their "
                          "name. A new phone isn't matched to anyone until you tick \"Send their songs to this "
                          "phone\".");
}

QString song_entry(const requests::Match& m) {
    QString out;
    if (m.sung_before.value_or(0) != 0)
        out = QStringLiteral("\u2605 Their version (sung ") + QString::number(*m.sung_before) + QStringLiteral("x)  ");
    out += m.song.artist + QStringLiteral(" - ") + m.song.title;
    if (!m.song.discid.isEmpty()) out += QStringLiteral("   [") + m.song.discid + QLatin1Char(']');
    return out;
}

QString duet_line(const DuetAnswer& d) {
    QStringList links;
    // The link target is the position in `everyone`, so whoever resolves a click must use the same
    // list in the same order. The escaped name is joined on after both arg() calls, which keeps a
    // "%2" in a name from being replaced.
    for (qsizetype i = 0; i < d.everyone.size(); ++i)
        links << QStringLiteral("<a href='%1' style='color:%2'>").arg(i).arg(QLatin1String(LINK_COLOUR)) +
                     _esc(d.everyone[i]) + QStringLiteral("</a>");
    return QStringLiteral("\U0001F3A4 <b>Duet</b>: goes on <b>") + _esc(d.turn) + QStringLiteral("</b>'s turn (") +
           _esc(d.reason) + QStringLiteral("), singing with ") + _esc(d.partners.join(QStringLiteral(", "))) +
           QStringLiteral(". Put it on someone else's turn: ") + links.join(QStringLiteral(" \u00B7 "));
}

namespace {

// A caption shows "&" only when it is doubled; single ones would mark a shortcut key.
QString amp(const QString& t) {
    QString out = t;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

}  // namespace

// Either branch on the song count adds a fact, so the text after the dash is never empty. `last`
// is read only for a singer with songs sung.
QString candidate_line(const db::SimilarSinger& c, int this_year) {
    QStringList facts;
    if (c.tonight) facts << QStringLiteral("in the rotation now");
    if (c.sung != 0) {
        QString sung = QString::number(c.sung) + QStringLiteral(" song") +
                       (c.sung == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" sung");
        const QString last = _short_date(c.last, this_year);
        // A stored time that gives no short date drops just this part: "3 songs sung" still
        // stands.
        if (!last.isEmpty()) sung += QStringLiteral(", last on ") + last;
        facts << sung;
    } else {
        facts << QStringLiteral("no songs sung yet");
    }
    return QStringLiteral("\u2022 <b>") + _esc(c.name) + QStringLiteral("</b> \u2014 ") +
           facts.join(QStringLiteral(" \u00B7 "));
}

// Only `name` is escaped. The lines are expected as finished markup, as candidate_line returns
// them; escaping them here would show their tags as text.
QString same_singer_text(const QString& name, const QStringList& lines) {
    return QStringLiteral("Is <b>") + _esc(name) + QStringLiteral("</b> the same person as ") +
           (lines.size() == 1 ? QStringLiteral("this singer") : QStringLiteral("one of these singers")) +
           QStringLiteral("?<br><br>") + lines.join(QStringLiteral("<br>"));
}

QString yes_caption(const QString& saved_name) { return QStringLiteral("Yes, it's ") + amp(saved_name); }

QString no_caption(const QString& name) {
    return QStringLiteral("No, new singer \u201C") + amp(name) + QStringLiteral("\u201D");
}

QString remember_caption(const QString& name) {
    return QStringLiteral("Remember it: when \u201C") + amp(name) + QStringLiteral("\u201D signs up, it's that singer");
}

// The name goes in unescaped and the break is "\n\n", so this belongs in a plain-text box; a
// rich-text one would read the name as markup.
QString unmatch_text(const QString& singer) {
    return QStringLiteral("Unmatch this phone from ") + singer + QStringLiteral("?\n\n") + singer +
           QStringLiteral("'s songs will disappear from that phone, and its next request comes in as a new phone.");
}

QString searched_status(const QString& name) {
    return QStringLiteral("Pick the song for ") + (name.isEmpty() ? QStringLiteral("them") : name) +
           QStringLiteral(" in the library, then add it as usual.");
}

// `query` is used only when something was logged; any count other than 0 gives the "Added" text.
QString wanted_status(const QString& query, int count) {
    if (count == 0) return QStringLiteral("Nothing logged - the request has no song text");
    return QStringLiteral("Added '") + query + QStringLiteral("' to Songs We Didn't Have");
}

QString dismiss_all_text(qsizetype count) {
    return QStringLiteral("Clear all ") + QString::number(count) + QStringLiteral(" waiting requests from the inbox?");
}

}  // namespace velmora::ui::requests_inbox
