// The close's archive on its own, over real settings and the program's own database and no host
// window: with the chosen folder gone (a USB stick pulled out) the archive still goes to
// Documents, written off the GUI thread, and is noted as the last backup; the host's choice stays.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/backup/archive.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/ui/main_window/admin/show_backups.h"

#include <QDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(ShowBackupsAlone, TheClosesArchiveGoesToDocumentsWhenTheChosenFolderIsGone) {
    log::setup_logging(config::LOG_DIR());
    db::init_db(config::DB_PATH());
    const QString dir = test::make_temp_dir(QStringLiteral("show-backups"));
    config::Settings settings(dir + QStringLiteral("/settings.json"));
    // A plain file stands where the folder's parent should be (tests run as root, so
    // permissions prove nothing).
    const QString gone = test::write_file(dir + QStringLiteral("/a-file"), "x") + QStringLiteral("/backups");
    settings.set("backup_folder", gone.toStdString());
    settings.set("last_backup_at", 0);
    const auto autos = [] {
        return QDir(backup::default_dir()).entryList({QStringLiteral("Velmora Host Backup * (auto).zip")}, QDir::Files);
    };
    const QStringList before = autos();

    QThread* const gui = QThread::currentThread();
    int calls = 0;
    bool off_gui_thread = false;
    const std::function<void()> on_close_backup = [&] {
        ++calls;
        off_gui_thread = QThread::currentThread() != gui;
    };
    test::ContextParts parts({.settings = &settings});
    parts.hooks.on_close_backup = on_close_backup;
    ui::ShowBackups backups(ui::ShowBackups::Host{parts.ctx()});
    const test::LogMark mark;

    bool done = false;
    EXPECT_TRUE(backups.backup_on_close(true, [&] { done = true; }));
    ASSERT_TRUE(test::wait_until([&] { return done; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(off_gui_thread);
    EXPECT_EQ(autos().size(), before.size() + 1);
    EXPECT_EQ(mark.text().count(QStringLiteral("automatic backup failed")), 1);
    EXPECT_EQ(mark.text().count(QStringLiteral("failed too")), 0);
    EXPECT_GT(settings.get("last_backup_at").get<double>(), 0.0);
    EXPECT_EQ(settings.get("backup_folder"), json::Json(gone.toStdString()));
    log::shutdown_logging();
}


// The close's archive never ends (a drive that stopped answering): the close waits no longer
// than its limit, says so in the log and goes on; the late answer changes nothing.
TEST(ShowBackupsAlone, TheCloseStopsWaitingAfterItsLimit) {
    log::setup_logging(config::LOG_DIR());
    db::init_db(config::DB_PATH());
    const QString dir = test::make_temp_dir(QStringLiteral("close-limit"));
    config::Settings settings(dir + QStringLiteral("/settings.json"));
    settings.set("backup_folder", (dir + QStringLiteral("/backups")).toStdString());
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    test::ContextParts parts({.settings = &settings});
    parts.hooks.on_close_backup = [released] { released.wait(); };
    ui::ShowBackups backups(ui::ShowBackups::Host{parts.ctx()});
    test::probe(backups).set_close_wait_limit(std::chrono::milliseconds(300));
    const test::LogMark mark;

    bool done = false;
    ASSERT_TRUE(backups.backup_on_close(true, [&] { done = true; }));
    ASSERT_TRUE(test::wait_until([&] { return done; }));
    EXPECT_TRUE(mark.text().contains(QStringLiteral("The close stopped waiting for the backup after 0 s")))
        << mark.text().toStdString();
    EXPECT_FALSE(backups.busy());
    release->set_value();
    log::shutdown_logging();
}
}  // namespace VELMORA_UNITY_ID
