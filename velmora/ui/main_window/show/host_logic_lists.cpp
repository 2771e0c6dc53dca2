// Texts and decisions of the rotation and queue lists: row texts, markers, colours and
// tooltips, the queue header, the changeover's learning step, the marquee's wait texts
// and the key and tempo pills.

#include "velmora/ui/main_window/show/host_logic_lists.h"

#include "velmora/base/text.h"
#include "velmora/ui/settings/format.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <string>

namespace velmora::ui::host_logic {

namespace {

const QString kWhite = QStringLiteral("#ffffff");
const QString kProblemRed = QStringLiteral("#b3261e");

QString bold_accent(const QString& accent) {
    return QStringLiteral("color:") + accent + QStringLiteral("; font-weight:bold;");
}

// How far a rotation row has given way (fit_rotation_row), from nothing cut.
struct RowCut {
    std::optional<QString> name;  // the name as cut; none: whole
    bool narrow_gap = false;
    int sung = 0;    // 0: "★N sung", 1: "★N", 2: gone
    int counts = 0;  // 0: "(N songs)", 1: "(N)", 2: gone
    bool note_gone = false;
    bool problem_short = false;
};

// The row as drawn: the name kept apart from the numbers and marks around it.
QString row_text(const RotationRowParts& p, const RowCut& cut) {
    // Without the isolate, a right-to-left name could reorder the place number, the marker and the
    // counts drawn beside it.
    QString t = p.head + text::isolate(cut.name.value_or(p.name)) + p.marker;
    if (!cut.note_gone) t += p.note;
    if (!p.problem.isEmpty()) t += cut.problem_short ? QStringLiteral("   ⚠") : p.problem;
    const QString gap = cut.narrow_gap ? QStringLiteral("   ") : QStringLiteral("      ");
    if (cut.counts == 0)
        t += gap + QStringLiteral("(%1 song").arg(p.waiting) + (p.waiting == 1 ? QString() : QStringLiteral("s")) +
             QStringLiteral(")");
    else if (cut.counts == 1)
        t += gap + QStringLiteral("(%1)").arg(p.waiting);
    // A sung count of 0 draws nothing at any cut level, while a waiting count of 0 still draws "(0
    // songs)".
    if (p.sung > 0 && cut.sung == 0) t += QStringLiteral("   ★%1 sung").arg(p.sung);
    if (p.sung > 0 && cut.sung == 1) t += QStringLiteral("  ★%1").arg(p.sung);
    return t;
}

const QChar kEllipsis(0x2026);

// The longest start of `text` that, with "…" after it, is at most `room` wide, keeping at least
// `keep` characters; `text` itself when it fits whole.
QString cut_end(const QString& text, int room, qsizetype keep, const std::function<int(const QString&)>& width) {
    if (width(text) <= room) return text;
    // The text is already at its shortest allowed length, so it comes back whole even though it is
    // wider than `room`.
    if (keep >= text.size()) return text;
    // `lo` starts at a length that is never measured, so when nothing fits the result is `keep`
    // characters and "…", still too wide. Callers have to measure again. `hi` leaves out the whole
    // text, which is known not to fit.
    qsizetype lo = keep;
    qsizetype hi = text.size() - 1;
    // The widths of a text's starts grow with their length: the longest start that fits.
    while (lo < hi) {
        // Rounding up makes `lo = mid` move forward. With lo 3 and hi 4, rounding down would give
        // mid 3 again and the loop would not end.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (width(text.left(mid) + kEllipsis) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo) + kEllipsis;
}

}  // namespace

QString fit_rotation_row(const RotationRowParts& p, int room, const std::function<int(const QString&)>& width) {
    RowCut cut;
    // Captures `cut` by reference, so each call measures the row with the cuts made up to then.
    const auto fits = [&] { return width(row_text(p, cut)) <= room; };
    if (fits()) return row_text(p, cut);
    // The room the name has beside the rest of the row as it stands now.
    const auto name_room = [&] {
        RowCut bare = cut;
        // This is an empty name, not an absent one: with no value in `name`, row_text would put
        // the whole name back and the room would come out too small.
        bare.name = QString();
        return room - width(row_text(p, bare));
    };
    const qsizetype kept = std::min<qsizetype>(p.name.size(), ROTATION_NAME_KEPT);
    if (p.name.size() > kept) {
        // The rest of the row is still uncut here, so a long name gives way first. The widths of
        // the pieces need not add up exactly to the width of the row, so the row is measured again
        // as a whole. If it is still too wide, the name goes down to its first 20 characters and
        // "…" before anything else is touched.
        cut.name = cut_end(p.name, name_room(), kept, width);
        if (fits()) return row_text(p, cut);
        cut.name = p.name.left(kept) + kEllipsis;
    }
    // The steps add up: each keeps what the earlier ones gave away, so their order decides what
    // the host loses first. A step that changes nothing in this row, such as the sung steps at a
    // count of 0, only measures the same text again.
    const std::function<void()> steps[] = {
        [&] { cut.narrow_gap = true; },
        [&] { cut.sung = 1; },
        [&] { cut.sung = 2; },
        [&] { cut.counts = p.note.isEmpty() ? 1 : 2; },
        [&] { cut.counts = 2; },
        [&] { cut.note_gone = true; },
        [&] { cut.problem_short = true; },
    };
    for (const auto& step : steps) {
        step();
        if (fits()) return row_text(p, cut);
    }
    // Starts again from the whole name, now with the room that the shortened rest leaves. At least
    // one character stays, or none when the name is empty.
    cut.name = cut_end(p.name, name_room(), std::min<qsizetype>(p.name.size(), 1), width);
    // The last resort cuts the row as a whole from its end, so here the counts, the marker and
    // even the place can go. With almost no room, "…" is all that is left.
    QString row = cut_end(row_text(p, cut), room, 0, width);
    // A cut inside the name still ends its isolate.
    if (row.contains(QChar(text::FSI)) && !row.contains(QChar(text::PDI))) row += QChar(text::PDI);
    return row;
}

QStringList rotation_row_data(const RotationRowParts& p) {
    return {p.head, p.name, p.marker, p.note, p.problem, QString::number(p.waiting), QString::number(p.sung)};
}

// Reads the entries by position, so their order has to match rotation_row_data: a new field needs
// a change in both functions and in the length checked here. A count that does not parse as a
// whole number makes the whole list unreadable.
std::optional<RotationRowParts> rotation_row_from_data(const QStringList& d) {
    if (d.size() != 7) return std::nullopt;
    bool ok_waiting = false;
    bool ok_sung = false;
    RotationRowParts p{d[0], d[1], d[2], d[3], d[4], d[5].toLongLong(&ok_waiting), d[6].toLongLong(&ok_sung)};
    if (!ok_waiting || !ok_sung) return std::nullopt;
    return p;
}

QString wait_line(int ahead, double seconds, bool on_break) {
    // `ahead` decides first: `on_break` matters only when `ahead` is negative.
    if (ahead == 0) return QStringLiteral("Up next");
    if (ahead > 0) {
        // Cuts towards zero where fmt_wait rounds: 179 seconds reads "about 2 min" and 59 seconds
        // "about 0 min".
        const auto minutes = static_cast<long long>(std::trunc(seconds / 60.0));
        return QStringLiteral("Wait: %1 singer(s), about %2 min").arg(ahead).arg(minutes);
    }
    return on_break ? QStringLiteral("On break") : QStringLiteral("Singing now");
}

QString singer_count(qint64 n) {
    return QString::number(n) + QStringLiteral(" singer") + (n == 1 ? QString() : QStringLiteral("s"));
}

RotationRowLook rotation_row(const RotationRowInputs& in) {
    QString marker;
    // Just one marker is drawn: a break hides the stage, and the stage hides the next place.
    if (in.on_break)
        marker = QStringLiteral("   ☕ ON BREAK");
    else if (in.on_stage)
        marker = QStringLiteral("   ♪ SINGING");
    else if (in.next)
        marker = QStringLiteral("   ▶ NEXT");

    RotationRowLook look;
    RotationRowParts& p = look.parts;
    // The place is padded to two characters, so 7 gives " 7.  " and 12 gives "12.  ".
    p.head = QStringLiteral("%1").arg(in.place, 2) + QStringLiteral(".  ");
    p.name = in.name;
    p.marker = marker;
    if (!in.on_break && !in.on_stage && in.next && in.waiting == 0) p.note = QStringLiteral("  (no song yet)");
    if (in.problem) p.problem = QStringLiteral("   ⚠ CHECK SONG FILE");
    p.waiting = in.waiting;
    p.sung = in.sung;
    look.text = row_text(p, RowCut{});

    // The colours rank differently from the markers: a singer who is both on stage and on break
    // has the break marker but the stage colours. A problem outranks the next singer's colour, and
    // a break sets only the text colour and leaves the background unset.
    if (in.on_stage) {
        look.background = in.current_singer_colour;
        look.foreground = kWhite;
    } else if (in.problem) {
        look.background = kProblemRed;
        look.foreground = kWhite;
    } else if (in.next) {
        look.background = in.next_singer_colour;
        look.foreground = kWhite;
    } else if (in.on_break) {
        look.foreground = in.muted_colour;
    }

    QString tip;
    if (in.problem) tip = QStringLiteral("⚠ ") + *in.problem + QStringLiteral("\n\n");
    tip += in.name + QStringLiteral("\n") + wait_line(in.ahead, in.seconds, in.on_break) +
           QStringLiteral("\nSung tonight: %1   Songs waiting: %2").arg(in.sung).arg(in.waiting) +
           QStringLiteral("\nDouble-click for song history • right-click for options • drag to reorder • "
                          "drop songs here to queue • Delete to remove");
    look.tooltip = plain_tooltip(tip);
    return look;
}

QueueRowLook queue_row(const QueueRowInputs& in) {
    QStringList extras;
    const qint64 key = in.key.value_or(0);
    if (key != 0) extras << QStringLiteral("Key ") + text::signed_number(key);
    // Tempo 0 is treated as 100, as in tempo_pill, so neither is listed.
    if (in.tempo && *in.tempo != 0 && *in.tempo != 100) extras << QStringLiteral("Tempo %1%").arg(*in.tempo);

    const bool has_length = in.duration && *in.duration > 0;
    const QString length = has_length ? dialogs::fmt_time(*in.duration) : QStringLiteral("--:--");

    QueueRowLook look;
    // A song exactly at the limit is not long: 300 seconds against a limit of 300 stays unmarked.
    look.long_song = in.duration && *in.duration > in.long_song_seconds;
    // Not the opposite of `has_length`: a negative length also shows as "--:--", but does not ask
    // the library for one.
    look.needs_length = !in.duration || *in.duration == 0;
    QString t;
    if (in.playing) t = QStringLiteral("♪ NOW  ");
    t += QString::number(in.place) + QStringLiteral(". ") + in.title + QStringLiteral(" – ") + in.artist +
         QStringLiteral("   [") + length + QStringLiteral("]");
    if (!extras.isEmpty()) t += QStringLiteral("   ") + extras.join(QStringLiteral("  "));
    // The row text marks a long song only while it plays; for the other rows the tooltip tells it.
    if (look.long_song && in.playing) t += QStringLiteral("   ⏱ LONG");
    look.text = t;
    look.tooltip = plain_tooltip(in.path + (look.long_song ? QStringLiteral("\nLong song") : QString()));
    return look;
}

QString queue_header(const std::optional<QString>& singer_name) {
    if (!singer_name) return QStringLiteral("QUEUE  (select a singer)");
    return QStringLiteral("QUEUE • ") + *singer_name;
}

std::optional<double> learn_changeover(double current, double gap) {
    // Written as a negated range so that a NaN gap, which fails both comparisons, is turned away
    // too. Gaps of exactly 10 and 240 seconds still count.
    if (!(gap >= LEARN_GAP_MIN && gap <= LEARN_GAP_MAX)) return std::nullopt;
    // One gap moves the value by a fifth of the difference: 60 seconds with a gap of 100 gives 48
    // + 20 = 68.0.
    return text::round_to(current * 0.8 + gap * 0.2, 1);
}

QString fmt_wait(double sec) {
    const double m = sec / 60.0;
    // The negated test also sends NaN here, along with every wait below two minutes.
    if (!(m >= 2.0)) return QStringLiteral("about 1 minute");
    if (m < 10.0) return QStringLiteral("%1 minutes").arg(text::round_half_even_int(m));
    // From ten minutes up the wait goes to the nearest 5: 58 minutes is 11.6 fives, which rounds
    // to 12 and gives 60. The hour test therefore has to use the rounded value, and 58 minutes
    // reads "1 hr".
    const long long big = text::round_half_even_int(m / 5.0) * 5;
    if (big < 60) return QStringLiteral("%1 minutes").arg(big);
    const long long h = big / 60, r = big % 60;
    QString out = QString::number(h) + QStringLiteral(" hr") + (h == 1 ? QString() : QStringLiteral("s"));
    if (r != 0) out += QStringLiteral(" %1 min").arg(r);
    return out;
}

QHash<qint64, QString> wait_texts(const std::vector<std::pair<qint64, double>>& wait_list,
                                  const QList<qint64>& order) {
    const QSet<qint64> wanted(order.begin(), order.end());
    QHash<qint64, QString> out;
    for (std::size_t k = 0; k < wait_list.size(); ++k) {
        const auto& [sid, seconds] = wait_list[k];
        // Skipped entries still count towards `k`: when the first singer in the list is not in
        // `order`, nobody gets "up next". An id listed twice keeps the text of its later entry.
        if (!wanted.contains(sid)) continue;
        out.insert(sid, k == 0 ? QStringLiteral("up next") : fmt_wait(seconds));
    }
    return out;
}

PillLook key_pill(std::optional<qint64> key, const QString& accent, const QString& base_css) {
    const qint64 k = key.value_or(0);
    if (k == 0) return {QStringLiteral("0"), base_css};
    // The accent goes last so that its colour wins over one in `base_css`, which has to end where
    // another declaration can follow.
    return {text::signed_number(k), base_css + bold_accent(accent)};
}

PillLook tempo_pill(std::optional<qint64> tempo, const QString& accent, const QString& base_css) {
    const qint64 t = (!tempo || *tempo == 0) ? 100 : *tempo;
    return {QStringLiteral("%1%").arg(t), t == 100 ? base_css : base_css + bold_accent(accent)};
}

}  // namespace velmora::ui::host_logic
