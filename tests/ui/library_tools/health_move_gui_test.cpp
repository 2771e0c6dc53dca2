// "Move to a folder..." over the real Library Health Check window and host window: the folder
// picked through the real folder dialog, the question, the files moved on disk with their
// partners, a failure reported, the results redrawn without what moved, a folder inside the
// library refused.

#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/library_tools/health_move.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace lt = ui::library_tools;
using lt::HealthDialog;
using lt::HealthRecord;

namespace {

// Answers the modal windows of a run in order: the folder dialog, then each message box
// (its text recorded, the given button clicked). The progress dialog is left alone.
class Script : public QObject {
public:
    // Polling starts at once, so a Script has to exist before the call that opens the windows:
    // move_out() can sit in the event loop of a modal window, and this timer still fires inside
    // that loop.
    Script(QString folder, QList<QMessageBox::StandardButton> answers)
        : _folder(std::move(folder)), _answers(answers.begin(), answers.end()) {
        connect(&_timer, &QTimer::timeout, this, [this] { _poll(); });
        _timer.start(30);
    }
    QStringList texts;
    // Also tells a test whether the folder dialog came up at all.
    bool picked = false;

private:
    void _poll() {
        QWidget* w = QApplication::activeModalWidget();
        // Between two windows there may be no modal widget, or one that is not shown yet; the next
        // tick looks again.
        if (!w || !w->isVisible()) return;
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            if (picked) return;
            // Set before the dialog is driven, so a tick that comes while it is still closing does
            // not choose a second time. One Script therefore answers one folder dialog.
            picked = true;
            EXPECT_EQ(fd->windowTitle(), lt::MOVE_CAPTION);
            EXPECT_TRUE(test::choose_in_file_dialog(fd, _folder));
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            EXPECT_EQ(box->windowTitle(), lt::MOVE_TITLE);
            texts << box->text();
            // An unexpected extra box is recorded and dismissed, so the run ends and the check on
            // the number of texts fails, where otherwise the test would hang.
            if (_answers.empty()) {
                box->reject();
                return;
            }
            // button() gives null when the box has no such standard button; the box is then
            // rejected so the run can go on. The answer leaves the queue before the click, so the
            // next box meets the next answer.
            QAbstractButton* b = box->button(_answers.front());
            _answers.pop_front();
            if (b)
                b->click();
            else
                box->reject();
        }
    }
    QString _folder;
    std::deque<QMessageBox::StandardButton> _answers;
    QTimer _timer;
};

// Relies on the window listing its groups in the order of HEALTH_GROUPS(). An unknown key gives
// -1, which selects no row.
int row_of(const QString& key) {
    for (int i = 0; i < lt::HEALTH_GROUPS().size(); ++i)
        if (lt::HEALTH_GROUPS()[i].key == key) return i;
    return -1;
}

QStringList paths(const QList<HealthRecord>& records) {
    QStringList out;
    for (const HealthRecord& r : records) out << r.path;
    return out;
}

}  // namespace

// Takes three records through one run with three outcomes: a.cdg goes together with its partner,
// b.mp3 lands under a new name, and x.mp3 fails and stays.
TEST(HealthMoveWindow, MovesTheGroupWithPartnersAndReportsFailures) {
    const QString dir = test::make_temp_dir(QStringLiteral("move-gui"));
    const QString lib = dir + "/lib", out = dir + "/Out";
    test::HostWindow host("{\"library_folders\": [\"" + lib.toUtf8() + "/\"]}");
    HealthDialog d(host.window().services(), test::probe(host.window()).ffmpeg_path());
    // move_out() does nothing while a check is running, so the test waits for the dialog to be
    // idle first.
    ASSERT_TRUE(test::wait_until([&d] { return !d._running; }));

    const QString a_cdg = test::write_file(lib + "/Pop/a.cdg", "cdg");
    // Not listed under "tiny". It moves because it shares the folder and the stem of a.cdg, which
    // is why 3 records become 4 files in the question.
    const QString a_mp3 = test::write_file(lib + "/Pop/a.mp3", "mp3");
    const QString b = test::write_file(lib + "/b.mp3", "b");
    const QString stuck = test::write_file(lib + "/Rock/x.mp3", "x");
    test::write_file(out + "/Rock", "a file where the folder would go");  // x.mp3 can't go there
    test::write_file(out + "/b.mp3", "older");                            // b.mp3 gets " (2)"
    lt::HealthResult res;
    res.add("tiny", {"A", "a", a_cdg});
    res.add("tiny", {"B", "b", b});
    res.add("tiny", {"X", "x", stuck});
    res.add("audio_no_cdg", {"A", "a", a_mp3});
    // z.mp3 is not on disk and takes no part in the move, so it must stay listed. a.mp3 in the
    // same group must go, although "tiny" is the group being moved.
    res.add("audio_no_cdg", {"Z", "z", lib + "/z.mp3"});
    d.show_result(res);
    d.groups->setCurrentRow(row_of("tiny"));

    {
        // A folder inside the library is refused and nothing moves.
        Script refuse(lib + "/Pop", {QMessageBox::Ok});
        // This returns once the refusal box is closed, so the text can be checked without waiting
        // for move_finished.
        d.move_out();
        ASSERT_EQ(refuse.texts.size(), 1);
        EXPECT_EQ(refuse.texts[0], lt::INSIDE_LIBRARY);
        EXPECT_TRUE(QFileInfo::exists(a_cdg));
    }

    Script run(out, {QMessageBox::Yes, QMessageBox::No});
    // wait() counts a signal that arrives while it is waiting, so the test relies on the move
    // ending after move_out() has returned.
    QSignalSpy finished(&d, &HealthDialog::move_finished);
    d.move_out();
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(run.texts.size(), 2);
    EXPECT_EQ(run.texts[0], "Move all 3 files in \"" + lt::HEALTH_GROUPS()[row_of("tiny")].title +
                                "\" out of your library?\n\n4 files (MP3+CDG partners go together) will go to:\n" + out +
                                "\n\nNothing is deleted. A list of what moved and a \"Put files back.sh\" are saved in "
                                "that folder so it can be undone.");
    // The report counts files, not records: a.cdg, a.mp3 and b.mp3 make 3, and x.mp3 is the one
    // left alone.
    EXPECT_EQ(run.texts[1], "Moved 3 files to:\n" + out +
                                "\n\n1 couldn't be moved (in use, or no permission) and were left alone.\n\n"
                                "Rescan your library now so it matches?");
    EXPECT_EQ(QDir(out + "/Pop").entryList(QDir::Files), QStringList({"a.cdg", "a.mp3"}));
    EXPECT_TRUE(QFileInfo::exists(out + "/b (2).mp3"));
    EXPECT_TRUE(QFileInfo::exists(stuck));
    EXPECT_FALSE(QFileInfo::exists(a_cdg) || QFileInfo::exists(a_mp3) || QFileInfo::exists(b));
    EXPECT_TRUE(QFileInfo(out + "/Put files back.sh").isExecutable());
    // One row for each file that really moved, under the name it ended up with: b.mp3 is logged as
    // "b (2).mp3", and x.mp3 has no row, so undoing would not touch it. The partner follows the
    // file that brought it along.
    EXPECT_EQ(test::read_text(out + "/moved-files-log.csv"),
              QString::fromUtf8("\xEF\xBB\xBF") + "From,To\r\n" + a_cdg + "," + out + "/Pop/a.cdg\r\n" + a_mp3 + "," +
                  out + "/Pop/a.mp3\r\n" + b + "," + out + "/b (2).mp3\r\n");

    // The results drop what moved, from every group, and the same group is shown again.
    EXPECT_EQ(paths(d.res.records("tiny")), QStringList{stuck});
    // a.mp3 has left this group too, because records are dropped by what moved and not by the
    // group that was selected.
    EXPECT_EQ(paths(d.res.records("audio_no_cdg")), QStringList{lib + "/z.mp3"});
    EXPECT_EQ(d.groups->currentRow(), row_of("tiny"));
    EXPECT_EQ(d.table->rowCount(), 1);
}

// A move log name planted as a link in the chosen folder: the files still move, nothing is
// written through the link, no undo script is made from it, and the report tells the host.
TEST(HealthMoveWindow, PlantedLogLinkIsNotWrittenAndTheHostIsTold) {
    const QString dir = test::make_temp_dir(QStringLiteral("move-link"));
    const QString lib = dir + "/lib", out = dir + "/Out";
    const QString target = test::write_file(dir + "/home/.bashrc", "mine\n");
    ASSERT_TRUE(QDir().mkpath(out));
    // The link has the exact name the move log uses, so a plain open for writing would land in the
    // target.
    ASSERT_TRUE(QFile::link(target, out + "/moved-files-log.csv"));
    test::HostWindow host("{\"library_folders\": [\"" + lib.toUtf8() + "\"]}");
    HealthDialog d(host.window().services(), test::probe(host.window()).ffmpeg_path());
    ASSERT_TRUE(test::wait_until([&d] { return !d._running; }));
    // The name is full of characters a shell would act on; the move has to keep it unchanged.
    const QString song = test::write_file(lib + "/Band - Song $(id>~x).mp3", "mp3");
    lt::HealthResult res;
    res.add("tiny", {"Band", "Song", song});
    d.show_result(res);
    d.groups->setCurrentRow(row_of("tiny"));

    Script run(out, {QMessageBox::Yes, QMessageBox::No});
    QSignalSpy finished(&d, &HealthDialog::move_finished);
    d.move_out();
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(run.texts.size(), 2);
    // The failed log is reported beside the count and does not turn the move itself into a
    // failure.
    EXPECT_EQ(run.texts[1], "Moved 1 file to:\n" + out + "\n\n" + lt::LOG_FAILED + "\n\nRescan your library now so it matches?");
    EXPECT_TRUE(QFileInfo::exists(out + "/Band - Song $(id>~x).mp3"));
    EXPECT_EQ(test::read_text(target), "mine\n");
    EXPECT_FALSE(QFileInfo::exists(out + "/Put files back.sh"));
}

TEST(HealthMoveWindow, NothingThereAnymoreAndCheckRunningDoNothing) {
    const QString dir = test::make_temp_dir(QStringLiteral("move-gone"));
    test::HostWindow host("{\"library_folders\": [\"" + dir.toUtf8() + "/lib\"]}");
    HealthDialog d(host.window().services(), test::probe(host.window()).ffmpeg_path());
    ASSERT_TRUE(test::wait_until([&d] { return !d._running; }));
    lt::HealthResult res;
    // The record names a file that was never written, so no candidate is left once the disk is
    // looked at.
    res.add("tiny", {"A", "a", dir + "/lib/gone.mp3"});
    d.show_result(res);
    d.groups->setCurrentRow(row_of("tiny"));
    Script s(dir + "/Out", {QMessageBox::Ok});
    d.move_out();
    EXPECT_EQ(s.texts, QStringList{lt::NOTHING_TO_MOVE});
    // The message comes before the folder dialog, so the host is not asked for a folder in vain.
    EXPECT_FALSE(s.picked);

    d._running = true;  // a check under way: the button does nothing
    // The Script has no answers left but still records any box, so an unchanged count shows that
    // none opened.
    const qsizetype before = s.texts.size();
    d.move_out();
    EXPECT_EQ(s.texts.size(), before);
    d._running = false;
}

// Stop pressed once the first file has gone: the rest stay and stay listed, the report counts
// one; the rescan it offers queues a scan of every library folder only when the host says Yes.
TEST(HealthMoveWindow, StopAfterTheFirstFileAndTheRescanItOffers) {
    const QString dir = test::make_temp_dir(QStringLiteral("move-stop"));
    const QString lib = dir + "/lib", out = dir + "/Out";
    ASSERT_TRUE(QDir().mkpath(out));
    test::HostWindow host("{\"library_folders\": [\"" + lib.toUtf8() + "\"]}");
    HealthDialog d(host.window().services(), test::probe(host.window()).ffmpeg_path());
    ASSERT_TRUE(test::wait_until([&d] { return !d._running; }));
    // Empties the task queue without waiting and returns the folders of the scan tasks; tasks of
    // other kinds are thrown away.
    const auto scans = [&] {
        QStringList folders;
        while (const std::optional<library::Task> t = host.library().tasks.get(std::chrono::milliseconds(0)))
            if (t->kind == QLatin1String("scan")) folders << t->folder;
        return folders;
    };
    // Drops whatever was queued while the window started, so later calls see just what the rescan
    // question added.
    scans();

    for (const QMessageBox::StandardButton rescan : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(rescan == QMessageBox::Yes ? "rescan" : "no rescan");
        // Gives each round its own file names. The first round's n1.mp3 stays in the target
        // folder, and y1.mp3 must not collide with it.
        const QString tag = rescan == QMessageBox::Yes ? "y" : "n";
        const QStringList files{test::write_file(lib + "/" + tag + "1.mp3", "1"),
                                test::write_file(lib + "/" + tag + "2.mp3", "2"),
                                test::write_file(lib + "/" + tag + "3.mp3", "3")};
        lt::HealthResult res;
        for (const QString& f : files) res.add("tiny", {"A", QFileInfo(f).baseName(), f});
        d.show_result(res);
        d.groups->setCurrentRow(row_of("tiny"));

        // The window runs its events between files: Stop is pressed there once one has gone.
        QTimer stop;
        int moved_seen = 0;
        // Cancels when the number of files in the target folder changes. Remembering the new count
        // keeps it from cancelling again on every later tick.
        QObject::connect(&stop, &QTimer::timeout, [&] {
            const int n = int(QDir(out).entryList({QStringLiteral("*.mp3")}, QDir::Files).size());
            if (n == moved_seen) return;
            moved_seen = n;
            if (auto* p = d.findChild<QProgressDialog*>()) p->cancel();
        });
        // The baseline has to be taken before the timer starts: it is 0 in the first round but 1
        // in the second, where counting from 0 would press Stop before anything had moved.
        moved_seen = int(QDir(out).entryList({QStringLiteral("*.mp3")}, QDir::Files).size());
        stop.start(0);
        Script run(out, {QMessageBox::Yes, rescan});
        QSignalSpy finished(&d, &HealthDialog::move_finished);
        d.move_out();
        ASSERT_TRUE(finished.wait(30000));
        stop.stop();
        ASSERT_EQ(run.texts.size(), 2);
        // The two files not reached are not counted as failures, so the report has no line about
        // them.
        EXPECT_EQ(run.texts[1], "Moved 1 file to:\n" + out + "\n\nRescan your library now so it matches?");
        EXPECT_FALSE(QFileInfo::exists(files[0]));
        EXPECT_TRUE(QFileInfo::exists(files[1]) && QFileInfo::exists(files[2]));
        EXPECT_EQ(paths(d.res.records("tiny")), files.mid(1));
        // Yes queues exactly one scan, for the one configured folder; No queues none.
        EXPECT_EQ(scans(), rescan == QMessageBox::Yes ? QStringList{lib} : QStringList{});
    }
}
}  // namespace VELMORA_UNITY_ID
