// The singer windows opened from the host window, opening files and folders in the system's own
// program, and putting the theme into effect.

#include "tests/support/probes.h"
#include "tests/support/fake_opener.h"
#include "tests/support/hang_share.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/db/sql.h"
#include "velmora/ui/dialogs/history_dialog.h"
#include "velmora/ui/dialogs/singers_dialog.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/widgets/hoverfx.h"
#include "velmora/ui/main_window/admin/window_launchers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <stdexcept>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// A music window whose recolouring fails.
class FailingBgm : public ui::bgm_window::BgmWindow {
public:
    FailingBgm() : BgmWindow(nullptr) {}
    void apply_theme(const json::Json&) override {
        ++calls;
        throw std::runtime_error("gone");
    }
    int calls = 0;
};

}  // namespace

TEST(Launchers, SavedSingersAddedTogetherEachTakeTheirPlaceAndTheWindowRedraws) {
    test::HostWindow host;
    show::ShowManager& show = host.show();
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    const qint64 bob = *show.add_singer(QStringLiteral("Bob"));
    QList<qint64> saved;
    for (const char* name : {"Cy", "Di", "Ed"}) saved << host.db().find_or_create_singer(QString::fromLatin1(name));
    int refreshes = 0;
    host->hooks().on_refresh_pass = [&] { ++refreshes; };

    test::answer_modal<ui::dialogs::SingersDialog>([&](ui::dialogs::SingersDialog* d) {
        // The window opens at once; its rows follow from a worker.
        ASSERT_TRUE(test::wait_until([&] { return d->loads > 0; }));
        d->table->clearSelection();
        for (int row = 0; row < d->table->rowCount(); ++row) {
            const qint64 id = d->ids.value(row);
            if (saved.contains(id) || id == ann)
                d->table->selectionModel()->select(d->table->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        d->add_singer();
        d->reject();
    });
    test::probe(host.window()).launchers().open_singers_dialog();
    // Ann stays where she was; the three come in by the placement policy (the end of the rotation).
    EXPECT_EQ(show.rotation(), (QList<qint64>{ann, bob, saved[0], saved[1], saved[2]}));
    EXPECT_GE(refreshes, 1);
}

// Saved Singers' Add writes the database: when that fails, the failure goes through the window's
// guard under the slot's name, never the last net's "Unhandled error"; the host reads what was
// not kept and why, and the window goes on.
TEST(Launchers, AFailingAddFromSavedSingersReadsAsTheWindowsGuardedFailure) {
    log::setup_logging(config::LOG_DIR());
    test::HostWindow host;
    const qint64 cy = host.db().find_or_create_singer(QStringLiteral("Cy"));
    const qsizetype start = test::read_log().size();
    test::answer_modal<ui::dialogs::SingersDialog>([&](ui::dialogs::SingersDialog* d) {
        host.db().con().exec("PRAGMA query_only=1");
        Q_EMIT d->add_to_rotation(cy);
        host.db().con().exec("PRAGMA query_only=0");
        d->reject();
    });
    EXPECT_NO_THROW(test::probe(host.window()).launchers().open_singers_dialog());
    const QString log = test::read_log().mid(start);
    EXPECT_EQ(log.count(QStringLiteral("Error in add_to_rotation\n")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Unhandled error")), 0);
    EXPECT_EQ(host->statusBar()->currentMessage(), QStringLiteral("Cy was not added: the show's database cannot be written."));
    EXPECT_TRUE(host.show().rotation().isEmpty());
}

TEST(Launchers, ASongChosenInTheHistoryIsQueuedOnceTheHostAnswersTheDoublesQuestion) {
    test::HostWindow host;
    const QString file = test::make_temp_dir(QStringLiteral("history")) + QStringLiteral("/Band - Song.mp4");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    const qint64 bob = *host.show().add_singer(QStringLiteral("Bob"));
    db::exec(host.db().con(),
             "INSERT INTO history (singer_id, path, artist, title, discid, sung_at) VALUES (?, ?, 'Band', 'Song', '', "
             "'2026-01-02 21:00:00')",
             ann, file);
    host.show().add_song(bob, db::SongRecord{file, QStringLiteral("Band"), QStringLiteral("Song"), {}, {}});

    QString asked;
    test::answer_modal<ui::dialogs::HistoryDialog>([&](ui::dialogs::HistoryDialog* d) {
        EXPECT_EQ(d->singer_id, ann);
        d->table->selectRow(0);
        test::answer_modal<QMessageBox>([&](QMessageBox* box) {
            asked = box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String("Add anyway")) b->click();
        });
        d->add_selected();
    });
    host->selection().select(ann);
    test::probe(host.window()).launchers().open_history_selected();
    EXPECT_FALSE(asked.isEmpty());
    ASSERT_EQ(host.db().queue(ann).size(), 1);
    EXPECT_EQ(host.db().queue(ann)[0].path, file);
}

TEST(OpenPath, HandsTheAbsolutePathToXdgOpenAsItsOnlyArgument) {
    test::HostWindow host;
    const QString folder = test::make_temp_dir(QStringLiteral("open-me"));
    {
        test::FakeOpener opener;
        // A name that starts with "-" goes over as an absolute path, never as an option.
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("-n songs")));
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder);
        host->context().open_path(QStringLiteral("-n songs"));
        QDir::setCurrent(before);
        EXPECT_EQ(opener.next_run(), QStringList{folder + QStringLiteral("/-n songs")});

        host->context().open_path(QStringLiteral("/no/such/folder"));
        EXPECT_TRUE(test::wait_until([&] {
            return host->statusBar()->currentMessage() == "Couldn't open /no/such/folder: No such file or directory";
        }));
    }
    // No opener at all: the status line says why.
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", QByteArray("/nonexistent"));
    host->context().open_path(folder);
    EXPECT_TRUE(test::wait_until([&] {
        return host->statusBar()->currentMessage().startsWith(QStringLiteral("Couldn't open ") + folder + ": ");
    }));
    qputenv("PATH", old_path);
}

// A song on a share that stopped answering: asking to open it returns at once (the look at it
// waits on a worker), and the opener gets it once the share answers.
TEST(OpenPath, APathOnAShareThatHangsIsOpenedWithoutHoldingTheWindow) {
    test::HostWindow host;
    test::HangShare share(test::make_temp_dir(QStringLiteral("open-hung")) + QStringLiteral("/share"));
    if (!share.why_not.isEmpty()) GTEST_SKIP() << share.why_not.toStdString();
    test::FakeOpener opener;
    ASSERT_TRUE(share.hang());
    QElapsedTimer call;
    call.start();
    host->context().open_path(share.song);
    EXPECT_LT(call.elapsed(), 2000);  // the share hangs for up to 30 s
    share.answer();
    EXPECT_EQ(opener.next_run(), QStringList{share.song});
}

TEST(Theme, AppliedTwiceKeepsOneHoverEffectAndItsOwnCopyOfTheColours) {
    test::HostWindow host;
    host->apply_theme();
    host->apply_theme();
    EXPECT_EQ(qApp->findChildren<ui::hoverfx::HoverFade*>().size(), 1);
    const json::Json kept = host->theme();
    host.settings().edit([](json::Json& d) { d["theme"]["bg"] = "#123456"; });
    EXPECT_EQ(host->theme(), kept);
    host->apply_theme();
    EXPECT_EQ(host->theme()["bg"], "#123456");
}

TEST(Theme, AFailingMusicWindowIsLoggedOnceAndTheListsStillRedraw) {
    test::HostWindow host;
    FailingBgm bgm;
    test::probe(host->sections()).set_bgm_win(&bgm);
    QStringList lines;
    const int sink = log::add_sink([&](const log::Record& r) {
        if (r.text.startsWith(QLatin1String("background music window theme"))) lines << r.text;
    });
    int refreshes = 0;
    host->hooks().on_refresh_pass = [&] { ++refreshes; };
    host->apply_theme();
    log::remove_sink(sink);
    test::probe(host->sections()).set_bgm_win(nullptr);
    EXPECT_EQ(bgm.calls, 1);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(refreshes, 1);
}
}  // namespace VELMORA_UNITY_ID
