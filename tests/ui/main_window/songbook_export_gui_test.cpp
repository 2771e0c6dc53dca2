// The song book file: its exact bytes for a small library and an empty one, a failed write that
// leaves the old file as it was, and the export through the real window's save dialog on the
// "songbook-export" worker, and the export over its own small host, without a window.

#include "tests/support/host_context.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "velmora/base/errors.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/ui/main_window/show/queueing.h"
#include "velmora/ui/main_window/admin/songbook_export.h"
#include "tests/support/probes.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

test::Song s(const char* artist, const char* title, std::optional<double> d, const char* path,
             const char* category = "") {
    test::Song x;
    x.artist = QString::fromUtf8(artist);
    x.title = QString::fromUtf8(title);
    x.duration = d;
    x.path = QString::fromUtf8(path);
    x.category = QString::fromUtf8(category);
    return x;
}

QStringList leftovers(const QString& dir) { return QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files); }

}  // namespace

TEST(SongbookFile, BytesOrderAndEmptyLibrary) {
    const QString dir = test::make_temp_dir(QStringLiteral("songbook"));
    auto con = test::make_song_db();
    const QString empty = dir + QStringLiteral("/empty.csv");
    EXPECT_EQ(ui::write_songbook(*con, empty), 0);
    EXPECT_EQ(read(empty), QByteArray("\xEF\xBB\xBF" "Artist,Title,DiscID,Category,Length\r\n"));

    test::insert_songs(*con, {s("beta", "b", 59.5, "/k/1.cdg"), s("Élan", "x", 1.0, "/k/2.cdg"),
                              s("Alpha", "Zed", 0.0, "/k/3.cdg", "Pop"), s("alpha", "also", 3725.0, "/k/4.cdg"),
                              s("Comma, Inc", "Say \"hi\"", std::nullopt, "/k/5.cdg")});
    const QString book = dir + QStringLiteral("/book.csv");
    write(book, "old contents");  // replaced
    EXPECT_EQ(ui::write_songbook(*con, book), 5);
    EXPECT_EQ(read(book), QByteArray("\xEF\xBB\xBF"
                                     "Artist,Title,DiscID,Category,Length\r\n"
                                     "alpha,also,,,62:05\r\n"
                                     "Alpha,Zed,,Pop,\r\n"
                                     "beta,b,,,1:00\r\n"
                                     "\"Comma, Inc\",\"Say \"\"hi\"\"\",,,\r\n"
                                     "Élan,x,,,0:01\r\n"));
    EXPECT_TRUE(leftovers(dir).isEmpty());
}

TEST(SongbookFile, AFailedWriteKeepsTheOldFile) {
    const QString dir = test::make_temp_dir(QStringLiteral("songbook-fail"));
    // A folder that does not exist: nothing is written anywhere.
    auto con = test::make_song_db();
    EXPECT_THROW(ui::write_songbook(*con, dir + QStringLiteral("/missing/book.csv")), OSError);
    // The library cannot be read half-way: the old file stays whole and no temporary is left.
    const QString book = dir + QStringLiteral("/book.csv");
    write(book, "old contents");
    db::exec(*con, "DROP TABLE songs");
    EXPECT_THROW(ui::write_songbook(*con, book), Error);
    EXPECT_EQ(read(book), QByteArray("old contents"));
    EXPECT_TRUE(leftovers(dir).isEmpty());
}

TEST(SongbookExport, FromTheWindowThroughTheSaveDialog) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    {
        auto con = db::connect(host.folder() + QStringLiteral("/velmorahost.db"));
        test::insert_songs(*con, {s("ABBA", "SOS", 200.0, "/k/abba.cdg")});
    }
    const QString dir = test::make_temp_dir(QStringLiteral("songbook-ui"));
    const QString book = dir + QStringLiteral("/songbook.csv");

    // Cancelling writes nothing and says nothing.
    w.statusBar()->clearMessage();
    test::answer_modal<QFileDialog>([](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Export song book");
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        d->reject();
    });
    test::probe(w).songbook_export().export_songbook();
    EXPECT_FALSE(QFile::exists(book));
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());

    bool chosen = false;
    test::answer_modal<QFileDialog>([&](QFileDialog* d) { chosen = test::choose_in_file_dialog(d, book); });
    test::probe(w).songbook_export().export_songbook();
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(test::wait_until([&] { return !w.statusBar()->currentMessage().isEmpty(); }));
    EXPECT_EQ(w.statusBar()->currentMessage(), "Song book saved to " + book);
    EXPECT_EQ(read(book), QByteArray("\xEF\xBB\xBF" "Artist,Title,DiscID,Category,Length\r\nABBA,SOS,,,3:20\r\n"));

    // A failure on the worker comes back as the warning box (that an old file is kept is shown
    // above; Qt's own dialog would first ask before replacing one).
    const QString other = dir + QStringLiteral("/other.csv");
    {
        auto con = db::connect(host.folder() + QStringLiteral("/velmorahost.db"));
        db::exec(*con, "ALTER TABLE songs RENAME TO songs_gone");
    }
    test::ModalSeen seen;
    bool warned = false;
    test::answer_modal_widget([&](QWidget* box) {
        if (auto* d = qobject_cast<QFileDialog*>(box)) {
            test::choose_in_file_dialog(d, other);
            return false;  // go on watching for the warning
        }
        auto* m = qobject_cast<QMessageBox*>(box);
        if (!m) return false;
        warned = true;
        seen.title = m->windowTitle();
        seen.text = m->text();
        m->accept();
        return true;
    });
    test::probe(w).songbook_export().export_songbook();
    ASSERT_TRUE(test::wait_until([&] { return warned; }));
    EXPECT_EQ(seen.title, "Export");
    EXPECT_TRUE(seen.text.startsWith("Couldn't save: ")) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains("songs")) << seen.text.toStdString();
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_TRUE(leftovers(dir).isEmpty());
}

// The export uses only the show database, the window it opens over and a status line: from a
// database file it writes on its worker and reports through its host, and a failure's warning
// opens over the host's window.
TEST(SongbookExportAlone, WritesAndWarnsOverItsHostOnly) {
    const QString dir = test::make_temp_dir(QStringLiteral("songbook-alone"));
    const QString file = dir + QStringLiteral("/show.db");
    db::init_db(file);
    test::insert_songs(*db::connect(file), {s("ABBA", "SOS", 200.0, "/k/abba.cdg")});
    db::ShowDB sdb(file);
    test::ContextParts parts({.sdb = &sdb});
    QMainWindow& window = parts.window;
    const QStringList& lines = parts.said;
    ui::SongbookExport exporter(ui::SongbookExport::Host{parts.ctx()});
    QSignalSpy written(&exporter, &ui::SongbookExport::songbook_written);

    const QString book = dir + QStringLiteral("/songbook.csv");
    test::answer_modal<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->parentWidget(), &window);
        test::choose_in_file_dialog(d, book);
    });
    exporter.export_songbook();
    ASSERT_TRUE(written.wait(30000));
    EXPECT_EQ(written.first().at(1).toLongLong(), 1);
    EXPECT_EQ(lines, QStringList{"Song book saved to " + book});
    EXPECT_EQ(read(book), QByteArray("\xEF\xBB\xBF" "Artist,Title,DiscID,Category,Length\r\nABBA,SOS,,,3:20\r\n"));

    db::exec(*db::connect(file), "DROP TABLE songs");
    QWidget* warned_over = nullptr;
    test::answer_modal_widget([&](QWidget* box) {
        if (auto* d = qobject_cast<QFileDialog*>(box)) {
            test::choose_in_file_dialog(d, dir + QStringLiteral("/other.csv"));
            return false;  // go on watching for the warning
        }
        auto* m = qobject_cast<QMessageBox*>(box);
        if (!m) return false;
        warned_over = m->parentWidget();
        m->accept();
        return true;
    });
    exporter.export_songbook();
    ASSERT_TRUE(written.wait(30000));
    EXPECT_EQ(warned_over, &window);
    EXPECT_FALSE(written.last().at(2).toString().isEmpty());
    EXPECT_EQ(lines.size(), 1);  // the failure is the box's, not a status line
}
}  // namespace VELMORA_UNITY_ID
