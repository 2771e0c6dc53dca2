#pragma once
// A phone-request client over a real show database, a real ShowManager and settings in the
// test's profile, with a window stand-in that records what the client asks of the window, and
// the loopback HTTPS server as the maker's service.

#include "tests/db/db_fixture.h"
#include "tests/show/show_fixture.h"
#include "tests/support/https_server.h"
#include "velmora/config/settings.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/net/service.h"
#include "velmora/playback/engine.h"
#include "velmora/requests/tables.h"

#include "velmora/base/log.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace velmora::test {

inline const QString LIVE_TOKEN = QStringLiteral("tok-5ecret-live");

// Every log line written while it lives, from any thread.
class LogLines {
public:
    LogLines() {
        _id = log::add_sink([this](const log::Record& r) {
            std::lock_guard lock(_m);
            _lines << r.logger + QStringLiteral(": ") + r.text;
        });
    }
    ~LogLines() { log::remove_sink(_id); }
    QStringList lines() const {
        std::lock_guard lock(_m);
        return _lines;
    }
    QStringList with(const QString& part) const { return lines().filter(part); }

private:
    int _id = 0;
    mutable std::mutex _m;
    QStringList _lines;
};

class LiveWindow : public phone_requests::LiveHost {
public:
    LiveWindow(const QString& settings_path, db::ShowDB& db) : settings(settings_path), sdb(db), show(db) {}
    config::Settings& live_settings() override { return settings; }
    show::ShowManager& live_show() override { return show; }
    db::ShowDB& live_db() override { return sdb; }
    const playback::PlaybackEngine* live_engine() const override { return engine.get(); }
    void live_status(const QString& text) override { statuses << text; }
    void live_update_badge() override { ++badges; }
    void live_refresh_inbox() override { ++refreshes; }

    config::Settings settings;
    db::ShowDB& sdb;
    TestShow show;
    std::unique_ptr<playback::PlaybackEngine> engine;
    QStringList statuses;
    int badges = 0;
    int refreshes = 0;
};

class LiveTest : public ShowDbTest {
protected:
    void SetUp() override {
        ShowDbTest::SetUp();
        requests::ensure_table(con());
        win = std::make_unique<LiveWindow>(make_temp_dir(QStringLiteral("live")) + QStringLiteral("/settings.json"),
                                           *show);
        switch_on(true);
        lr = std::make_unique<phone_requests::LiveRequests>(*win);
    }
    void TearDown() override {
        lr.reset();
        win.reset();
        ShowDbTest::TearDown();
    }

    // Phone requests on (or off) with the songbook "my-bar".
    void switch_on(bool on) {
        win->settings.set("live_requests", on);
        win->settings.set("songbook_enabled", true);
        win->settings.set("songbook_slug", "my-bar");
    }
    // Points the client at a loopback server (skips the test when no certificates can be made).
    bool serve(HttpsServer& server) {
        if (!test_pki().ok) return false;
        lr->client = std::make_shared<const net::ServiceClient>(server.url(), QStringLiteral("mid-1"), LIVE_TOKEN);
        return true;
    }
    // A sync's outcome handed to the intake as the worker would.
    void synced(const json::Json& requests, const QString& err = QString(), const json::Json& marks = nullptr,
                bool push = false) {
        phone_requests::SyncResult r;
        r.requests = requests;
        r.err = err;
        r.marks = marks;
        r.push = push;
        lr->on_synced(r);
    }
    // The marks of a payload as a good sync would apply them.
    void sent_ok(const json::Json& payload) { synced(json::Json::array(), QString(), payload.value("_mark", json::Json())); }

    std::unique_ptr<LiveWindow> win;
    std::unique_ptr<phone_requests::LiveRequests> lr;
};

}  // namespace velmora::test
