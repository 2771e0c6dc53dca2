#include "velmora/ui/requests_inbox/inbox_texts.h"

#include "velmora/requests/sheet.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace velmora::ui::requests_inbox {

namespace {

const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString two_digits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString warning_span(const QString& inner) {
    return QStringLiteral("  <span style='color:%1'>\u26A0 ").arg(QLatin1String(WARN_COLOUR)) + inner +
           QStringLiteral("</span>");
}

QString count_text(qsizetype n) { return QStringLiteral("<b>") + QString::number(n) + QStringLiteral("</b> waiting"); }

}  // namespace

QString _esc(const QString& t) {
    if (t.isEmpty()) return QString();
    QString out = t;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('\''), QLatin1String("&#x27;"));
    return out;
}

QString _short_date(const QString& ts, int this_year) {
    static const QRegularExpression date(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    const QRegularExpressionMatch m = date.match(ts.left(10));
    if (!m.hasMatch()) return QString();
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return QString();
    QString out = QLatin1String(MONTHS[d.month() - 1]) + QLatin1Char(' ') + QString::number(d.day());
    if (d.year() != this_year) out += QStringLiteral(", ") + QString::number(d.year());
    return out;
}

QString _short_date(const QString& ts) { return _short_date(ts, QDate::currentDate().year()); }

QString clock_text(const QTime& t, bool seconds) {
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
    if (duet) text += QStringLiteral(" (+ ") + duet->partners.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (text.isEmpty()) text = QStringLiteral("?");
    return {text, {}};
}

Cell match_cell(const std::optional<QList<requests::Match>>& matches) {
    if (!matches) return {QStringLiteral("searching your library..."), QLatin1String(SEARCHING_COLOUR)};
    if (matches->isEmpty()) return {QStringLiteral("\u2014 not found \u2014"), QLatin1String(WARN_COLOUR)};
    const requests::Match& best = matches->front();
    QString text;
    if (best.sung_before.value_or(0) != 0) text = QStringLiteral("\u2605 ");
    text += best.song.artist + QStringLiteral(" - ") + best.song.title;
    return {text, {}};
}

Cell note_cell(const QString& note) {
    return {note, note.isEmpty() ? QString() : QString::fromLatin1(NOTE_COLOUR)};
}

QString phone_part(bool phone_on, const QString& phone_error) {
    if (!phone_on) return QString();
    if (!phone_error.isEmpty()) return warning_span(QStringLiteral("phone requests: ") + _esc(phone_error));
    return QStringLiteral(" \u00B7 \U0001F4F1 phone requests on");
}

QString status_label(const StatusInputs& in) {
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
    const QString last =
        in.last_ok == 0.0
            ? QStringLiteral("not yet")
            : clock_text(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(in.last_ok * 1000.0)).time(), true);
    const QString sheet_error = in.sheet_error.isEmpty() ? QString() : warning_span(_esc(in.sheet_error));
    return count_text(in.waiting) + QStringLiteral(" \u00B7 checks your Google Form every ") +
           QString::number(in.poll_seconds) + QStringLiteral(" seconds \u00B7 last check: ") + last + sheet_error +
           phone;
}

QString in_rotation_reason(const QStringList& in_rotation) {
    return in_rotation.join(QStringLiteral(" and ")) +
           (in_rotation.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
           QStringLiteral(" already in the rotation");
}

}  // namespace velmora::ui::requests_inbox
