/*
 * Runs songbook publishes on worker threads and reports back on the main one. The timer or a
 * direct call leads to publish_now, which copies the settings and starts publish_work; its result
 * travels through the relay's signal to finished and on to end_run. _busy keeps runs from
 * overlapping, and _again folds requests made during a run into one follow-up.
 */
#include "velmora/songbook/publisher.h"
#include "velmora/songbook/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/songbook/common.h"
#include "velmora/picks/picks.h"
#include "velmora/base/guard.h"

#include <QDateTime>
#include <QThread>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <thread>

namespace velmora::songbook {

namespace {

// Wall-clock time, because the value is stored in the settings and compared again after a restart,
// where a monotonic clock's reading would mean nothing.
double now_seconds() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// The relay is deleted on the thread it belongs to, whichever holder lets it go last.
std::shared_ptr<detail::PublishRelay> make_relay() {
    // A worker can hold the last reference, and deleting a QObject away from its own thread can
    // collide with events being delivered to it; deleteLater leaves the deletion to the owning
    // thread's event loop.
    return std::shared_ptr<detail::PublishRelay>(new detail::PublishRelay, [](detail::PublishRelay* r) {
        if (QThread::currentThread() == r->thread())
            delete r;
        else
            r->deleteLater();
    });
}

QString error_text(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

bool publish_after_settings(const json::Json& before, const json::Json& after) {
    if (!after.is_object() || !config::read_in(after, config::setting::SongbookEnabled)) return false;
    for (const config::SettingRow& row : SONGBOOK_PAGE_KEYS) {
        // A null pointer stands for a missing key: missing on both sides is no change, while a
        // theme key present only in `after` is one, even if it holds the default look.
        const json::Json* had = config::member_of(before, config::key_of(row));
        const json::Json* has = config::member_of(after, config::key_of(row));
        if (bool(had) != bool(has) || (has && *had != *has)) return true;
    }
    return false;
}

SongbookPublisher::SongbookPublisher(config::Settings& settings_, QObject* parent)
    : QObject(parent), settings(settings_), clock([] { return QDeadlineTimer::current().deadline(); }),
      _relay(make_relay()) {
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    logged_guard().connect(_timer, &QTimer::timeout, this, "_timer_fired", &SongbookPublisher::_timer_fired);
    logged_guard().connect(_relay.get(), &detail::PublishRelay::finished, this, "finished",
                           &SongbookPublisher::finished);
    logged_guard().connect(this, &SongbookPublisher::finished, this, "end_run", &SongbookPublisher::end_run);
}

SongbookPublisher::~SongbookPublisher() = default;

bool SongbookPublisher::enabled() const {
    return settings.get(config::setting::SongbookEnabled) && !settings.get(config::setting::SongbookSlug).isEmpty();
}

void SongbookPublisher::startup() {
    if (enabled()) _schedule(STARTUP_DELAY_MS);
}

void SongbookPublisher::library_changed() {
    if (!enabled()) return;
    const qint64 now = clock();
    // Later changes leave the start alone, so the longest wait counts from the first one. A
    // countdown begun by startup has no start set; the first change sets it and replaces that
    // countdown.
    if (!_changed_since || !_timer->isActive()) _changed_since = now;
    const qint64 latest = *_changed_since + change_max_wait_ms;
    // With the default waits and steady changes since 0 s, one at 250 s gets 50 s instead of 90
    // and the publish stays due at 300 s. The lower bound keeps the interval from going negative
    // once the limit has passed.
    _schedule(int(std::clamp<qint64>(latest - now, 0, change_delay_ms)));
}

void SongbookPublisher::_schedule(int ms) {
    _timer->start(ms);
    _due = clock() + ms;
}

// _due keeps its old value after the timer fires, so the timer's state decides whether it still
// counts.
std::optional<qint64> SongbookPublisher::due() const {
    if (!_timer->isActive()) return std::nullopt;
    return _due;
}

// The timer was started while the songbook was on; a songbook switched off (or taken down)
// since then stays off.
void SongbookPublisher::_timer_fired() {
    // Cleared even when nothing is published, so the next change starts a full wait of its own.
    _changed_since.reset();
    if (enabled()) publish_now(false);
}

void SongbookPublisher::publish_now(bool force) {
    if (_busy) {
        _again = true;
        return;
    }
    _busy = true;
    // The worker reads this copy, so edits made during the run cannot mix into it.
    json::Json snapshot = settings.data();
    std::shared_ptr<detail::PublishRelay> relay = _relay;
    try {
        // The worker captures its own share of the relay and no pointer to the publisher. `live`
        // is a reference, so the Settings object must outlive the run.
        threads::start_thread(QStringLiteral("SongbookPublish"),
                              [snapshot = std::move(snapshot), force, relay, &live = settings, client = client] {
                                  const PublishResult r = publish_work(snapshot, force, live, client);
                                  Q_EMIT relay->finished(r.ok, r.message, r.url);
                              })
            .detach();
    } catch (...) {
        // No worker means no finished signal; left set, the flag would make every later
        // publish_now merely queue.
        _busy = false;
        log::exception(lcSongbook(), QStringLiteral("songbook publish could not start"));
    }
}

void SongbookPublisher::end_run(bool ok, const QString& msg, const QString&) {
    // Must come before the follow-up below, which would otherwise only set _again once more.
    _busy = false;
    if (!msg.isEmpty()) Q_EMIT status((ok ? QStringLiteral("\U0001F4D6 ") : QStringLiteral("\u26A0 ")) + msg);
    if (_again) {
        _again = false;
        if (enabled()) publish_now(false);
    }
}

PublishResult SongbookPublisher::publish_work(const json::Json& snapshot, bool force, config::Settings& live,
                                       const std::shared_ptr<const net::ServiceClient>& client) {
    try {
        const SongList songs = collect_songs();
        using namespace config;
        const QString slug = read_in(snapshot, setting::SongbookSlug);
        const QString fp = fingerprint(read_in(snapshot, setting::SongbookTitle), slug,
                                       read_in(snapshot, setting::SongbookFormUrl), songs, theme_of(snapshot));

        // The network check comes last, so it is made only when the cheaper tests pass. An upload
        // 5 hours old (18000 s) is still fresh; one 7 hours old (25200 s) is sent again.
        const bool unchanged = !force && read_in(snapshot, setting::SongbookHash) == fp &&
                               now_seconds() - read_in(snapshot, setting::SongbookPublishedAt) < FRESH_SECONDS &&
                               _still_online(slug, client);
        if (unchanged) {
            velmora::picks::refresh(live, songs, client, false);
            return {true, QString(), QString()};
        }

        // Passing the list already collected makes the stored fingerprint describe exactly the
        // songs that were sent.
        PublishResult r = publish(snapshot, songs, client);
        if (r.ok) {
            velmora::picks::refresh(live, songs, client, true);
            json::Json state = json::Json::object();
            // The fingerprint comes from the snapshot, so a title edited during the run still
            // differs from it at the next one.
            store_in(state, setting::SongbookHash, fp);
            store_in(state, setting::SongbookPublishedAt, now_seconds());
            store_in(state, setting::SongbookCount, int(songs.size()));
            live.update(state);
            bool saved = false;
            try {
                saved = live.save();
            } catch (...) {
                log::exception(lcSongbook(), QStringLiteral("saving songbook state"));
                saved = true;  // already reported
            }
            // The page is already online, so a failed save is only logged and the run still counts
            // as good.
            if (!saved) log::error(lcSongbook(), QStringLiteral("saving songbook state"));
        }
        return r;
    } catch (...) {
        // An exception leaving a thread's function would end the program; a failed result also
        // lets end_run clear _busy.
        const std::exception_ptr e = std::current_exception();
        log::exception(lcSongbook(), QStringLiteral("songbook publish failed"), e);
        return {false, QStringLiteral("Songbook update failed: ") + error_text(e), QString()};
    }
}

}  // namespace velmora::songbook

#include "moc_publisher.cpp"
