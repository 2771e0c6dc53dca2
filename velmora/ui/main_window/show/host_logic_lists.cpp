// Texts and decisions of the rotation and queue lists: row texts, markers, colours and
// tooltips, the queue header, the changeover bounds and learning step, the marquee's wait texts
// and the key and tempo pills.

#include "velmora/ui/main_window/show/host_logic_lists.h"

#include "velmora/base/text.h"
#include "velmora/ui/settings/format.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QSet>

#include <cmath>
#include <string>

namespace velmora::ui::host_logic {

namespace {

const QString kWhite = QStringLiteral("#ffffff");
const QString kProblemRed = QStringLiteral("#b3261e");

QString bold_accent(const QString& accent) {
    return QStringLiteral("color:") + accent + QStringLiteral("; font-weight:bold;");
}

}  // namespace

QString wait_line(int ahead, double seconds, bool on_break) {
    if (ahead == 0) return QStringLiteral("Up next");
    if (ahead > 0) {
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
    if (in.on_break)
        marker = QStringLiteral("   ☕ ON BREAK");
    else if (in.on_stage)
        marker = QStringLiteral("   ♪ SINGING");
    else if (in.next)
        marker = QStringLiteral("   ▶ NEXT") + (in.waiting == 0 ? QStringLiteral("  (no song yet)") : QString());
    if (in.problem) marker += QStringLiteral("   ⚠ CHECK SONG FILE");

    const QString star = in.sung > 0 ? QStringLiteral("   ★%1 sung").arg(in.sung) : QString();
    RotationRowLook look;
    const QString head = QStringLiteral("%1").arg(in.place, 2) + QStringLiteral(".  ");
    look.name_at = head.size();
    look.name_length = in.name.size();
    look.text = head + in.name + marker +
                QStringLiteral("      (%1 song").arg(in.waiting) + (in.waiting == 1 ? QString() : QStringLiteral("s")) +
                QStringLiteral(")") + star;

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
    if (in.tempo && *in.tempo != 0 && *in.tempo != 100) extras << QStringLiteral("Tempo %1%").arg(*in.tempo);

    const bool has_length = in.duration && *in.duration > 0;
    const QString length = has_length ? dialogs::fmt_time(*in.duration) : QStringLiteral("--:--");

    QueueRowLook look;
    look.long_song = in.duration && *in.duration > in.long_song_seconds;
    look.needs_length = !in.duration || *in.duration == 0;
    QString t;
    if (in.playing) t = QStringLiteral("♪ NOW  ");
    t += QString::number(in.place) + QStringLiteral(". ") + in.title + QStringLiteral(" – ") + in.artist +
         QStringLiteral("   [") + length + QStringLiteral("]");
    if (!extras.isEmpty()) t += QStringLiteral("   ") + extras.join(QStringLiteral("  "));
    if (look.long_song && in.playing) t += QStringLiteral("   ⏱ LONG");
    look.text = t;
    look.tooltip = plain_tooltip(in.path + (look.long_song ? QStringLiteral("\nLong song") : QString()));
    return look;
}

QString queue_header(const std::optional<QString>& singer_name) {
    if (!singer_name) return QStringLiteral("QUEUE  (select a singer)");
    return QStringLiteral("QUEUE • ") + *singer_name;
}

double changeover(const json::Json& stored) {
    double v = CHANGEOVER_DEFAULT;
    if (stored.is_boolean()) {
        v = stored.get<bool>() ? 1.0 : CHANGEOVER_DEFAULT;
    } else if (stored.is_number()) {
        const double d = stored.get<double>();
        v = d == 0.0 ? CHANGEOVER_DEFAULT : d;
    } else if (const std::optional<double> d = json::number(stored)) {
        v = *d;
    }
    // A stored "nan" would make every estimate meaningless: it counts as no number.
    if (std::isnan(v)) v = CHANGEOVER_DEFAULT;
    if (v < CHANGEOVER_MIN) return CHANGEOVER_MIN;
    if (v > CHANGEOVER_MAX) return CHANGEOVER_MAX;
    return v;
}

std::optional<double> learn_changeover(double current, double gap) {
    if (!(gap >= LEARN_GAP_MIN && gap <= LEARN_GAP_MAX)) return std::nullopt;
    return text::round_to(current * 0.8 + gap * 0.2, 1);
}

QString fmt_wait(double sec) {
    const double m = sec / 60.0;
    if (!(m >= 2.0)) return QStringLiteral("about 1 minute");
    if (m < 10.0) return QStringLiteral("%1 minutes").arg(text::round_half_even_int(m));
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
        if (!wanted.contains(sid)) continue;
        out.insert(sid, k == 0 ? QStringLiteral("up next") : fmt_wait(seconds));
    }
    return out;
}

PillLook key_pill(std::optional<qint64> key, const QString& accent, const QString& base_css) {
    const qint64 k = key.value_or(0);
    if (k == 0) return {QStringLiteral("0"), base_css};
    return {text::signed_number(k), base_css + bold_accent(accent)};
}

PillLook tempo_pill(std::optional<qint64> tempo, const QString& accent, const QString& base_css) {
    const qint64 t = (!tempo || *tempo == 0) ? 100 : *tempo;
    return {QStringLiteral("%1%").arg(t), t == 100 ? base_css : base_css + bold_accent(accent)};
}

}  // namespace velmora::ui::host_logic
