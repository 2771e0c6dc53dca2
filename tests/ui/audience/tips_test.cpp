// The four tip settings as typed by hosts, cleaned into entries, and the tip line made of them.

#include "velmora/ui/audience/tips.h"
#include "velmora/config/settings.h"
#include "tests/support/profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using ui::TipEntry;

}  // namespace VELMORA_UNITY_ID
namespace velmora::ui {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// TipEntry; that is why the test namespace is closed and reopened around it. It also serves for
// the elements of a QList<TipEntry>, which makes failed list comparisons readable.
void PrintTo(const TipEntry& e, std::ostream* os) { *os << "{" << e.label.toStdString() << " | " << e.handle.toStdString() << "}"; }
}  // namespace velmora::ui

namespace VELMORA_UNITY_ID {
namespace {

// Settings from the defaults (no file) with the given members laid over them.
std::unique_ptr<config::Settings> settings_with(const Json& members) {
    // A new object for each call, so a key left out of the members has its default and not the
    // value of the previous case.
    auto s = std::make_unique<config::Settings>(test::make_temp_dir(QStringLiteral("tips")) +
                                                QStringLiteral("/settings.json"));
    s->update(members);
    return s;
}

struct Case {
    const char* typed;
    std::optional<QString> handle;  // nothing: the service gives no entry
};

// Sets one key and compares the whole list, so a case also fails if one of the three untouched
// settings yields an entry by default. A case without a handle expects an empty list, not an entry
// with an empty handle.
void check_service(const char* key, const QString& label, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto s = settings_with({{key, c.typed}});
        QList<TipEntry> want;
        if (c.handle) want.append({label, *c.handle});
        EXPECT_EQ(ui::tip_entries(*s), want);
    }
}

}  // namespace

TEST(TipEntries, VenmoNamesAndProfileAddresses) {
    check_service("tip_venmo", QStringLiteral("Venmo"), {
        {"jane-doe", "@jane-doe"},
        {"  @jane-doe \t", "@jane-doe"},
        {"@@jane-doe", "@jane-doe"},
        {"https://www.venmo.com/u/jane-doe", "@jane-doe"},
        {"http://venmo.com/u/jane-doe", "@jane-doe"},
        {"www.venmo.com/u/jane-doe", "@jane-doe"},
        {"venmo.com/jane-doe", "@jane-doe"},
        {"https://venmo.com/u/jane-doe/", "@jane-doe"},
        {"venmo.com/@jane-doe", "@jane-doe"},
        {"venmo.com/u/jane-doe?txn=pay", "@jane-doe?txn=pay"},
        {"venmo.com/x/u/jane-doe", "@x/u/jane-doe"},          // "u/" only right after the host
        {"https://Venmo.com/u/jane-doe", "@https://Venmo.com/u/jane-doe"},  // case counts
        {"HTTPS://venmo.com/jane-doe", "@HTTPS://venmo.com/jane-doe"},
        {"WWW.venmo.com/jane-doe", "@WWW.venmo.com/jane-doe"},
        {"venmoXcom/jane-doe", "@venmoXcom/jane-doe"},         // a dot matches only a dot
        {"venmo.com", "@venmo.com"},                           // a host without "/" is no prefix
        {"https://venmo.com/u/", std::nullopt},
        {" @ / ", std::nullopt},
        {"", std::nullopt},
    });
}

TEST(TipEntries, CashAppNamesAndProfileAddresses) {
    check_service("tip_cashapp", QStringLiteral("Cash App"), {
        {"janedoe", "$janedoe"},
        {"$janedoe", "$janedoe"},
        {" $$$janedoe ", "$janedoe"},
        {"https://cash.app/$janedoe", "$janedoe"},
        {"cash.app/$janedoe/", "$janedoe"},
        {"http://www.cash.app/janedoe", "$janedoe"},
        {"cash.app/$janedoe?src=qr", "$janedoe?src=qr"},
        {"https://CASH.APP/$janedoe", "$https://CASH.APP/$janedoe"},
        {"cash.app/u/janedoe", "$u/janedoe"},                  // "u/" is Venmo's alone
        {"https://cash.app/$", std::nullopt},
    });
}

// Here the handle is itself an address: both prefix forms are cut down to the name, and
// "paypal.me/" is put in front. An unrecognised address therefore ends up behind that prefix in
// full, as "paypal.com/JaneDoe" shows.
TEST(TipEntries, PayPalNamesAndBothAddressForms) {
    check_service("tip_paypal", QStringLiteral("PayPal"), {
        {"JaneDoe", "paypal.me/JaneDoe"},
        {"@JaneDoe", "paypal.me/JaneDoe"},
        {"https://paypal.me/JaneDoe", "paypal.me/JaneDoe"},
        {"www.paypal.me/JaneDoe/", "paypal.me/JaneDoe"},
        {"https://www.paypal.com/paypalme/JaneDoe", "paypal.me/JaneDoe"},
        {"paypal.com/paypalme/JaneDoe", "paypal.me/JaneDoe"},
        {"paypal.me/JaneDoe?locale.x=en_US", "paypal.me/JaneDoe?locale.x=en_US"},
        {"paypal.com/JaneDoe", "paypal.me/paypal.com/JaneDoe"},  // the main host needs "paypalme"
        {"https://PayPal.me/JaneDoe", "paypal.me/https://PayPal.me/JaneDoe"},
        {"https://paypal.com/paypalme/", std::nullopt},
    });
}

// The leading "@", the address inside and the closing "/" all survive here, although the other
// three services would strip a sign or slash in those places. The label is empty because the text
// speaks for itself.
TEST(TipEntries, FreeTextIsKeptAsTypedButTrimmed) {
    check_service("tip_other", QString(), {
        {"  @dj_mike, $5 or venmo.com/u/x/  ", "@dj_mike, $5 or venmo.com/u/x/"},
        {"Tip jar by the stage", "Tip jar by the stage"},
        {" \t\n ", std::nullopt},
    });
}

// Numbers and booleans are not turned into text, so 42 does not become "@42", and the name inside
// an array is not picked out. The four keys get the value together, so one service that converts
// it is enough to fail the case.
TEST(TipEntries, ValuesThatAreNotTextCountAsEmpty) {
    for (const Json& v : {Json(42), Json(true), Json(nullptr), Json::array({"jane"}), Json::object()}) {
        SCOPED_TRACE(json::dumps(v));
        const auto s = settings_with({{"tip_venmo", v}, {"tip_cashapp", v}, {"tip_paypal", v}, {"tip_other", v}});
        EXPECT_TRUE(ui::tip_entries(*s).isEmpty());
    }
}

// The order is Venmo, Cash App, PayPal, free text, whatever order the settings come in; the case
// with four members lists them the other way round, and sorting by key would not give this order
// either.
TEST(TipLine, EntriesInServiceOrderJoinedIntoOneLine) {
    struct Case {
        Json settings;
        QList<TipEntry> entries;
        QString line;
    };
    const TipEntry venmo{QStringLiteral("Venmo"), QStringLiteral("@jane")};
    const TipEntry cash{QStringLiteral("Cash App"), QStringLiteral("$jane")};
    const TipEntry paypal{QStringLiteral("PayPal"), QStringLiteral("paypal.me/jane")};
    // With an empty label the line shows the handle alone, without the space that otherwise
    // separates label and handle.
    const TipEntry other{QString(), QStringLiteral("Tips welcome!")};
    // Without entries the line is empty, with no heading left standing. Otherwise the heading is
    // followed by two spaces, and a bullet with three spaces on each side stands between entries
    // but not after the last.
    const Case cases[] = {
        {Json::object(), {}, QString()},
        {{{"tip_other", " Tips welcome! "}}, {other}, QStringLiteral("TIP YOUR KJ:  Tips welcome!")},
        {{{"tip_other", "Tips welcome!"}, {"tip_venmo", "@jane"}},
         {venmo, other},
         QStringLiteral("TIP YOUR KJ:  Venmo @jane   \u2022   Tips welcome!")},
        {{{"tip_other", "Tips welcome!"}, {"tip_paypal", "jane"}, {"tip_cashapp", "jane"}, {"tip_venmo", "jane"}},
         {venmo, cash, paypal, other},
         QStringLiteral("TIP YOUR KJ:  Venmo @jane   \u2022   Cash App $jane   \u2022   "
                        "PayPal paypal.me/jane   \u2022   Tips welcome!")},
        {{{"tip_paypal", "jane"}, {"tip_cashapp", "jane"}}, {cash, paypal},
         QStringLiteral("TIP YOUR KJ:  Cash App $jane   \u2022   PayPal paypal.me/jane")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(json::dumps(c.settings));
        const auto s = settings_with(c.settings);
        const QList<TipEntry> entries = ui::tip_entries(*s);
        EXPECT_EQ(entries, c.entries);
        // The line is built from the entries just read, so when both checks fail, look at the
        // entries first.
        EXPECT_EQ(ui::tip_line(entries), c.line);
    }
}
}  // namespace VELMORA_UNITY_ID
