// Backups from the host window: choosing the folder and Back Up Now with its result box, the
// automatic backup falling back to Documents, staging a restore for the next start, and the
// singer history export. The backup module works on the program's own database file, which these
// tests fill themselves; the window's show database is another file.

#include "tests/support/probes.h"
#include "tests/support/full_disk.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"
#include "tests/support/song_files.h"
#include "tests/support/special_files.h"
#include "tests/support/wait.h"
#include "tests/support/fake_opener.h"
#include "velmora/backup/archive.h"
#include "velmora/backup/leftovers.h"
#include "velmora/backup/machine.h"
#include "velmora/backup/restore.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/show_backups.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The boxes that follow a file dialog, answered once the dialog has been.
struct Answers {
    std::unique_ptr<test::ModalAnswers> boxes;
    int answered() const { return boxes ? boxes->answered() : 0; }
    QList<test::ModalSeen> seen() const { return boxes ? boxes->seen() : QList<test::ModalSeen>(); }
};

// Picks `path` in the next file dialog, then clicks `buttons` on the boxes that follow, in turn
// (`fill` first sees each box).
std::shared_ptr<Answers> choose(const QString& path, const QStringList& buttons = {},
                                std::function<void(QWidget*)> fill = {}) {
    auto answers = std::make_shared<Answers>();
    test::answer_modal<QFileDialog>([answers, path, buttons, fill](QFileDialog* d) {
        EXPECT_TRUE(test::choose_in_file_dialog(d, path));
        if (!buttons.isEmpty()) answers->boxes = std::make_unique<test::ModalAnswers>(buttons, fill);
    });
    return answers;
}

// The program's own database, emptied and given `singers` singers (the first named by
// `names`) and one history row for each of `history`.
void fill_live_db(qint64 singers, const QList<test::HistoryRow>& history = {},
                  const QStringList& names = {}) {
    auto con = test::open_show_db(config::DB_PATH());
    con->exec("DELETE FROM history; DELETE FROM queue; DELETE FROM rotation; DELETE FROM singers");
    SQLite::Transaction tx(*con);
    QList<qint64> ids;
    for (qint64 i = 0; i < singers; ++i)
        ids << test::add_singer(*con, i < names.size() ? names[i] : QStringLiteral("Singer %1").arg(i));
    for (test::HistoryRow row : history) {
        row.singer_id = ids.value(row.singer_id);
        test::add_history(*con, row);
    }
    tx.commit();
}

// A sung song of the `singer`-th singer made by fill_live_db.
test::HistoryRow sung(qint64 singer, const QString& at, const QString& artist, const QString& title,
                      std::optional<qint64> key = 0, std::optional<qint64> tempo = 100, const QString& path = QString()) {
    test::HistoryRow row;
    row.singer_id = singer;
    row.sung_at = at;
    row.artist = artist;
    row.title = title;
    row.key = key;
    row.tempo = tempo;
    row.path = path;
    return row;
}

QStringList zips(const QString& folder, const QString& pattern = QStringLiteral("Velmora Host Backup *.zip")) {
    return QDir(folder).entryList({pattern}, QDir::Files);
}

QStringList autos(const QString& folder) { return zips(folder, QStringLiteral("Velmora Host Backup * (auto).zip")); }

// The read-me of a backup archive.
QString readme(const QString& zip) { return QString::fromUtf8(test::read_zip_member(zip, QStringLiteral("READ ME.txt"))); }

// A path that can't be a folder: a plain file stands where its parent should be (tests run as
// root, so permissions prove nothing).
QString blocked_path(const QString& name) {
    const QString file = test::make_temp_dir(name) + QStringLiteral("/a-file");
    test::write_file(file, "x");
    return file + QStringLiteral("/backups");
}

QString setting_text(config::Settings& s, const char* key) {
    const json::Json v = s.get(key);
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

int logged_since(qsizetype start, const QString& text) { return int(test::read_log().mid(start).count(text)); }

// Archives and a restore's check run on a worker: waits until the jobs started have ended and
// given their answers.
bool jobs_done(ui::ShowBackups& backups) { return test::wait_until([&] { return !backups.busy(); }, 120000); }

// The log file is written while a test runs, so what a command logged can be read back.
class Backups : public ::testing::Test {
protected:
    void SetUp() override { log::setup_logging(config::LOG_DIR()); }
    void TearDown() override { log::shutdown_logging(); }
};

}  // namespace

// Choosing a folder saves it at once; No makes nothing, Yes makes a manual backup there whose
// box counts with grouping and whose Open Folder opens the archive's folder.
TEST_F(Backups, ChosenFolderThenBackUpNowWithItsResultBox) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    fill_live_db(1234, {sung(0, QStringLiteral("2024-01-01 20:00:00"), QStringLiteral("A"), QStringLiteral("T")),
                        sung(1, QStringLiteral("2024-01-01 20:05:00"), QStringLiteral("B"), QStringLiteral("U"))});
    // A folder name that would read as markup: the boxes show it as it is.
    const QString chosen = test::make_temp_dir(QStringLiteral("<b>stick"));
    const auto plain = [](QWidget* box) {
        for (QLabel* label : box->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    };

    {
        auto no = choose(chosen, {QStringLiteral("No")});
        test::probe(w).show_backups().choose_backup_folder();
        ASSERT_EQ(no->answered(), 1);
        EXPECT_EQ(no->seen()[0].title, QStringLiteral("Backup folder"));
        EXPECT_EQ(no->seen()[0].text,
                  QStringLiteral("Backups will be saved to:\n") + chosen + QStringLiteral("\n\nMake a backup there now?"));
    }
    EXPECT_EQ(setting_text(host.settings(), "backup_folder"), chosen);
    host.settings().flush();
    EXPECT_TRUE(test::read_text(host.folder() + QStringLiteral("/settings.json")).contains(chosen));
    EXPECT_TRUE(zips(chosen).isEmpty());

    test::FakeOpener opener;
    const double before = double(QDateTime::currentSecsSinceEpoch());
    {
        auto yes = choose(chosen, {QStringLiteral("Yes"), QStringLiteral("Open Folder")}, plain);
        test::probe(w).show_backups().choose_backup_folder();
        ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
        ASSERT_EQ(yes->answered(), 2);
        const QStringList made = zips(chosen);
        ASSERT_EQ(made.size(), 1);
        EXPECT_TRUE(autos(chosen).isEmpty());
        const test::ModalSeen box = yes->seen()[1];
        EXPECT_EQ(box.title, QStringLiteral("Backup saved"));
        EXPECT_EQ(box.text, QStringLiteral("Saved 1,234 singers and 2 songs of history, with their key changes."));
        EXPECT_TRUE(box.informative.startsWith(QDir(chosen).filePath(made[0]) + QStringLiteral("\n\nVelmora Host also")))
            << box.informative.toStdString();
        EXPECT_EQ(box.buttons.size(), 2);
        EXPECT_TRUE(box.buttons.contains(QStringLiteral("Open Folder")));
        EXPECT_TRUE(readme(QDir(chosen).filePath(made[0])).contains(QStringLiteral(" - Back Up Now\n")));
    }
    EXPECT_EQ(opener.next_run(), QStringList{chosen});
    EXPECT_GE(host.settings().get("last_backup_at").get<double>(), before);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Back Up Now into a folder that can't be made: the warning with the USB hint, nothing written
// anywhere, no second attempt.
TEST_F(Backups, BackUpNowIntoAMissingFolderWarns) {
    test::HostWindow host;
    fill_live_db(1);
    const QString blocked = blocked_path(QStringLiteral("usb"));
    host.settings().set("backup_folder", blocked.toStdString());
    const qsizetype log_start = test::read_log().size();
    const QStringList in_documents = zips(backup::default_dir());

    test::ModalAnswer box(QStringLiteral("OK"));
    test::probe(host.window()).show_backups().backup_now();
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(box.seen().title, QStringLiteral("Back Up Now"));
    EXPECT_TRUE(box.seen().text.startsWith(QStringLiteral("The backup couldn't be saved:\n"))) << box.seen().text.toStdString();
    EXPECT_TRUE(box.seen().text.endsWith(
        QStringLiteral("\n\nIf you picked a USB stick or network folder, check it's plugged in.")));
    EXPECT_EQ(zips(backup::default_dir()), in_documents);
    EXPECT_EQ(logged_since(log_start, QStringLiteral("backup failed")), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The automatic backup retries in Documents when the chosen folder fails and keeps the host's
// choice; with no folder chosen, or with Documents failing too, it only logs. The file dialogs
// start in the default folder's path when the chosen one can't be made.
TEST_F(Backups, AutomaticBackupFallsBackToDocuments) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    fill_live_db(2);
    const QString usb = blocked_path(QStringLiteral("usb"));
    host.settings().set("backup_folder", usb.toStdString());
    EXPECT_EQ(test::probe(w).show_backups().backup_dir(), backup::default_dir());

    const QStringList before = autos(backup::default_dir());
    qsizetype log_start = test::read_log().size();
    test::probe(w).show_backups().auto_backup(QStringLiteral("on close"));
    ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
    const QStringList after = autos(backup::default_dir());
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(setting_text(host.settings(), "backup_folder"), usb);
    host.settings().flush();
    EXPECT_TRUE(test::read_text(host.folder() + QStringLiteral("/settings.json")).contains(usb));
    EXPECT_EQ(logged_since(log_start, QStringLiteral("automatic backup failed")), 1);
    EXPECT_EQ(logged_since(log_start, QStringLiteral("failed too")), 0);
    for (const QString& name : after) {
        if (!before.contains(name)) {
            EXPECT_TRUE(readme(QDir(backup::default_dir()).filePath(name)).contains(QStringLiteral(" - on close\n")));
        }
    }

    // Documents can't be written either.
    const QString no_documents = blocked_path(QStringLiteral("documents"));
    backup::set_documents_dir([no_documents] { return no_documents; });
    EXPECT_EQ(test::probe(w).show_backups().backup_dir(), backup::default_dir());
    EXPECT_FALSE(QFileInfo::exists(test::probe(w).show_backups().backup_dir()));
    log_start = test::read_log().size();
    test::probe(w).show_backups().auto_backup(QStringLiteral("on close"));
    ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
    EXPECT_EQ(logged_since(log_start, QStringLiteral("automatic backup failed")), 1);
    EXPECT_EQ(logged_since(log_start, QStringLiteral("automatic backup to Documents failed too")), 1);
    EXPECT_EQ(setting_text(host.settings(), "backup_folder"), usb);

    // No folder chosen: one attempt only.
    host.settings().set("backup_folder", "");
    log_start = test::read_log().size();
    test::probe(w).show_backups().auto_backup(QStringLiteral("on close"));
    ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
    EXPECT_EQ(logged_since(log_start, QStringLiteral("automatic backup failed")), 1);
    EXPECT_EQ(logged_since(log_start, QStringLiteral("failed too")), 0);
    backup::set_documents_dir({});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Backups that can't be used are refused with the module's sentence and nothing is staged.
TEST_F(Backups, RestoreRefusesWhatIsNoBackup) {
    test::HostWindow host;
    fill_live_db(1);
    const QString dir = test::make_temp_dir(QStringLiteral("restore-refused"));
    const QString no_db = dir + QStringLiteral("/other.zip");
    ASSERT_TRUE(test::write_zip(no_db, {{QStringLiteral("singer-history.csv"), "Singer\r\n"}}));
    const QString damaged = test::write_file(dir + QStringLiteral("/damaged.db"), QByteArray(4096, 'x'));
    struct Case {
        const char* name;
        QString file;
        QString text;
    };
    for (const Case& c : {Case{"zip without the database", no_db, QStringLiteral("That .zip isn't a Velmora Host backup.")},
                          Case{"not a database", damaged,
                               QStringLiteral("That file isn't a Velmora Host backup (or it's damaged).")}}) {
        SCOPED_TRACE(c.name);
        auto box = choose(c.file, {QStringLiteral("OK")});
        test::probe(host.window()).show_backups().restore_backup();
        ASSERT_TRUE(jobs_done(test::probe(host.window()).show_backups()));
        ASSERT_EQ(box->answered(), 1);
        EXPECT_EQ(box->seen()[0].title, QStringLiteral("Restore From Backup"));
        EXPECT_EQ(box->seen()[0].text, c.text);
        EXPECT_FALSE(QFileInfo::exists(backup::PENDING_RESTORE()));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// A good backup: No leaves nothing staged and makes no archive; Yes stages it, makes one
// "before restore" archive, holds off the close's own backup and closes the window.
TEST_F(Backups, RestoreIsStagedForTheNextStartOnlyAfterYes) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    const QString folder = test::make_temp_dir(QStringLiteral("restore-backups"));
    host.settings().set("backup_folder", folder.toStdString());
    fill_live_db(3, {sung(0, QStringLiteral("2024-01-01 20:00:00"), QStringLiteral("A"), QStringLiteral("T"))});
    const QString made = backup::make_backup(host.settings(), false, QString(), test::make_temp_dir(QStringLiteral("old")));
    fill_live_db(1);
    w.show();

    const QString question = QStringLiteral(
        "This backup has 3 singers and 1 songs of history.\nRight now you have 1 singers and 0 songs of history."
        "\n\nRestoring replaces your singers, history, key changes and saved rotation with the backup. What you have "
        "now is saved first, so this can be undone.\n\nVelmora Host needs to restart to finish. Restore and close now?");
    {
        auto no = choose(made, {QStringLiteral("No")});
        test::probe(w).show_backups().restore_backup();
        ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
        ASSERT_EQ(no->answered(), 1);
        EXPECT_EQ(no->seen()[0].title, QStringLiteral("Restore From Backup"));
        EXPECT_EQ(no->seen()[0].text, question);
    }
    EXPECT_FALSE(QFileInfo::exists(backup::PENDING_RESTORE()));
    EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));
    EXPECT_TRUE(autos(folder).isEmpty());
    EXPECT_TRUE(w.isVisible());

    host.settings().set("last_backup_at", 0);
    const double before = double(QDateTime::currentSecsSinceEpoch());
    {
        auto yes = choose(made, {QStringLiteral("Yes"), QStringLiteral("OK")});
        test::probe(w).show_backups().restore_backup();
        ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
        ASSERT_EQ(yes->answered(), 2);
        EXPECT_EQ(yes->seen()[1].text,
                  QStringLiteral("Velmora Host will close now. Open it again and your backup will be loaded."));
    }
    EXPECT_TRUE(QFileInfo::exists(backup::PENDING_RESTORE()));
    EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));
    EXPECT_EQ(test::count_rows(backup::PENDING_RESTORE(), "singers"), 3);
    const QStringList archives = autos(folder);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(readme(QDir(folder).filePath(archives[0])).contains(QStringLiteral(" - before restore\n")));
    EXPECT_GE(host.settings().get("last_backup_at").get<double>(), before);
    EXPECT_FALSE(w.isVisible());
    QFile::remove(backup::PENDING_RESTORE());
}

// A job still running two seconds after it started tells on the status line how far it has
// come, as its worker says; a quicker one only says what it does. The clock the window reads
// says how long the jobs took.
TEST_F(Backups, LongJobsTellHowFarTheyHaveCome) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    const QString folder = test::make_temp_dir(QStringLiteral("progress"));
    host.settings().set("backup_folder", folder.toStdString());
    fill_live_db(20, {sung(0, QStringLiteral("2024-01-01 20:00:00"), QStringLiteral("A"), QStringLiteral("T"))});
    QStringList lines;
    QObject::connect(w.statusBar(), &QStatusBar::messageChanged, &w, [&](const QString& m) { lines << m; });
    QList<int> told;
    QObject::connect(&test::probe(w).show_backups(), &ui::ShowBackups::job_progress, &w, [&](int p) { told << p; });
    const auto back_up_and_check = [&] {
        lines.clear();
        told.clear();
        QDir(folder).removeRecursively();
        bool saved = false;
        ASSERT_TRUE(test::probe(w).show_backups().backup_first(QStringLiteral("test"), [&](std::exception_ptr e) { saved = !e; }));
        ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
        ASSERT_TRUE(saved);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.back(), 100);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        const QStringList made = zips(folder);
        ASSERT_EQ(made.size(), 1);
        told.clear();
        auto no = choose(QDir(folder).filePath(made[0]), {QStringLiteral("No")});
        test::probe(w).show_backups().restore_backup();
        ASSERT_TRUE(jobs_done(test::probe(w).show_backups()));
        ASSERT_EQ(no->answered(), 1);
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.back(), 100);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    };

    test::probe(w.context()).set_mono_clock([] { return 100.0; });
    back_up_and_check();
    EXPECT_TRUE(lines.filter(QStringLiteral("%")).isEmpty()) << lines.join(QLatin1Char('|')).toStdString();

    double now = 100.0;
    test::probe(w.context()).set_mono_clock([&now] { return now += 10.0; });
    back_up_and_check();
    EXPECT_TRUE(lines.contains(QStringLiteral("Saving a backup of your show... 100%"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Checking the backup... 100%"))) << lines.join(QLatin1Char('|')).toStdString();
    test::probe(w.context()).set_mono_clock(std::function<double()>());
}

// The live database can't be counted after the backup was staged: the error is reported through
// the window's guard, and nothing the host never agreed to stays staged.
TEST_F(Backups, RestoreLeavesNothingStagedWhenTheLiveCountFails) {
    test::HostWindow host;
    fill_live_db(2);
    const QString made = backup::make_backup(host.settings(), false, QString(), test::make_temp_dir(QStringLiteral("old")));
    const QString away = config::DB_PATH() + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(config::DB_PATH(), away));
    auto box = choose(made);
    const qsizetype log_start = test::read_log().size();
    test::probe(host.window()).show_backups().restore_backup();
    ASSERT_TRUE(jobs_done(test::probe(host.window()).show_backups()));
    EXPECT_EQ(logged_since(log_start, QStringLiteral("Error in _start_job\n")), 1);
    EXPECT_EQ(logged_since(log_start, QStringLiteral("Unhandled error")), 0);
    EXPECT_FALSE(QFileInfo::exists(backup::PENDING_RESTORE()));
    ASSERT_TRUE(QFile::rename(away, config::DB_PATH()));
}

// The export: fields a spreadsheet would misread are quoted or guarded, the count reaches the
// status line and the box; an empty history writes the header only; a file that can't be
// written warns and reports no success.
TEST_F(Backups, HistoryExportWritesTheCsvAndReportsFailures) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    const QString dir = test::make_temp_dir(QStringLiteral("export"));
    const QByteArray header = "\xEF\xBB\xBFSinger,Date,Artist,Title,Disc ID,Key,Tempo,File\r\n";

    fill_live_db(1);
    const QString empty = dir + QStringLiteral("/empty.csv");
    {
        auto box = choose(empty, {QStringLiteral("OK")});
        test::probe(w).show_backups().export_history_csv();
        ASSERT_EQ(box->answered(), 1);
        EXPECT_TRUE(box->seen()[0].text.startsWith(QStringLiteral("Saved 0 songs of singer history.\n\n")));
    }
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), header);
    f.close();

    fill_live_db(3,
                 {sung(0, QStringLiteral("2024-01-01 20:00:00"), QStringLiteral("Abba"), QStringLiteral("Waterloo, Live"),
                       2, 90, QStringLiteral("/k/a.cdg")),
                  sung(1, QStringLiteral("2024-01-01 20:01:00"), QStringLiteral("-Dash"), QStringLiteral("+1"),
                       std::nullopt, std::nullopt),
                  sung(2, QStringLiteral("2024-01-01 20:02:00"), QStringLiteral("B"), QStringLiteral("Say \"Hi\""))},
                 {QStringLiteral("Smith, Jo"), QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("@Zed")});
    const QString out = dir + QStringLiteral("/history.csv");
    {
        auto box = choose(out, {QStringLiteral("OK")});
        test::probe(w).show_backups().export_history_csv();
        ASSERT_EQ(box->answered(), 1);
        EXPECT_EQ(box->seen()[0].title, QStringLiteral("Export Singer History"));
        EXPECT_EQ(box->seen()[0].text,
                  QStringLiteral("Saved 3 songs of singer history.\n\nIt opens in Excel, and on another computer you can "
                                 "bring it in with Show > Import Singer History."));
    }
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Exported 3 songs of singer history to ") + out);
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), header + "\"'=HYPERLINK(\"\"x\"\")\",2024-01-01 20:01:00,'-Dash,'+1,,0,100,\r\n"
                                    "'@Zed,2024-01-01 20:02:00,B,\"Say \"\"Hi\"\"\",,0,100,\r\n"
                                    "\"Smith, Jo\",2024-01-01 20:00:00,Abba,\"Waterloo, Live\",,2,90,/k/a.cdg\r\n");

    w.statusBar()->clearMessage();
    const qsizetype log_start = test::read_log().size();
    const QString unwritable = blocked_path(QStringLiteral("export-blocked"));
    // The dialog can't enter a folder that doesn't exist: the whole path is typed into the name
    // box as the host would (selectFile leaves the box alone while it has the keyboard focus).
    auto box = std::make_shared<Answers>();
    test::answer_modal<QFileDialog>([box, unwritable](QFileDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(unwritable + QStringLiteral("/history.csv"));
        box->boxes = std::make_unique<test::ModalAnswers>(QStringList{QStringLiteral("OK")});
        static_cast<QDialog*>(d)->accept();
    });
    test::probe(w).show_backups().export_history_csv();
    ASSERT_EQ(box->answered(), 1);
    EXPECT_EQ(box->seen()[0].title, QStringLiteral("Export Singer History"));
    EXPECT_TRUE(box->seen()[0].text.startsWith(QStringLiteral("Couldn't save that file:\n"))) << box->seen()[0].text.toStdString();
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(logged_since(log_start, QStringLiteral("history export failed")), 1);
}

// Cancelling a file dialog changes nothing and shows nothing.
TEST_F(Backups, CancelledDialogsDoNothing) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    host.settings().set("backup_folder", "");
    for (auto command : {&ui::ShowBackups::choose_backup_folder, &ui::ShowBackups::restore_backup,
                         &ui::ShowBackups::export_history_csv}) {
        bool asked = false;
        test::answer_modal<QFileDialog>([&asked](QFileDialog* d) {
            asked = true;
            d->reject();
        });
        (test::probe(w).show_backups().*command)();
        EXPECT_TRUE(asked);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(setting_text(host.settings(), "backup_folder"), QString());
    EXPECT_FALSE(QFileInfo::exists(backup::PENDING_RESTORE()));
}

// A named pipe or a link to a device chosen as the backup is refused at once with the usual
// sentence; the backups go on as before (Back Up Now writes its archive) and the close ends.
TEST_F(Backups, ABackupThatIsNoFileIsRefusedAtOnceAndTheBackupsGoOn) {
    test::HostWindow host;
    fill_live_db(2);
    const QString folder = test::make_temp_dir(QStringLiteral("after-odd"));
    host.settings().set("backup_folder", folder.toStdString());
    const test::SpecialFiles special = test::make_special_files(test::make_temp_dir(QStringLiteral("odd")), QStringLiteral(".zip"));
    for (const QString& odd : special.made) {
        const QString name = QFileInfo(odd).fileName();
        if (name != QLatin1String("pipe.zip") && name != QLatin1String("zero.zip")) continue;
        SCOPED_TRACE(name.toStdString());
        auto box = choose(odd, {QStringLiteral("OK")});
        test::probe(host.window()).show_backups().restore_backup();
        ASSERT_TRUE(jobs_done(test::probe(host.window()).show_backups()));
        ASSERT_EQ(box->answered(), 1);
        EXPECT_EQ(box->seen()[0].text, QStringLiteral("That file isn't a Velmora Host backup (or it's damaged)."));
    }
    EXPECT_FALSE(QFileInfo::exists(backup::staged_restore_path()));

    test::ModalAnswer saved(QStringLiteral("OK"));
    test::probe(host.window()).show_backups().backup_now();
    ASSERT_TRUE(jobs_done(test::probe(host.window()).show_backups()));
    ASSERT_TRUE(saved.answered());
    EXPECT_EQ(saved.seen().title, QStringLiteral("Backup saved"));
    EXPECT_EQ(zips(folder).size(), 1);

    host.settings().set("last_backup_at", 0);
    bool closed = false;
    ASSERT_TRUE(test::probe(host.window()).show_backups().backup_on_close(true, [&] { closed = true; }));
    ASSERT_TRUE(test::wait_until([&] { return closed; }, 120000));
    EXPECT_EQ(autos(folder).size(), 1);
}

// A backup folder on a full disk: Back Up Now and New Night's archive say so in the host's words
// (the folder, that the show is safe, what to do) and leave nothing behind.
TEST_F(Backups, AFullDiskIsToldInTheHostsWords) {
    test::HostWindow host;
    fill_live_db(1);
    const QString folder = test::make_temp_dir(QStringLiteral("full"));
    const test::FullDisk full(folder);
    if (!full.ok()) GTEST_SKIP() << full.why().toStdString();
    host.settings().set("backup_folder", folder.toStdString());
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    {
        test::ModalAnswer box(QStringLiteral("OK"));
        test::probe(host.window()).show_backups().backup_now();
        ASSERT_TRUE(jobs_done(test::probe(host.window()).show_backups()));
        ASSERT_TRUE(box.answered());
        EXPECT_EQ(box.seen().title, QStringLiteral("Back Up Now"));
        EXPECT_EQ(box.seen().text, backup::disk_full_text(folder));
        EXPECT_EQ(host->statusBar()->currentMessage(), backup::disk_full_line(folder));
    }
    // New Night's archive, with Documents on the same full disk.
    backup::set_documents_dir([folder] { return folder; });
    {
        test::ModalAnswer box(QStringLiteral("OK"));
        test::probe(host.window()).show_backups().auto_backup(QStringLiteral("before New Night"));
        ASSERT_TRUE(jobs_done(test::probe(host.window()).show_backups()));
        ASSERT_TRUE(box.answered());
        EXPECT_EQ(box.seen().title, QStringLiteral("Disk full"));
        EXPECT_EQ(box.seen().text, backup::disk_full_text(folder));
    }
    backup::set_documents_dir({});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(QDir(backup::work_root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}
}  // namespace VELMORA_UNITY_ID
