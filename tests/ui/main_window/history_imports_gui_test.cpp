// The host window's history commands: rename lists and the start-up rename check making history
// and queue rows follow renamed files, and singer history imported from exports, backups and
// other programs' databases on the "HistoryImport" worker.

#include "tests/support/access_fake.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/show_db.h"
#include "tests/support/song_files.h"
#include "tests/support/wait.h"
#include "velmora/backup/leftovers.h"
#include "velmora/ui/dialogs/column_map_dialog.h"
#include "velmora/ui/main_window/admin/history_imports.h"
#include "velmora/ui/main_window/admin/host_logic_admin.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMutex>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <atomic>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Picks `path` in the next file dialog.
void choose_file(const QString& path) {
    test::answer_modal<QFileDialog>([path](QFileDialog* d) { EXPECT_TRUE(test::choose_in_file_dialog(d, path)); });
}

qint64 count(db::ShowDB& sdb, const std::string& sql) {
    SQLite::Statement q(sdb.con(), sql);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

void add_queue(db::ShowDB& sdb, qint64 sid, const QString& path) {
    SQLite::Statement q(sdb.con(), "INSERT INTO queue (singer_id, path, pos) VALUES (?, ?, 1)");
    q.bind(1, static_cast<int64_t>(sid));
    q.bind(2, path.toStdString());
    q.exec();
}

// Waits (processing events) until `done` holds or 30 s pass.
template <class F>
bool wait_for(F done) {
    return test::wait_until(done, 30000);
}

}  // namespace

TEST(RenameTexts, StatusLineAndListResult) {
    EXPECT_EQ(ui::host_logic::renames_status_line(1234),
              QStringLiteral("Singer history updated: 1234 renamed song(s) found under their new names."));
    EXPECT_EQ(ui::host_logic::rename_list_result(2, 1, 3, 1),
              QStringLiteral("Read 2 renamed file(s).\n\n1 song(s) in your singer history now point at their new "
                             "names (3 history entries, 1 queued)."));
    EXPECT_TRUE(ui::host_logic::rename_list_result(0, 0, 0, 0)
                    .startsWith(QStringLiteral("Read 0 renamed file(s).\n\nNothing in your singer history needed")));
}

TEST(ImportTexts, QuestionAndSummaryWithGroupedCounts) {
    EXPECT_EQ(ui::host_logic::import_question(QStringLiteral("Karma"), QStringLiteral("/x/KDB.mdb")).section('\n', 0, 2),
              QStringLiteral("Import all singers, their song history (with dates) and saved key changes from your "
                             "Karma backup:\n\n/x/KDB.mdb"));
    EXPECT_TRUE(ui::host_logic::import_question(QString(), QStringLiteral("/x/a.mdb"))
                    .startsWith(QStringLiteral("Import all singers, their song history (with dates) and saved key "
                                               "changes:\n\n/x/a.mdb\n\n")));
    EXPECT_EQ(ui::host_logic::import_summary(1234, 2, 5, 0, 3, 1),
              QStringLiteral("Singers: 1,234 added (2 were already here)\nSong history: 5 performances imported\n"
                             "Matched to songs in your library: 3\nSaved key changes: 1\n\n"
                             "Open any singer's History to see their songs."));
    EXPECT_TRUE(ui::host_logic::import_summary(0, 0, 0, 1000, 0, 0)
                    .contains(QStringLiteral(" performances imported (1,000 skipped - already imported or incomplete)")));
}

// One rename over three history rows and one queue row; a web address and a file that still
// exists stay as they are.
TEST(RenameList, FollowsARenameInHistoryAndQueueAndReports) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    QTemporaryDir dir;
    const QString old_path = dir.filePath(QStringLiteral("old.cdg"));
    const QString new_path = dir.filePath(QStringLiteral("new.cdg"));
    const QString kept = dir.filePath(QStringLiteral("kept.cdg"));
    write_file(new_path, "x");
    write_file(kept, "x");
    const qint64 sid = test::add_singer(host.db().con(), QStringLiteral("Ann"));
    for (int i = 0; i < 3; ++i) test::add_history(host.db().con(), {sid, "2024-01-01 20:00:00", "A", "T", "", 0, 100, old_path});
    test::add_history(host.db().con(), {sid, "2024-01-01 20:00:00", "A", "W", "", 0, 100, QStringLiteral("https://x/old.cdg")});
    test::add_history(host.db().con(), {sid, "2024-01-01 20:00:00", "A", "K", "", 0, 100, kept});
    add_queue(host.db(), sid, old_path);
    const QString list = dir.filePath(QStringLiteral("renames.csv"));
    write_file(list, ("Old Path,New Path\n" + old_path + "," + new_path + "\nhttps://x/old.cdg," + new_path + "\n" + kept +
                      "," + new_path + "\n")
                         .toUtf8());

    choose_file(list);
    test::ModalAnswer box(QStringLiteral("OK"));
    test::probe(w).history_imports().import_rename_list();
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(box.seen().title, QStringLiteral("Import rename list"));
    EXPECT_EQ(box.seen().text, QStringLiteral("Read 3 renamed file(s).\n\n1 song(s) in your singer history now point at "
                                              "their new names (3 history entries, 1 queued)."));
    EXPECT_EQ(w.statusBar()->currentMessage(), ui::host_logic::renames_status_line(1));
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM history WHERE path = '" + new_path.toStdString() + "'"), 3);
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM queue WHERE path = '" + new_path.toStdString() + "'"), 1);
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM history WHERE path = 'https://x/old.cdg'"), 1);
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM history WHERE path = '" + kept.toStdString() + "'"), 1);

    // A list holding only its header reads nothing; nothing else waits to be followed.
    const QString header_only = dir.filePath(QStringLiteral("header.csv"));
    write_file(header_only, "OLD PATH,new path\n");
    choose_file(header_only);
    test::ModalAnswer again(QStringLiteral("OK"));
    test::probe(w).history_imports().import_rename_list();
    ASSERT_TRUE(again.answered());
    EXPECT_EQ(again.seen().text, ui::host_logic::rename_list_result(0, 0, 0, 0));
}

TEST(RenameList, UnreadableListWarnsAndChangesNothing) {
    test::HostWindow host;
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("gone.csv"));
    write_file(list, "a,b\n");
    // The file goes after it was chosen and before it is read.
    test::answer_modal<QFileDialog>([list](QFileDialog* d) {
        EXPECT_TRUE(test::choose_in_file_dialog(d, list));
        QFile::remove(list);
    });
    test::ModalAnswer box(QStringLiteral("OK"));
    test::probe(host.window()).history_imports().import_rename_list();
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(box.seen().title, QStringLiteral("Import rename list"));
    EXPECT_TRUE(box.seen().text.startsWith(QStringLiteral("Couldn't read that file.\n\n"))) << box.seen().text.toStdString();
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM path_moves"), 0);
}

// The start-up check reads the library tool's journal on its own thread and reports on the
// window's; a check with nothing to follow shows nothing.
TEST(RenameCheck, BackgroundCheckFollowsTheJournal) {
    QTemporaryDir dir;
    const QString new_path = dir.filePath(QStringLiteral("new.mp4"));
    const QString old_path = dir.filePath(QStringLiteral("old.mp4"));
    write_file(new_path, "x");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data/VelmoraLibrary")));
    {
        SQLite::Database lib(dir.filePath(QStringLiteral("data/VelmoraLibrary/library.db")).toStdString(),
                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        lib.exec("CREATE TABLE batches (batch INTEGER PRIMARY KEY, kind TEXT);"
                 "CREATE TABLE journal (id INTEGER PRIMARY KEY, batch INTEGER, src TEXT, dst TEXT, state TEXT);"
                 "INSERT INTO batches VALUES (1, 'rename');");
        SQLite::Statement q(lib, "INSERT INTO journal (batch, src, dst, state) VALUES (1, ?, ?, 'done')");
        q.bind(1, old_path.toStdString());
        q.bind(2, new_path.toStdString());
        q.exec();
    }
    const QByteArray before = qgetenv("VELMORALIB_DATA");
    qputenv("VELMORALIB_DATA", dir.filePath(QStringLiteral("data")).toUtf8());
    {
        test::HostWindow host;
        ui::MainWindow& w = host.window();
        const qint64 sid = test::add_singer(host.db().con(), QStringLiteral("Ann"));
        test::add_history(host.db().con(), {sid, "2024-01-01 20:00:00", "A", "T", "", 0, 100, old_path});
        QSignalSpy landed(&test::probe(w).history_imports(), &ui::HistoryImports::renames_done);
        test::probe(w).history_imports().follow_renames_bg();
        ASSERT_TRUE(landed.wait(30000));
        EXPECT_EQ(landed.at(0).at(0).toMap().value(QStringLiteral("songs")).toLongLong(), 1);
        EXPECT_EQ(w.statusBar()->currentMessage(), ui::host_logic::renames_status_line(1));
        EXPECT_EQ(count(host.db(), "SELECT count(*) FROM history WHERE path = '" + new_path.toStdString() + "'"), 1);

        // Nothing left to follow: the counts land and the status line is not written again.
        w.statusBar()->clearMessage();
        test::probe(w).history_imports().follow_renames_bg();
        ASSERT_TRUE(landed.wait(30000));
        EXPECT_EQ(landed.at(1).at(0).toMap().value(QStringLiteral("songs")).toLongLong(), 0);
        EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
    }
    if (before.isNull()) qunsetenv("VELMORALIB_DATA");
    else qputenv("VELMORALIB_DATA", before);
}

// ---- history import ----------------------------------------------------------------------

namespace {

// Runs the import command with `path` chosen; `answers` handles what opens next.
void run_import(ui::MainWindow& w, const QString& path) {
    choose_file(path);
    test::probe(w).history_imports().import_karma();
}

}  // namespace

TEST(HistoryImport, RefusalsEndWithTheirBoxAndWriteNothing) {
    test::HostWindow host;
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        QString kind, title, text_start;
    };
    const QString no_backup_zip = dir.filePath(QStringLiteral("other.ZIP"));
    ASSERT_TRUE(test::write_zip(no_backup_zip, {{QStringLiteral("readme.txt"), "hi"}}));
    const std::vector<Case> cases = {
        {"header only", dir.filePath(QStringLiteral("h.csv")), "Singer,Title\n", "warning", "Import Singer History",
         "That file has no rows to import."},
        {"zip with neither member", no_backup_zip, {}, "info", "Import Singer History",
         "That .zip isn't a Velmora Host or Hoster backup.\n\n"},
        {"a .zip that is no archive", dir.filePath(QStringLiteral("bad.zip")), "not a zip", "warning",
         "Import Singer History", "Couldn't read that file:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.isEmpty()) write_file(c.file, c.bytes);
        test::ModalAnswer box(QStringLiteral("OK"));
        run_import(host.window(), c.file);
        // A CSV is read on a worker: its box comes once it has been.
        ASSERT_TRUE(wait_for([&] { return box.answered(); }));
        EXPECT_EQ(box.seen().title, c.title);
        EXPECT_TRUE(box.seen().text.startsWith(c.text_start)) << box.seen().text.toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM history"), 0);
}

TEST(HistoryImport, ExportGoesThroughTheColumnMapAndTheWorker) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("export.TXT"));
    write_file(csv, "Singer,Artist,Title,Date\nAnn,Abba,Waterloo,2023-04-05 21:00\nBob,Queen,Bohemian Rhapsody,2023-04-05 21:05\n");

    // The column map cancelled: nothing is asked or written.
    // The file is read on a worker; the column map comes once it has been.
    bool asked = false;
    test::answer_modal<ui::dialogs::ColumnMapDialog>([&](ui::dialogs::ColumnMapDialog* d) {
        asked = true;
        d->reject();
    });
    run_import(w, csv);
    ASSERT_TRUE(wait_for([&] { return asked; }));
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM singers"), 0);

    // Accepted: the import runs behind the progress window and reports its counts.
    asked = false;
    test::answer_modal<ui::dialogs::ColumnMapDialog>([&](ui::dialogs::ColumnMapDialog* d) {
        asked = true;
        d->take_choices();
    });
    run_import(w, csv);
    ASSERT_TRUE(wait_for([&] { return asked; }));
    QProgressDialog* progress = w.findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Importing Singer History"));
    test::ModalAnswer box(QStringLiteral("OK"));
    ASSERT_TRUE(wait_for([&] { return box.answered(); }));
    EXPECT_EQ(box.seen().title, QStringLiteral("Singer history import complete"));
    EXPECT_EQ(box.seen().text, ui::host_logic::import_summary(2, 0, 2, 0, 0, 0));
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM history"), 2);
}

// The worker fails (a table of the Karma file can't be read): the failure box, nothing written,
// no refresh.
TEST(HistoryImport, KarmaDatabaseIsAskedAboutAndAFailedImportSaysSo) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    test::UseFakeAccess fake;
    QTemporaryDir dir;
    const QString kdb = dir.filePath(QStringLiteral("KDB.mdb"));
    write_file(kdb, "fake");
    test::FakeAccessFile f;
    f.tables[QStringLiteral("Singers")] = {};
    f.tables[QStringLiteral("SingerHistory")] = {};
    f.tables[QStringLiteral("Media")] = {};
    f.fail_tables << QStringLiteral("SingerHistory");
    fake.reader().files[kdb] = f;

    // Answered No: nothing runs.
    test::ModalAnswer no(QStringLiteral("No"));
    run_import(w, kdb);
    ASSERT_TRUE(no.answered());
    EXPECT_TRUE(no.seen().text.startsWith(QStringLiteral(
        "Import all singers, their song history (with dates) and saved key changes from your Karma backup:\n\n") + kdb));
    EXPECT_EQ(w.findChild<QProgressDialog*>(), nullptr);

    test::ModalAnswer yes(QStringLiteral("Yes"));
    run_import(w, kdb);
    ASSERT_TRUE(yes.answered());
    test::ModalAnswer failed(QStringLiteral("OK"));
    ASSERT_TRUE(wait_for([&] { return failed.answered(); }));
    EXPECT_EQ(failed.seen().title, QStringLiteral("Import Singer History"));
    EXPECT_TRUE(failed.seen().text.startsWith(QStringLiteral("The import didn't finish:\n")));
    EXPECT_TRUE(failed.seen().text.endsWith(
        QStringLiteral("\n\nNothing was changed. The details are in the log (Help > Open Log Folder).")));
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM singers"), 0);
}

namespace {

// Answers every file with Hoster's layout (one singer, no songs sung) and notes what it opened.
// While `hold` is set, a read off the GUI thread (the import's worker) waits for it to clear.
class HosterReader : public history_import::AccessReader {
public:
    std::atomic<bool> hold{false};
    std::atomic<bool> worker_waiting{false};

    std::unique_ptr<history_import::AccessDatabase> open(const QString& path) override {
        {
            QMutexLocker lock(&_mutex);
            _opened << path;
        }
        if (QThread::currentThread() != qApp->thread()) {
            worker_waiting = true;
            hold.wait(true);
        }
        test::FakeAccessFile f;
        f.tables[QStringLiteral("Singers")] = {{QStringLiteral("SingerId"), {history_import::Value(int64_t(1))}},
                                               {QStringLiteral("Name"), {history_import::Value(QStringLiteral("Zed"))}}};
        f.tables[QStringLiteral("Songs")] = {{QStringLiteral("SingerId"), {}}};
        test::FakeAccessReader one;
        one.files[path] = f;
        return one.open(path);
    }
    void release() {
        hold = false;
        hold.notify_all();
    }
    QStringList opened() {
        QMutexLocker lock(&_mutex);
        return _opened;
    }

private:
    QMutex _mutex;
    QStringList _opened;
};

// Clicks `button` on the next message box, passing over the import's progress window; the
// box's title lands in the result.
std::shared_ptr<QString> click_on_box(QMessageBox::StandardButton button) {
    auto title = std::make_shared<QString>();
    test::answer_modal<QMessageBox>([title, button](QMessageBox* b) {
        *title = b->windowTitle();
        b->button(button)->click();
    });
    return title;
}

struct UseHosterReader {
    std::shared_ptr<HosterReader> reader = std::make_shared<HosterReader>();
    UseHosterReader() { history_import::set_access_reader(reader); }
    ~UseHosterReader() {
        reader->release();
        history_import::set_access_reader(nullptr);
    }
};

}  // namespace

// A zip holding both Hoster's database and this program's history export is read as Hoster's.
TEST(HistoryImport, ZipWithBothMembersIsReadAsHosters) {
    test::HostWindow host;
    UseHosterReader use;
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("both.zip"));
    ASSERT_TRUE(test::write_zip(zip, {{QStringLiteral("singer-history.csv"), "Singer,Title\nAnn,A\n"},
                                      {QStringLiteral("Backup/Singers.MDB"), "mdb"}}));
    test::ModalAnswer no(QStringLiteral("No"));
    run_import(host.window(), zip);
    ASSERT_TRUE(no.answered());
    EXPECT_EQ(no.seen().text, ui::host_logic::import_question(QStringLiteral("MTU Hoster"), zip));
    ASSERT_EQ(use.reader->opened().size(), 1);
    const QFileInfo read(use.reader->opened()[0]);
    EXPECT_EQ(read.fileName(), QStringLiteral("singers.mdb"));
    // Unpacked where only this user reads, in the program's own work folder.
    EXPECT_EQ(QFileInfo(read.absolutePath()).absolutePath(), backup::work_root());
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM singers"), 0);
}

// A second import started while the first one's worker still reads leaves the first one's
// unpacked files in place; they go once that worker has ended.
TEST(HistoryImport, SecondImportKeepsTheFirstOnesFiles) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    UseHosterReader use;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.zip"));
    const QString second = dir.filePath(QStringLiteral("second.zip"));
    ASSERT_TRUE(test::write_zip(first, {{QStringLiteral("singers.mdb"), "one"}}));
    ASSERT_TRUE(test::write_zip(second, {{QStringLiteral("singers.mdb"), "two"}}));

    use.reader->hold = true;
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        run_import(w, first);
        ASSERT_TRUE(yes.answered());
    }
    ASSERT_TRUE(wait_for([&] { return use.reader->worker_waiting.load(); }));
    const QString first_file = use.reader->opened().back();
    const auto asked = click_on_box(QMessageBox::No);
    run_import(w, second);
    EXPECT_EQ(*asked, QStringLiteral("Import Singer History"));
    EXPECT_NE(QFileInfo(use.reader->opened().back()).path(), QFileInfo(first_file).path());
    EXPECT_TRUE(QFileInfo::exists(first_file));

    // The result box is awaited while the modal progress window is still up: the answer passes
    // over that window instead of closing it, and answers the box that follows.
    test::ModalAnswer done(QStringLiteral("OK"));
    ASSERT_TRUE(wait_for([&] { return done.passed_over() > 0; }));
    use.reader->release();
    ASSERT_TRUE(wait_for([&] { return done.answered(); }));
    EXPECT_EQ(done.seen().title, QStringLiteral("Singer history import complete"));
    EXPECT_EQ(count(host.db(), "SELECT count(*) FROM singers WHERE name = 'Zed'"), 1);
    EXPECT_TRUE(wait_for([&] { return !QFileInfo::exists(QFileInfo(first_file).path()); }));
}
}  // namespace VELMORA_UNITY_ID
