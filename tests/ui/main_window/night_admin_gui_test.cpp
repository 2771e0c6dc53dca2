// The night on the host window: the start-up offer's rule, New Night with its backup and status,
// bringing the cleared rotation back and putting the last sung song back.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "tests/support/wait.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/base/errors.h"
#include "velmora/db/song_records.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/admin/host_logic_admin.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/show/transport.h"

#include <QDateTime>
#include <QDir>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

TEST(NewNightOffer, AsksFromEightHoursOnWithARotation) {
    const QDateTime now = QDateTime::fromString(QStringLiteral("2024-05-02 20:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    struct Case {
        const char* name;
        qsizetype count;
        QString at;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"7 h 59", 3, QStringLiteral("2024-05-02 12:01:00"), false},
        {"8 h 00", 3, QStringLiteral("2024-05-02 12:00:00"), true},
        {"empty rotation", 0, QStringLiteral("2024-04-01 12:00:00"), false},
        {"nothing stored", 3, QString(), false},
        {"future", 3, QStringLiteral("2024-05-03 12:00:00"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::host_logic::new_night_offer(c.count, c.at, now).has_value(), c.offered);
    }
    EXPECT_EQ(*ui::host_logic::new_night_offer(3, QStringLiteral("2024-05-02 11:00:00"), now),
              QStringLiteral("The rotation last used 2024-05-02 11:00 is still loaded (3 singers).\n\nStart a new night? "
                             "(Saved singers, history and keys are kept.)\nChoose No to keep going with the saved "
                             "rotation."));
    EXPECT_THROW(ui::host_logic::new_night_offer(3, QStringLiteral("yesterday"), now), ValueError);
}

TEST(NewNight, ClearsAfterYesAndBringsTheRotationBackOnce) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    show.add_singer(QStringLiteral("Bob"));
    db::SongRecord song;
    song.path = QStringLiteral("/songs/a.cdg");
    song.title = QStringLiteral("A");
    show.add_song(ann, song);
    w.selection().select(ann);

    {  // No: nothing changes.
        test::ModalAnswer no(QStringLiteral("No"));
        test::probe(w).night_admin().on_new_night();
        ASSERT_TRUE(no.answered());
        EXPECT_EQ(no.seen().title, QStringLiteral("New night"));
        EXPECT_EQ(show.rotation().size(), 2);
    }
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        test::probe(w).night_admin().on_new_night();
        ASSERT_TRUE(yes.answered());
    }
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).show_backups().busy(); }, 120000));
    EXPECT_TRUE(show.rotation().isEmpty());
    EXPECT_FALSE(w.selection().singer().has_value());
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("New night started. Cleared it by mistake? Show > Bring Back Last Rotation."));

    test::probe(w).night_admin().on_bring_back_rotation();
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Brought back 2 singer(s) and their queued songs"));
    EXPECT_EQ(show.rotation().size(), 2);
    test::probe(w).night_admin().on_bring_back_rotation();
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Everyone from the last rotation is already in tonight's rotation"));
}

TEST(NewNight, BringBackWithoutACopyAndUndoWithNothingSung) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    test::ModalAnswer box(QStringLiteral("OK"));
    test::probe(w).night_admin().on_bring_back_rotation();
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(box.seen().title, QStringLiteral("Bring Back Last Rotation"));
    EXPECT_TRUE(box.seen().text.startsWith(QStringLiteral("There's no cleared rotation to bring back yet.")));
    test::probe(w).night_admin().on_undo_last();
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Nothing to undo"));
}

// New Night backs up first, on a worker: the rotation stays until the archive is written, a second
// backup asked for meanwhile is refused with a word, and then there is one automatic archive in
// the chosen folder. A song started while the archive was written holds the clearing off.
TEST(NewNight, BacksUpFirstIntoTheChosenFolder) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    host.show().add_singer(QStringLiteral("Ann"));
    const auto autos = [](const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("Velmora Host Backup * (auto).zip")}, QDir::Files);
    };

    // Backups copy the program's own database file; the harness keeps its show elsewhere.
    db::init_db(config::DB_PATH());
    const QString chosen = test::make_temp_dir(QStringLiteral("chosen-backups"));
    host.settings().set("backup_folder", chosen.toStdString());
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        test::probe(w).night_admin().on_new_night();
        ASSERT_TRUE(yes.answered());
    }
    // The answer comes through the event loop, which has not run since.
    ASSERT_TRUE(test::probe(w).show_backups().busy());
    EXPECT_EQ(host.show().rotation().size(), 1);
    test::probe(w).show_backups().backup_now();
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("A backup is being saved. Try again once it's done."));
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).show_backups().busy(); }, 120000));
    EXPECT_TRUE(host.show().rotation().isEmpty());
    const QStringList made = autos(chosen);
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(QString::fromUtf8(test::read_zip_member(QDir(chosen).filePath(made[0]), QStringLiteral("READ ME.txt")))
                    .contains(QStringLiteral(" - before New Night\n")));
    EXPECT_TRUE(QDir(chosen).entryList({QStringLiteral("Velmora Host Backup *.zip")}, QDir::Files) == made);

    host.show().add_singer(QStringLiteral("Bob"));
    {
        test::ModalAnswer yes(QStringLiteral("Yes"));
        test::probe(w).night_admin().on_new_night();
        ASSERT_TRUE(yes.answered());
    }
    test::probe(w).playback()->seam().loaded = true;
    test::ModalAnswer stop(QStringLiteral("OK"));
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).show_backups().busy(); }, 120000));
    test::probe(w).playback()->seam().loaded = false;
    ASSERT_TRUE(stop.answered());
    EXPECT_EQ(stop.seen().text, QStringLiteral("Stop the current song first."));
    EXPECT_EQ(host.show().rotation().size(), 1);
}

// A program left open since the last show: the host's first Next Singer after 8 hours without a
// song asks "New night?", once, naming when a song was last on; a show that goes on past midnight
// is never asked, nor is one whose singers were added just now. Yes starts the New Night in the
// press's place.
TEST(NewNight, OfferedAtTheFirstNextSingerAfterANightWithoutSongs) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    double now = 0;
    test::probe(w.context()).set_wall_clock([&now] { return now; });
    const auto at = [&now](const char* when) {
        now = double(QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm")).toSecsSinceEpoch());
    };
    const auto song_on = [&w] {
        test::probe(w).playback()->seam().loaded = true;
        Q_EMIT test::probe(w).playback()->state_changed();
        test::probe(w).playback()->seam().loaded = false;
        Q_EMIT test::probe(w).playback()->state_changed();
    };
    // Next Singer; the box it asked, if any (the next singer has no song: the press ends at once).
    const auto next_singer = [&w](const QString& answer) -> std::optional<test::ModalSeen> {
        test::ModalAnswer box(answer);
        w.transport().on_next_singer();
        if (!box.answered()) return std::nullopt;
        return box.seen();
    };
    show.add_singer(QStringLiteral("Ann"));

    at("2025-03-14 23:50");
    song_on();
    at("2025-03-15 00:20");  // past midnight, the show goes on
    EXPECT_FALSE(next_singer(QStringLiteral("No")));
    song_on();
    at("2025-03-15 08:19");
    EXPECT_FALSE(next_singer(QStringLiteral("No")));

    at("2025-03-15 19:00");  // the next evening; a singer signed up just before
    show.add_singer(QStringLiteral("Bob"));
    const std::optional<test::ModalSeen> asked = next_singer(QStringLiteral("No"));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, QStringLiteral("New night?"));
    EXPECT_EQ(asked->default_button, QStringLiteral("No"));
    EXPECT_EQ(asked->text, QStringLiteral("The rotation last used 2025-03-15 00:20 is still loaded (2 singers).\n\nStart a "
                                          "new night? (Saved singers, history and keys are kept.)\nChoose No to keep going "
                                          "with the saved rotation."));
    EXPECT_FALSE(next_singer(QStringLiteral("No")));  // once
    EXPECT_EQ(show.rotation().size(), 2);
    song_on();

    // A song left paused overnight: no question while it is loaded.
    at("2025-03-16 06:00");
    test::probe(w).playback()->seam().loaded = true;
    EXPECT_FALSE(next_singer(QStringLiteral("No")));
    test::probe(w).playback()->seam().loaded = false;

    // Another night without a song: Yes clears the night, and no song is started.
    at("2025-03-16 18:00");
    const std::optional<test::ModalSeen> again = next_singer(QStringLiteral("Yes"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->title, QStringLiteral("New night?"));
    ASSERT_TRUE(test::wait_until([&] { return !test::probe(w).show_backups().busy(); }, 120000));
    EXPECT_TRUE(show.rotation().isEmpty());
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("New night started. Cleared it by mistake? Show > Bring Back Last Rotation."));
}

// A sung song goes back to the top of its singer's queue once; the second undo has nothing left.
TEST(NewNight, UndoPutsTheSungSongBackOnce) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    show::ShowManager& show = host.show();
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    show.add_singer(QStringLiteral("Bob"));
    db::SongRecord song;
    song.path = QStringLiteral("/songs/a.cdg");
    song.title = QStringLiteral("A");
    const qint64 qid = show.add_song(ann, song);
    ASSERT_TRUE(show.start_item(qid).has_value());
    show.finish_item(true);
    ASSERT_TRUE(host.db().queue(ann).isEmpty());

    test::probe(w).night_admin().on_undo_last();
    EXPECT_EQ(w.statusBar()->currentMessage(),
              QStringLiteral("Put Ann's last song back at the top of their queue - they're up next"));
    ASSERT_EQ(host.db().queue(ann).size(), 1);
    EXPECT_EQ(host.db().queue(ann)[0].path, song.path);
    test::probe(w).night_admin().on_undo_last();
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Nothing to undo"));
    EXPECT_EQ(host.db().queue(ann).size(), 1);
}

// While a song is loaded, New Night asks nothing and clears nothing.
TEST(NewNight, RefusedWhileASongIsLoaded) {
    test::HostWindow host;
    ui::MainWindow& w = host.window();
    host.show().add_singer(QStringLiteral("Ann"));
    test::probe(w).playback()->seam().loaded = true;
    test::ModalAnswer box(QStringLiteral("OK"));
    test::probe(w).night_admin().on_new_night();
    test::probe(w).playback()->seam().loaded = false;
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(box.seen().title, QStringLiteral("New night"));
    EXPECT_EQ(box.seen().text, QStringLiteral("Stop the current song first."));
    EXPECT_EQ(host.show().rotation().size(), 1);
}
}  // namespace VELMORA_UNITY_ID
