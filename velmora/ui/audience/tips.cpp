/*
 * Each service setting is trimmed, loses a leading profile address, then loses the signs and
 * slashes around the name, and a name that survives gets the service's prefix put back. The free
 * text setting skips those steps and is only trimmed. The resulting entries are then joined into
 * one line, so both the order of the table and the free text coming last show in the output.
 */
#include "velmora/ui/audience/tips.h"

#include "velmora/base/text.h"
#include "velmora/config/settings.h"

#include <QRegularExpression>

namespace velmora::ui {
namespace {

// The key is a borrowed pointer, so the setting it points at must outlive the table.
struct TipService {
    const config::TextSetting* key;
    QString label;
    QRegularExpression address;  // the profile address part at the very start of the text
    QString strip_set;           // dropped from both ends of what remains
    QString handle_prefix;
};

// Escaping keeps the dot literal; unescaped, "venmo.com" would also match "venmoxcom".
QString host(const char* name) { return QRegularExpression::escape(QString::fromLatin1(name)); }

// host_part is inserted as pattern text, so callers escape host names first. Alternatives in it
// need a group of their own, as PayPal's have, or the start anchor would bind only the first.
QRegularExpression address(const QString& host_part) {
    return QRegularExpression(QStringLiteral("^(?:https?://)?(?:www\\.)?") + host_part);
}

const QList<TipService>& services() {
    // Built on the first call and kept, so the patterns are not made again for each call.
    static const QList<TipService> list = {
        {&config::setting::TipVenmo, QStringLiteral("Venmo"), address(host(VENMO_HOST) + QStringLiteral("/(?:u/)?")),
         QStringLiteral("@/ "), QStringLiteral("@")},
        {&config::setting::TipCashapp, QStringLiteral("Cash App"), address(host(CASHAPP_HOST) + QStringLiteral("/")),
         QStringLiteral("$/ "), QStringLiteral("$")},
        {&config::setting::TipPaypal, QStringLiteral("PayPal"),
         address(QStringLiteral("(?:%1/|%2/paypalme/)").arg(host(PAYPAL_SHORT_HOST), host(PAYPAL_HOST))),
         QStringLiteral("@/ "), QString::fromLatin1(PAYPAL_SHORT_HOST) + QLatin1Char('/')},
    };
    return list;
}

// The setting as trimmed text.
QString setting_text(const config::Settings& settings, const config::TextSetting& key) { return text::strip(settings.get(key)); }

// The set is a collection of single characters, not a prefix; those inside the text stay. Text
// made up only of them gives an empty result.
QString strip_chars(const QString& s, const QString& set) {
    qsizetype a = 0, b = s.size();
    while (a < b && set.contains(s[a])) ++a;
    while (b > a && set.contains(s[b - 1])) --b;
    return s.mid(a, b - a);
}

}  // namespace

QList<TipEntry> tip_entries(const config::Settings& settings) {
    QList<TipEntry> entries;
    for (const TipService& service : services()) {
        QString value = setting_text(settings, *service.key);
        const QRegularExpressionMatch m = service.address.match(value);
        if (m.hasMatch()) value.remove(0, m.capturedLength());
        const QString name = strip_chars(value, service.strip_set);
        if (!name.isEmpty()) entries.append({service.label, service.handle_prefix + name});
    }
    const QString other = setting_text(settings, config::setting::TipOther);
    if (!other.isEmpty()) entries.append({QString(), other});
    return entries;
}

QString tip_line(const QList<TipEntry>& entries) {
    if (entries.isEmpty()) return QString();
    QStringList pieces;
    // An empty label would leave a leading blank, which the strip removes.
    for (const TipEntry& e : entries) pieces << text::strip(e.label + QLatin1Char(' ') + e.handle);
    return QStringLiteral("TIP YOUR KJ:  ") + pieces.join(QStringLiteral("   \u2022   "));
}

}  // namespace velmora::ui
