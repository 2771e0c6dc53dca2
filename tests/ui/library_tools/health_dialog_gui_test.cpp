// The Library Health Check window over the real host window: a check starts with the window and
// runs on its own thread; the result fills the list and the table, also while the window is
// closed; "Show in folder", a double-click and "Export this list..." act on what is current.

#include "tests/support/health_library.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/url_recorder.h"
#include "tests/support/wait.h"
#include "velmora/base/json.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/health_worker.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::library_tools::HealthDialog;
namespace lt = ui::library_tools;

namespace {

QByteArray folders_json(const QStringList& roots) {
    QByteArray out = "{\"library_folders\": [";
    for (qsizetype i = 0; i < roots.size(); ++i) out += (i ? ", \"" : "\"") + roots[i].toUtf8() + '"';
    return out + "]}";
}

QPushButton* button(HealthDialog& d, const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

bool finished(HealthDialog& d) {
    return test::wait_until([&d] { return !d._running; });
}

// A host window whose library holds the health library's files and rows.
struct Host {
    QString dir = test::make_temp_dir(QStringLiteral("health-gui"));
    test::HostWindow host{folders_json({dir + QStringLiteral("/lib/"), dir + QStringLiteral("/nope")})};
    test::HealthLibrary lib = test::make_health_library(dir, host.db().con());
};

int row_of(const QTableWidget& t, const QString& path) {
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.item(r, 2)->text() == path) return r;
    return -1;
}

}  // namespace

TEST(HealthDialog, ACheckStartsWithTheWindowAndItsResultFillsTheHiddenWindow) {
    Host h;
    ui::MainWindow& w = h.host.window();
    HealthDialog d(w.services(), test::probe(w).ffmpeg_path());
    // Made, not shown: the check runs already.
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d._running);
    EXPECT_EQ(d.windowTitle(), "Library Health Check");
    EXPECT_EQ(d.lbl->text(), lt::CHECKING_TEXT);
    EXPECT_EQ(d.worker->roots, h.lib.roots);

    ASSERT_TRUE(finished(d));
    EXPECT_EQ(w.statusBar()->currentMessage(), lt::FINISHED_STATUS);
    EXPECT_EQ(d.lbl->text(), "Found 13 items worth a look. Pick a group on the left to see them.");
    ASSERT_EQ(d.groups->count(), 7);
    EXPECT_EQ(d.groups->item(0)->text(), "\u26A0  Files that have moved or been deleted  (2)");
    EXPECT_EQ(d.groups->item(6)->text(), "\u2139  Exact copies (same song, same file size)  (2)");
    // The first group with records is current and fills the table; "missing" can't be moved.
    EXPECT_EQ(d.groups->currentRow(), 0);
    EXPECT_EQ(d.desc->text(), lt::HEALTH_GROUPS()[0].description);
    ASSERT_EQ(d.table->rowCount(), 2);
    EXPECT_EQ(d.table->item(0, 0)->text(), "Beyonce");
    EXPECT_EQ(d.table->item(0, 2)->toolTip(), h.lib.lib + "/Gone Halo.mp4");
    EXPECT_FALSE(d.b_move->isEnabled());
    d.groups->setCurrentRow(4);  // incomplete zips: movable
    EXPECT_EQ(d.table->rowCount(), 1);
    EXPECT_TRUE(d.b_move->isEnabled());

    // Shown, a new result says nothing on the host window's status bar.
    w.statusBar()->clearMessage();
    d.show();
    button(d, "Check again")->click();
    EXPECT_TRUE(d._running);
    EXPECT_EQ(d.groups->count(), 0);
    ASSERT_TRUE(finished(d));
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(d.groups->count(), 7);
}

TEST(HealthDialog, CheckAgainWhileOneRunsOnlyEmptiesTheList) {
    Host h;
    HealthDialog d(h.host.window().services(), test::probe(h.host.window()).ffmpeg_path());
    ASSERT_TRUE(finished(d));
    ASSERT_EQ(d.groups->count(), 7);

    // The folders as they are when the check starts.
    h.host.settings().set("library_folders", json::Json::array({h.lib.outside.toStdString()}));
    button(d, "Check again")->click();
    auto running = d.worker;
    EXPECT_EQ(running->roots, QStringList{h.lib.outside});
    // Nothing is delivered before the event loop runs: this click finds the check running.
    button(d, "Check again")->click();
    EXPECT_EQ(d.worker, running);
    EXPECT_EQ(d.groups->count(), 0);
    EXPECT_EQ(d.table->rowCount(), 0);
    ASSERT_TRUE(finished(d));
    EXPECT_EQ(d.res.records("cdg_no_audio"), (QList<lt::HealthRecord>{{"", "Lone", h.lib.outside + "/Lone.cdg"}}));
}

TEST(HealthDialog, AFailedCheckShowsOnlyTheError) {
    Host h;
    h.host.db().con().exec("DROP TABLE songs");
    HealthDialog d(h.host.window().services(), test::probe(h.host.window()).ffmpeg_path());
    ASSERT_TRUE(finished(d));
    EXPECT_EQ(d.lbl->text(), "The check stopped with an error: no such table: songs");
    EXPECT_EQ(d.groups->count(), 0);
    EXPECT_EQ(h.host.window().statusBar()->currentMessage(), lt::FINISHED_STATUS);
}

TEST(HealthDialog, WithTheListEmptyTheButtonsDoNothing) {
    Host h;
    HealthDialog d(h.host.window().services(), test::probe(h.host.window()).ffmpeg_path());
    d.show();
    test::UrlRecorder urls({QStringLiteral("file")});
    // Any box that shows is closed and counted.
    int boxes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&boxes] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            ++boxes;
            m->close();
        }
    });
    watch.start(20);
    // A box would open inside the click, where the watch closes and counts it.
    for (const char* text : {"Show in folder", "Export this list...", "Move to a folder..."}) button(d, text)->click();
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(urls.opened().isEmpty());
    ASSERT_TRUE(finished(d));
}

TEST(HealthDialog, ShowInFolderOpensTheFilesFolderOrSaysItIsGone) {
    Host h;
    HealthDialog d(h.host.window().services(), test::probe(h.host.window()).ffmpeg_path());
    d.show();
    ASSERT_TRUE(finished(d));
    test::UrlRecorder urls({QStringLiteral("file")});

    // A lone CD+G file: its folder opens, from the button and from a double-click on its row.
    d.groups->setCurrentRow(2);
    const int row = row_of(*d.table, h.lib.lib + "/sub/Clip.cdg");
    ASSERT_GE(row, 0);
    d.table->setCurrentCell(row, 0);
    button(d, "Show in folder")->click();
    d.table->setCurrentCell(0, 0);
    const QRect cell = d.table->visualItemRect(d.table->item(row, 1));
    QTest::mouseClick(d.table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(d.table->viewport(), Qt::LeftButton, {}, cell.center());
    const QUrl folder = QUrl::fromLocalFile(h.lib.lib + "/sub");
    EXPECT_EQ(urls.opened(), (QList<QUrl>{folder, folder}));

    // A gone file whose folder is there: the folder opens. Folder gone too: the box.
    d.groups->setCurrentRow(0);
    d.table->setCurrentCell(row_of(*d.table, h.lib.lib + "/Gone.mp3"), 0);
    button(d, "Show in folder")->click();
    EXPECT_EQ(urls.opened().size(), 3);
    EXPECT_EQ(urls.opened().back(), QUrl::fromLocalFile(h.lib.lib));
    ASSERT_TRUE(QDir(h.lib.lib).removeRecursively());
    test::ModalAnswer answer(QStringLiteral("OK"));
    button(d, "Show in folder")->click();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.seen().title, "Show in folder");
    EXPECT_EQ(answer.seen().text, "That folder isn't there anymore (the drive may be unplugged).");
    EXPECT_EQ(urls.opened().size(), 3);
}

TEST(HealthDialog, ExportSavesTheCurrentGroupWhereTheHostSays) {
    Host h;
    HealthDialog d(h.host.window().services(), test::probe(h.host.window()).ffmpeg_path());
    d.show();
    ASSERT_TRUE(finished(d));
    d.groups->setCurrentRow(6);
    const QString out = test::make_temp_dir(QStringLiteral("health-export")) + QStringLiteral("/copies.csv");

    // Cancelled: nothing written.
    QString suggested, title;
    test::answer_modal<QFileDialog>([&](QFileDialog* box) {
        title = box->windowTitle();
        suggested = box->selectedFiles().value(0);
        box->reject();
    });
    button(d, "Export this list...")->click();
    EXPECT_EQ(title, "Export");
    EXPECT_TRUE(suggested.endsWith("/library-check-dupes.csv")) << suggested.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    test::answer_modal<QFileDialog>([&](QFileDialog* box) { EXPECT_TRUE(test::choose_in_file_dialog(box, out)); });
    button(d, "Export this list...")->click();
    const QString L = h.lib.lib + "/";
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              QByteArray("\xEF\xBB\xBF") + ("Artist,Title,File\r\nBeyonce,HALO," + L +
                                            "Beyonce - HALO.mp4\r\nBeyoncé,Halo!," + L + "sub/Beyoncé - Halo.mp4\r\n")
                                               .toUtf8());
}

TEST(HealthDialog, GroupNamesShowWholeAndTheWindowFitsALaptopAtTheLargestTextSize) {
    // The group list was 330 pixels whatever the text size: at 18 points every group name was
    // cut off, while the table beside it had room to spare.
    Host h;
    h.host.settings().set("font_size", 18);
    h.host->apply_theme();
    {
        HealthDialog d(h.host.window().services(), test::probe(h.host.window()).ffmpeg_path());
        d.ensurePolished();
        for (const lt::HealthGroup& g : lt::HEALTH_GROUPS())
            EXPECT_LE(d.groups->fontMetrics().horizontalAdvance(lt::group_row_text(g, 9999)), d.groups->width() - 30)
                << g.title.toStdString();
        EXPECT_LE(d.minimumSizeHint().width(), 1366 - 60);
        ASSERT_TRUE(finished(d));
    }
    qApp->setStyleSheet(QString());
}
}  // namespace VELMORA_UNITY_ID
