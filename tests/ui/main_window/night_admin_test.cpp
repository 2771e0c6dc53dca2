// The night's administration on its own, over the program's own show database, real backups and
// no host window: New Night takes its backup while tonight's rotation is still there, clears it
// and the selection only once the archive is written, and Bring Back Last Rotation gives it back.

#include "tests/support/host_context.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/zip/members.h"

#include <QDir>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <zip.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The "READ ME.txt" of the archive at `path` (empty when it cannot be read).
QString readme_of(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QString text;
    const zip_int64_t i = zip_name_locate(z, "READ ME.txt", 0);
    if (i >= 0) text = QString::fromUtf8(zip::read_member(z, zip_uint64_t(i)));
    zip_close(z);
    return text;
}

}  // namespace

TEST(NightAdminAlone, NewNightBacksUpTonightBeforeClearingIt) {
    // The archive copies the program's own database, so tonight's show is kept there.
    db::init_db(config::DB_PATH());
    db::ShowDB sdb(config::DB_PATH());
    show::ShowManager show(sdb);
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    show.add_singer(QStringLiteral("Bob"));
    ui::ShowSelection selection;
    selection.select(ann);
    test::ContextParts parts({.sdb = &sdb, .show = &show});
    const QString folder = test::make_temp_dir(QStringLiteral("night-backups"));
    parts.ctx().settings.set("backup_folder", folder.toStdString());
    const QStringList& said = parts.said;
    ui::ShowBackups backups(ui::ShowBackups::Host{parts.ctx()});
    ui::NightAdmin night(ui::NightAdmin::Host{parts.ctx(), selection, backups});

    night.new_night_steps();
    // Nothing is cleared until the archive is written.
    EXPECT_TRUE(backups.busy());
    EXPECT_EQ(show.rotation().size(), 2);
    EXPECT_EQ(selection.singer(), ann);
    EXPECT_EQ(said, QStringList{QStringLiteral("Saving a backup of your show...")});
    const QString started = QStringLiteral("New night started. Cleared it by mistake? Show > Bring Back Last Rotation.");
    ASSERT_TRUE(test::wait_until([&] { return said.contains(started); }, 120000)) << said.join('\n').toStdString();
    EXPECT_TRUE(show.rotation().isEmpty());
    EXPECT_FALSE(selection.singer().has_value());
    // The archive under its reason, told before the clearing.
    const QStringList archives = QDir(folder).entryList({QStringLiteral("* (auto).zip")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(readme_of(QDir(folder).filePath(archives[0])).contains(QStringLiteral(" - before New Night\n")));
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said[1], QStringLiteral("Backup saved: ") + QDir(folder).filePath(archives[0]));
    EXPECT_EQ(said[2], started);

    night.on_bring_back_rotation();
    EXPECT_EQ(show.rotation().size(), 2);
    EXPECT_EQ(said.last(), QStringLiteral("Brought back 2 singer(s) and their queued songs"));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files).size(), 1);
}

}  // namespace VELMORA_UNITY_ID
