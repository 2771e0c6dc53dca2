#pragma once
// Keeps the online songbook in step with the library in the background: 30 s after start, 90 s
// after the last library change (and, while the library keeps changing, 5 minutes after the
// first change at the latest), and when the host saves changed songbook settings. A run whose
// page would not change, whose last upload is under six hours old and whose page is still
// online sends nothing; every run ends in at most one status line.
//
// Lives on the main thread (its parent is the host window); each run works on one detached
// "SongbookPublish" thread and hands its result back through a relay that outlives the
// publisher, so a run abandoned at exit reaches nothing that is gone.

#include "velmora/base/json.h"
#include "velmora/net/service.h"
#include "velmora/songbook/songbook.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velmora::config {
class Settings;
}

namespace velmora::songbook {

// An unchanged songbook counts as fresh for this long after its last upload.
inline constexpr double FRESH_SECONDS = 21600.0;
// The publish after the program starts.
inline constexpr int STARTUP_DELAY_MS = 30000;
// The longest the publish waits while library changes keep coming, from the first of them (a
// pack downloading changes the library every few seconds for an hour).
inline constexpr int AUTO_MAX_WAIT_MS = 300000;

namespace detail {
// Carries a run's result from its worker thread to the main thread. Made on the main thread,
// shared by the publisher and every worker it starts, deleted on the main thread.
class PublishRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished(bool ok, const QString& msg, const QString& url);
};
}  // namespace detail

class SongbookPublisher : public QObject {
    Q_OBJECT
public:
    SongbookPublisher(config::Settings& settings, QObject* parent = nullptr);
    ~SongbookPublisher() override;

    // "songbook_enabled" set and "songbook_slug" not empty (as stored, not trimmed).
    bool enabled() const;
    // While enabled: the publish 30 s from now.
    void startup();
    // While enabled: the publish 90 s after this, the latest, library change, but no later than
    // 5 minutes after the first change it waits for.
    void library_changed();
    // When the scheduled publish is due, on `clock`; none while none is scheduled.
    std::optional<qint64> due() const;
    // Starts a publish on its worker thread now, or, while one runs, one more after it (then
    // with `force` false). With `force` the upload is made even when nothing changed.
    void publish_now(bool force = true);
    // Ends a run on the main thread: the status line and the follow-up run.
    void end_run(bool ok, const QString& msg, const QString& _url);

    // One run's work, on the calling thread: the song list, its fingerprint, the unchanged test,
    // the upload, the picks refresh and the three stored keys. Reads settings only from
    // `snapshot`; writes into `live`. Never throws: an unexpected error is logged as "songbook
    // publish failed" and comes back as a failed result.
    static PublishResult publish_work(const json::Json& snapshot, bool force, config::Settings& live,
                               const std::shared_ptr<const net::ServiceClient>& client);

    config::Settings& settings;
    bool _busy = false;
    bool _again = false;
    QTimer* _timer = nullptr;
    // The service client of every run; null: the shared one.
    std::shared_ptr<const net::ServiceClient> client;
    // Milliseconds on a monotonic clock (a seam for tests).
    std::function<qint64()> clock;
    // The wait after a library change, and the longest wait while changes keep coming
    // (AUTO_DELAY_MS and AUTO_MAX_WAIT_MS; tests shorten them).
    int change_delay_ms = AUTO_DELAY_MS;
    int change_max_wait_ms = AUTO_MAX_WAIT_MS;

Q_SIGNALS:
    // The line for the status bar ("📖 ..." or "⚠ ...").
    void status(const QString& text);
    // The end of each run, delivered on the main thread; `_done` is connected to it.
    void finished(bool ok, const QString& msg, const QString& url);

private:
    // (Re)starts the countdown to the next publish.
    void _schedule(int ms);
    void _timer_fired();
    qint64 _due = 0;
    // When the first library change the timer waits for came, on `clock`; none while it waits
    // for none.
    std::optional<qint64> _changed_since;
    std::shared_ptr<detail::PublishRelay> _relay;
};

// The settings of the Settings dialog's songbook page; a change of one of them is published at once.
inline constexpr config::SettingRow SONGBOOK_PAGE_KEYS[] = {&config::setting::SongbookEnabled, &config::setting::SongbookTitle,
                                                            &config::setting::SongbookSlug, &config::setting::SongbookFormUrl,
                                                            &config::setting::SongbookTheme};
// True when the songbook is on in `after` and a songbook page key differs between the two
// settings records (a key missing on one side counts as a change).
bool publish_after_settings(const json::Json& before, const json::Json& after);

}  // namespace velmora::songbook
