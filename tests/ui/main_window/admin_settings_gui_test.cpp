// Saving the Settings dialog from the host window: what the host changed is kept and reaches the
// running show, what other parts stored meanwhile survives, and a settings file that can't be
// written leaves the new values in force and says so.

#include "tests/support/full_disk.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/defaults.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/roots.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/main_window/admin/settings_apply.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::dialogs::SettingsDialog;
using json::Json;

namespace {

// Every line the window logs, collected while it lives.
class LogLines {
public:
    LogLines() {
        _id = log::add_sink([this](const log::Record& r) {
            std::lock_guard lock(_m);
            _lines << r.text;
        });
    }
    ~LogLines() { log::remove_sink(_id); }
    QStringList with(const QString& part) const {
        std::lock_guard lock(_m);
        QStringList out;
        for (const QString& l : _lines)
            if (l.contains(part)) out << l;
        return out;
    }

private:
    int _id = 0;
    mutable std::mutex _m;
    QStringList _lines;
};

qint64 count_songs(db::ShowDB& sdb, const char* where = "1") {
    SQLite::Statement st(sdb.con(), std::string("SELECT COUNT(*) FROM songs WHERE ") + where);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

// 1,234 plain audio rows (one with an upper-case extension) and three CD+G songs.
void add_songs(db::ShowDB& sdb) {
    db::exec(sdb.con(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1233) "
             "INSERT INTO songs (path, root, ext, mtime) SELECT '/m/plain' || i || '.mp3', '/m', '.mp3', 5 FROM n");
    db::exec(sdb.con(), "INSERT INTO songs (path, root, ext, mtime) VALUES ('/m/LOUD.WAV', '/m', '.WAV', 5)");
    for (const char* p : {"/m/a.cdg", "/m/b.cdg", "/m/c.zip"})
        db::exec(sdb.con(), "INSERT INTO songs (path, root, ext, mtime) VALUES (?, '/m', ?, 5)", p,
                 QFileInfo(QString::fromLatin1(p)).suffix().prepend(QLatin1Char('.')));
}

// The settings writer done with the dialog's save, and its outcome shown by the window.
void settle_save(test::HostWindow& host) {
    host.settings().flush();
    QCoreApplication::sendPostedEvents();
}

// Opens Settings, ticks "leave plain audio out" and saves; the title and text of the box the
// failed save brings up.
std::pair<QString, QString> save_with_box(test::HostWindow& host) {
    QString title, text;
    test::answer_modal<SettingsDialog>([&](SettingsDialog* d) {
        d->skip_plain->setChecked(true);
        test::answer_modal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        d->save_settings();
    });
    host->open_settings();
    settle_save(host);
    return {title, text};
}

}  // namespace

TEST(ApplySettings, PlainAudioOnDropsItsRowsWithoutARescanAndTellsTheHost) {
    test::HostWindow host;
    add_songs(host.db());
    LogLines log;
    QSignalSpy lib_changed(&host.library(), &library::LibraryManager::changed);
    const std::size_t tasks_before = host.library().tasks.size();

    // The settings writer is held busy, so the sweep ends before the dialog's save is written:
    // its count still comes after "Settings saved".
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    host.settings().save_async([&held, released](bool) {
        held.set_value();
        released.wait();
    });
    held.get_future().wait();
    test::answer_modal<SettingsDialog>([](SettingsDialog* d) {
        d->skip_plain->setChecked(true);
        d->save_settings();
    });
    host->open_settings();
    ASSERT_TRUE(test::wait_until([&] { return lib_changed.count() > 0; }));
    EXPECT_TRUE(log.with("status: ").isEmpty());
    release.set_value();
    settle_save(host);

    EXPECT_EQ(count_songs(host.db()), 3);
    EXPECT_EQ(count_songs(host.db(), "ext = '.cdg'"), 2);
    EXPECT_EQ(host.library().tasks.size(), tasks_before);  // no rescan queued
    EXPECT_EQ(lib_changed.count(), 1);
    EXPECT_EQ(log.with("settings saved, changed:"), QStringList{"settings saved, changed: skip_plain_audio"});
    EXPECT_EQ(log.with("status: Left"), QStringList{"status: Left 1,234 plain audio files out of the karaoke library"});
    EXPECT_EQ(log.with("status: Settings saved").size(), 1);
    // The sweep's own line comes when it is done, after the dialog's.
    EXPECT_EQ(host->statusBar()->currentMessage(), "Left 1,234 plain audio files out of the karaoke library");
    EXPECT_EQ(host.settings()["skip_plain_audio"], true);

    // Turning it off again asks the library for a full rescan.
    test::answer_modal<SettingsDialog>([](SettingsDialog* d) {
        d->skip_plain->setChecked(false);
        d->save_settings();
    });
    host->open_settings();
    EXPECT_GT(host.library().tasks.size(), tasks_before);
}

TEST(ApplySettings, TheLibrarySweepsRunOnAWorkerWhileTheWindowGoesOn) {
    // The sweeps ran on the GUI thread: with a quarter of a million songs the window stood still
    // for seconds after Save. Here another connection holds the write lock: a sweep on the GUI
    // thread would wait for it inside Save, a sweep on a worker lets Save return first.
    test::HostWindow host;
    add_songs(host.db());
    QSignalSpy lib_changed(&host.library(), &library::LibraryManager::changed);
    const std::unique_ptr<SQLite::Database> other = db::connect(ui::database_file(host.db().con()));
    db::exec(*other, "BEGIN IMMEDIATE");

    test::answer_modal<SettingsDialog>([](SettingsDialog* d) {
        d->skip_plain->setChecked(true);
        d->save_settings();
    });
    host->open_settings();
    EXPECT_EQ(count_songs(host.db()), 1237);  // Save is back; the sweep waits for the lock
    EXPECT_EQ(lib_changed.count(), 0);

    db::exec(*other, "COMMIT");
    ASSERT_TRUE(test::wait_until([&] { return lib_changed.count() > 0; }));
    EXPECT_EQ(count_songs(host.db()), 3);
    // The note waits for the settings file to be written, which a busy machine can hold up past
    // the sweep.
    EXPECT_TRUE(test::wait_until([&] {
        return host->statusBar()->currentMessage() == "Left 1,234 plain audio files out of the karaoke library";
    })) << host->statusBar()->currentMessage().toStdString();

    // Forgetting the scan times: every row is read again by the rescan that follows.
    const std::size_t tasks_before = host.library().tasks.size();
    test::answer_modal<SettingsDialog>([](SettingsDialog* d) {
        d->prefer_tags->setChecked(!d->prefer_tags->isChecked());
        d->save_settings();
    });
    host->open_settings();
    ASSERT_TRUE(test::wait_until([&] { return host.library().tasks.size() > tasks_before; }));
    EXPECT_EQ(count_songs(host.db(), "mtime = 0"), 3);
}

TEST(ApplySettings, CancelStoresNothingAndSaveKeepsWhatOthersStoredMeanwhile) {
    test::HostWindow host(R"({"new_singer_position": "bottom"})");
    LogLines log;
    test::answer_modal<SettingsDialog>([](SettingsDialog* d) {
        d->new_pos->setCurrentIndex(2);
        d->reject();
    });
    host->open_settings(QStringLiteral("Show & Rotation"));
    EXPECT_TRUE(log.with("settings saved").isEmpty());
    EXPECT_EQ(host.show().new_singer_position(), "bottom");

    test::answer_modal<SettingsDialog>([&](SettingsDialog* d) {
        d->new_pos->setCurrentIndex(2);
        // Another part of the program stores its keys while the dialog is open.
        host.settings().set("last_backup_at", 1234567);
        host.settings().set("songbook_hash", "abc");
        d->save_settings();
    });
    host->open_settings(QStringLiteral("Show & Rotation"));
    const QString policy = json::to_qstring(host.settings()["new_singer_position"]);
    EXPECT_NE(policy, "bottom");
    EXPECT_EQ(host.show().new_singer_position(), policy);
    EXPECT_EQ(host.settings()["last_backup_at"], 1234567);
    EXPECT_EQ(host.settings()["songbook_hash"], "abc");
    settle_save(host);
    QFile file(host.settings().path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json stored = json::loads(file.readAll());
    EXPECT_EQ(stored["last_backup_at"], 1234567);
    EXPECT_EQ(json::to_qstring(stored["new_singer_position"]), policy);
    EXPECT_EQ(log.with("settings saved, changed:"), QStringList{"settings saved, changed: new_singer_position"});
}

TEST(ApplySettings, AFailedSaveKeepsTheNewValuesInForceAndWarns) {
    test::HostWindow host;
    ASSERT_TRUE(host.settings().save());
    const QString path = host.settings().path();
    QFile old_file(path);
    const QByteArray before = old_file.open(QIODevice::ReadOnly) ? old_file.readAll() : QByteArray();
    old_file.close();
    // The settings file's place is taken by a folder with something in it, so the rename over
    // it fails (the tests run as root, who can write anywhere).
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/keep")));

    LogLines log;
    QSignalSpy lib_changed(&host.library(), &library::LibraryManager::changed);
    const auto [title, text] = save_with_box(host);

    EXPECT_EQ(title, "Settings");
    EXPECT_TRUE(text.contains(QLatin1String("couldn't be written to disk")));
    EXPECT_EQ(host.settings()["skip_plain_audio"], true);
    ASSERT_TRUE(test::wait_until([&] { return lib_changed.count() > 0; }));
    EXPECT_EQ(log.with("status: Settings are in use, but couldn't be written to disk").size(), 1);
    EXPECT_FALSE(before.isEmpty());
    ASSERT_TRUE(QDir(path).removeRecursively());
}

TEST(ApplySettings, ASaveOnAFullDiskSaysSoAndWhatToDo) {
    test::HostWindow host;
    const QString folder = QFileInfo(host.settings().path()).absolutePath();
    const test::FullDisk full(folder);
    if (!full.ok()) GTEST_SKIP() << full.why().toStdString();

    const auto [title, text] = save_with_box(host);

    EXPECT_EQ(title, "Settings");
    EXPECT_EQ(text, QStringLiteral("The disk is full, so your changes to the settings couldn't be saved. They are in "
                                   "use now, but will be lost when Velmora Host closes.\n\nFree some space on the "
                                   "disk that holds:\n") +
                        folder + QStringLiteral("\n\nThen open Settings and press Save again."));
    EXPECT_EQ(host->statusBar()->currentMessage(), "Settings are in use, but the disk is full, so they weren't saved");
    EXPECT_EQ(host.settings()["skip_plain_audio"], true);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
}

TEST(ApplySettings, EachChangedGroupReachesItsOwner) {
    test::HostWindow host(R"({"library_folders": ["/m/old", "/m/kept"], "new_singer_position": "bottom"})");
    db::exec(host.db().con(), "INSERT INTO songs (path, root, ext, mtime) VALUES ('/m/kept/a.cdg', '/m/kept', '.cdg', 5)");
    const Json before = host.settings().data();
    host.settings().edit([](Json& d) {
        d["new_singer_position"] = "next";
        d["sfx_device"] = "hw:9";
        d["loudness_mode"] = "tame";
        d["library_folders"] = {"/m/kept", "/m/new"};
        d["prefer_tags"] = true;
    });
    while (host.library().tasks.get(std::chrono::milliseconds(0))) {
    }
    test::probe(host.window()).settings_apply().apply_settings(before, host.settings().data(), true);
    // The folders change at once; the scan times are forgotten on a worker, then the full
    // rescan is asked for.
    const std::size_t at_once = host.library().tasks.size();
    ASSERT_TRUE(test::wait_until([&] { return host.library().tasks.size() > at_once; }));

    EXPECT_EQ(host.show().new_singer_position(), "next");
    EXPECT_EQ(test::probe(host.window()).playback()->sfx_device(), "hw:9");
    EXPECT_EQ(test::probe(host.window()).playback()->audio_device(), "auto");
    EXPECT_EQ(test::probe(host.window()).playback()->loudness(), "tame");
    EXPECT_EQ(count_songs(host.db(), "mtime = 0"), 1);  // every file is read again
    // The old folder goes before the new one comes; then the full rescan.
    QStringList kinds;
    while (auto task = host.library().tasks.get(std::chrono::milliseconds(0)))
        kinds << task->kind + (task->folder.isEmpty() ? QString() : QStringLiteral(" ") + task->folder);
    ASSERT_GE(kinds.size(), 3);
    EXPECT_EQ(kinds[0], QStringLiteral("remove_root ") + library::normal_path(QStringLiteral("/m/old")));
    EXPECT_EQ(kinds[1], QStringLiteral("scan ") + library::normal_path(QStringLiteral("/m/new")));
    EXPECT_TRUE(kinds.mid(2).contains(QStringLiteral("sync_roots"))) << kinds.join(", ").toStdString();
    EXPECT_EQ(host->statusBar()->currentMessage(), "Settings saved");
}

// Saved colours reach the window's own copy and the application's style sheet; a change the
// songbook's page does not show leaves the songbook unpublished.
TEST(ApplySettings, SavedColoursRestyleTheWindow) {
    test::HostWindow host(R"({"songbook_enabled": true})");
    QSignalSpy publish(&test::probe(host.window()).settings_apply(), &ui::SettingsApply::songbook_changed);
    const Json before = host.settings().data();
    Json theme = config::DEFAULT_THEME();
    theme["accent"] = "#123456";
    host.settings().set("theme", theme);
    test::probe(host.window()).settings_apply().apply_settings(before, host.settings().data(), true);
    EXPECT_EQ(host->theme(), theme);
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#123456")));
    EXPECT_EQ(publish.count(), 0);
}
}  // namespace VELMORA_UNITY_ID
