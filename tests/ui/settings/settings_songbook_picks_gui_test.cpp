// A publish of the Settings dialog's own sends the picks after it, on their own thread.
#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/wait.h"
#include "tests/ui/settings/settings_fixture.h"
#include "velmora/config/paths.h"
#include "velmora/picks/picks.h"
#include "velmora/ui/settings/settings_dialog.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

TEST(SettingsDialogSongbook, ASucceededPublishSendsThePicksForcedWithThePublishedList) {
    if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
    test::HttpsServer server;
    server.set_fallback(test::Reply::with(200, R"({"ok": true, "seeds": 2})"));
    // The shared client is made on first use, from these.
    qputenv("VELMORA_SERVICE_URL", server.url().toUtf8());
    test::write_file(config::DATA_DIR() + QStringLiteral("/service-token"), "tok-settings-picks");
    {
        auto con = test::open_show_db(config::DB_PATH());
        const QString at = QDateTime::currentDateTime().addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (const char* name : {"Ash", "Birch"}) {
            const qint64 id = test::add_singer(*con, QString::fromUtf8(name));
            test::HistoryRow r;
            r.singer_id = id;
            r.sung_at = at;
            r.artist = QStringLiteral("Artist B");
            r.title = QStringLiteral("Song B");
            test::add_history(*con, r);
        }
    }
    auto settings = test::settings_file(Json{{"songbook_slug", "my-show"}}, QStringLiteral("picks"));
    // Sent before: a forced run goes anyway.
    settings->set("songbook_picks_hash", "0");
    settings->set("songbook_picks_at", double(QDateTime::currentSecsSinceEpoch()));

    ui::dialogs::SettingsDialog dialog(*settings, nullptr);
    ui::dialogs::SongbookPublished failed;
    failed.success = false;
    failed.songs = {{QStringLiteral("Artist B"), QStringLiteral("Song B")}};
    Q_EMIT dialog.sb_published(failed);
    ui::dialogs::SongbookPublished done = failed;
    done.success = true;
    done.songs.prepend({QStringLiteral("Artist A"), QStringLiteral("Song A")});
    Q_EMIT dialog.sb_published(done);

    ASSERT_TRUE(server.wait_for_requests(1, 30000));
    // The worker is done once the new fingerprint is in the settings file.
    ASSERT_TRUE(test::wait_until([&] { return !test::read_text(settings->path()).contains(QStringLiteral("\"songbook_picks_hash\": \"0\"")); }));
    // The settings outlive the run that writes them.
    ASSERT_TRUE(test::wait_until([] { return picks::background_runs() == 0; }));
    ASSERT_EQ(server.received().size(), 1);
    const Json body = Json::parse(server.received().first().body.toStdString());
    EXPECT_EQ(body["slug"], "my-show");
    EXPECT_EQ(body["picks"]["n"], 2);
    EXPECT_EQ(body["picks"]["fav"], Json({1}));
}
}  // namespace VELMORA_UNITY_ID
