/*
 * Finds the credit count in an account record and fetches that record on a worker thread. `start`
 * runs the request and the search there, then hands the result to the application object, which
 * emits `got` if the fetch still exists. Every failure on the way ends as an empty count.
 */
#include "velmora/base/dropped.h"
#include "velmora/base/run_then.h"
#include "velmora/song_maker/credits.h"

#include "velmora/base/threads.h"
#include "velmora/song_maker/studio.h"

#include <QCoreApplication>
#include <QPointer>

namespace velmora::song_maker {

namespace {

const char* const NESTED[] = {"account", "user", "billing", "wallet"};

// Depth first: a count at this level wins over one in a nested record. A key whose value is
// neither boolean nor number is passed over and the next is tried. The depth limit bounds the
// recursion.
std::optional<double> search(const json::Json& me, int depth) {
    if (!me.is_object() || depth > json::MAX_DEPTH) return std::nullopt;
    for (const QString& k : CREDIT_KEYS) {
        const std::string name = k.toStdString();
        if (!me.contains(name)) continue;
        const json::Json& v = me[name];
        if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
        if (v.is_number()) return v.get<double>();
    }
    for (const char* name : NESTED) {
        if (!me.contains(name)) continue;
        if (auto found = search(me[name], depth + 1)) return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> credits_of(const json::Json& me) {
    try {
        return search(me, 0);
    } catch (...) {
        return std::nullopt;
    }
}

void CreditsFetch::start(const QString& key, const QString& base) {
    // The answer comes back to the application, so that one for a fetch gone meanwhile is noted.
    QPointer<CreditsFetch> self(this);
    threads::run_then<std::optional<double>>(
        QStringLiteral("StudioCredits"), QCoreApplication::instance(),
        [key, base]() -> std::optional<double> {
            try {
                // The constructor throws for an address it refuses, so it belongs inside the try
                // as well.
                CloudStudio studio(key, base);
                return credits_of(studio.account());
            } catch (...) {
                // No count to show: the dialog simply leaves the line out.
                return std::nullopt;
            }
        },
        [self](std::optional<double> count) {
            if (self)
                Q_EMIT self->got(count);
            else
                threads::log_dropped_result(QStringLiteral("StudioCredits"));
        });
}

}  // namespace velmora::song_maker
