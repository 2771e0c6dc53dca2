#pragma once
// The host's tip services as the audience reads them: the four tip settings become a clean list
// of entries (one per service that is set), and the list becomes one tip line.
//
// Free functions without state; called on the GUI thread.

#include <QList>
#include <QString>

namespace velmora::config {
class Settings;
}

namespace velmora::ui {

// One tip service as shown: `label` is "Venmo", "Cash App", "PayPal" or empty for the free
// text; `handle` is "@name", "$name", "paypal.me/name" or the free text as typed.
struct TipEntry {
    QString label;
    QString handle;
    bool operator==(const TipEntry&) const = default;
};

// The public hosts of the services' profile addresses.
inline constexpr const char* VENMO_HOST = "venmo.com";
inline constexpr const char* CASHAPP_HOST = "cash.app";
inline constexpr const char* PAYPAL_SHORT_HOST = "paypal.me";
inline constexpr const char* PAYPAL_HOST = "paypal.com";

// Entries for "tip_venmo", "tip_cashapp", "tip_paypal" and "tip_other", in that order, for the
// ones whose cleaned value is not empty. A pasted profile address (scheme, "www." and host
// matched exactly, letter case included) loses its address part; the service's own "@" or "$",
// slashes and blanks around the name are dropped. A value that is not text counts as empty.
QList<TipEntry> tip_entries(const config::Settings& settings);

// "TIP YOUR KJ:  " and the entries' "label handle" pieces joined with "   •   "; empty text
// for no entries.
QString tip_line(const QList<TipEntry>& entries);

}  // namespace velmora::ui
