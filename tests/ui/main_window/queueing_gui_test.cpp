// Queueing songs through a real host window over a real show database: the doubles question and
// each answer, notes for queueing that asks nothing and for songs sung tonight, the saved key
// and tempo, a key change left by a request's note, lengths asked for; and songs made from real
// files dropped on the lists, on the "drop-files" worker.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/modal.h"
#include "tests/support/profile.h"
#include "tests/support/songs.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/db/connection.h"
#include "velmora/db/sql.h"
#include "velmora/library/manager.h"
#include "velmora/library/song_rows.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/queueing.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <mutex>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;
using velmora::ui::SongList;

namespace {

// With the default path this describes the same song as record() does: both turn "Halo" into
// /k/Art - Halo.cdg by Art. The default length of 200 seconds keeps a song from having its length
// asked for; pass nullopt or 0.0 to test that.
db::SongRecord song(const QString& title, const QString& artist = QStringLiteral("Art"),
                    std::optional<double> duration = 200.0, QString path = QString()) {
    if (path.isEmpty()) path = QStringLiteral("/k/") + artist + QStringLiteral(" - ") + title + QStringLiteral(".cdg");
    return db::SongRecord{path, artist, title, QStringLiteral(""), duration};
}

// Reads the singer's queue from the database in queue order, so a comparison also checks where new
// songs were put.
QStringList titles(test::HostWindow& host, qint64 sid) {
    QStringList out;
    for (const db::QueueRow& q : host.db().queue(sid)) out << q.title;
    return out;
}

QString status_line(MainWindow& w) { return w.statusBar()->currentMessage(); }

// Used to put songs and saved settings in place behind the window's back, without going through
// queue_songs and its question. The length stays unset.
db::SongRecord record(const QString& title) {
    db::SongRecord r;
    r.path = QStringLiteral("/k/Art - ") + title + QStringLiteral(".cdg");
    r.artist = QStringLiteral("Art");
    r.title = title;
    return r;
}

// The order of the members matters: host is built first because the window reference and the three
// singer ids are all taken from it.
class Queueing : public ::testing::Test {
protected:
    test::HostWindow host;
    MainWindow& w = host.window();
    qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    qint64 bob = *host.show().add_singer(QStringLiteral("Bob"));
    qint64 cy = *host.show().add_singer(QStringLiteral("Cy"));
};

}  // namespace

// The cases build on each other: each one starts with the queue the one before it left, so
// queue_after grows from Own to Own, New1, New2, Halo. Moving or adding a case changes what the
// later ones must expect.
TEST_F(Queueing, TheDoublesQuestionAndEachAnswer) {
    host.show().add_song(ann, record("Own"));
    host.show().add_song(bob, record("Halo"));
    host.show().add_song(cy, record("Halo"));

    struct Case {
        const char* what;
        SongList songs;
        QString button;  // "Escape": the key instead of a button
        // An empty informative text means that it is not compared for that case.
        QString text, informative;
        QStringList buttons;
        QString default_button;
        int added;
        QStringList queue_after;
    };
    // The middle button depends on how many songs are new. Of New1, Halo and New2 one is a double,
    // so 3 - 1 = 2 new ones are offered. When every song is a double there is nothing to offer and
    // the button is missing. The refusing button reads "Don't add" for a single song and "Cancel"
    // for several.
    const Case cases[] = {
        {"own song, declined", {song("Own")}, "Don't add", "This song is already queued up.",
         "• “Own” is already in Ann's own queue.", {"Add anyway", "Don't add"}, "Don't add", 0, {"Own"}},
        {"three songs, the new ones", {song("New1"), song("Halo"), song("New2")}, "Add only the 2 new ones",
         "1 of these songs is already queued up.", "• Bob and Cy already have “Halo” queued.",
         {"Add anyway", "Add only the 2 new ones", "Cancel"}, "Add only the 2 new ones", 2, {"Own", "New1", "New2"}},
        {"anyway", {song("Halo")}, "Add anyway", "This song is already queued up.",
         "• Bob and Cy already have “Halo” queued.", {"Add anyway", "Don't add"}, "Don't add", 1,
         {"Own", "New1", "New2", "Halo"}},
        {"Escape", {song("Halo"), song("Own")}, "Escape", "2 of these songs are already queued up.", {},
         {"Add anyway", "Cancel"}, "Cancel", 0, {"Own", "New1", "New2", "Halo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ModalSeen seen;
        bool asked = false;
        // The handler runs while queue_songs is still waiting for its answer, so it copies what
        // the box says into seen for the comparisons made after the call has returned.
        test::answer_modal<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.informative = box->informativeText();
            for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
            seen.default_button = box->defaultButton() ? box->defaultButton()->text() : QString();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            if (c.button == QLatin1String("Escape")) {
                // The key closes the box by itself, so the search for a button to click is
                // skipped.
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == c.button) b->click();
        });
        EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, c.songs), std::optional<int>(c.added));
        // Without this stop, a box that never came up would leave seen empty and bury the real
        // cause under failed comparisons.
        ASSERT_TRUE(asked);
        EXPECT_EQ(seen.title, "Already in a queue");
        EXPECT_EQ(seen.text, c.text);
        if (!c.informative.isEmpty()) {
            EXPECT_EQ(seen.informative, c.informative);
        }
        // Qt lays out message box buttons in the order of the platform's style, so both lists are
        // sorted and only the set of buttons is compared.
        std::sort(seen.buttons.begin(), seen.buttons.end());
        QStringList want = c.buttons;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(seen.buttons, want);
        EXPECT_EQ(seen.default_button, c.default_button);
        EXPECT_EQ(titles(host, ann), c.queue_after);
        // Refusing with the button and closing with Escape must end in the same message.
        if (c.added == 0) {
            EXPECT_EQ(status_line(w), "Nothing added - that song is already queued.");
        }
    }
    // A singer out of the rotation does not make a song a double; the target's own queue
    // counts even while the target is out.
    host.show().add_song(bob, record("Kept"));
    // Kept is queued for Bob alone, so once he is out nobody in the rotation has it and it goes to
    // Ann without a question.
    host.show().remove_from_rotation(bob);
    {
        test::ModalAnswer none(QStringLiteral("no box expected"));
        EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, {song("Kept")}), std::optional<int>(1));
    }
    // Ann's queue holds Kept from the step above. Taking her out of the rotation must not hide it,
    // so this time the question does come.
    host.show().remove_from_rotation(ann);
    test::ModalAnswer no(QStringLiteral("Don't add"));
    EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, {song("Kept")}), std::optional<int>(0));
    EXPECT_TRUE(no.answered());
}

TEST_F(Queueing, NotesSavedKeyTempoAndLengths) {
    // Queueing that asks nothing notes the doubles: the others first, then the singer.
    host.show().add_song(ann, record("Halo"));
    host.show().add_song(bob, record("Halo"));
    // The false turns the question off: the double is added all the same, and the status line
    // carries the warning in front of the usual count.
    EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, {song("Halo")}, false), std::optional<int>(1));
    EXPECT_EQ(status_line(w), "⚠ 'Halo' is already queued for Bob, Ann  —  Added 1 song(s) to Ann's queue");
    EXPECT_EQ(titles(host, ann), (QStringList{"Halo", "Halo"}));

    // Sung tonight (a real history row after the night began) is noted even when asking;
    // a singing before the night began is not.
    const QString night = host.show().night_started();
    // The start time is used as a history time below, and an empty one would make that row
    // meaningless.
    ASSERT_FALSE(night.isEmpty());
    // Stamped with the very start of the night, so the boundary itself counts as tonight. The path
    // differs from the one song("Sung") has, and the artist and title differ in capitals and a
    // trailing space, so the match has to come from the names with those differences ignored.
    db::exec(host.db().con(), "INSERT INTO history (singer_id, path, artist, title, sung_at) VALUES (?, ?, ?, ?, ?)",
             cy, QStringLiteral("/x/other.cdg"), QStringLiteral("art "), QStringLiteral("SUNG"), night);
    // This row has the same path as song("Old") and would match by it; only its time, long before
    // the night began, keeps it out of the note.
    db::exec(host.db().con(), "INSERT INTO history (singer_id, path, artist, title, sung_at) VALUES (?, ?, ?, ?, ?)",
             bob, QStringLiteral("/k/Art - Old.cdg"), QString(), QString(), QStringLiteral("2000-01-01 10:00:00"));
    // Asking is on here, yet having been sung is no reason for a question: both songs are added
    // and only the status line mentions it.
    EXPECT_EQ(test::probe(w).queue_control().queue_songs(bob, {song("Sung"), song("Old")}), std::optional<int>(2));
    EXPECT_EQ(status_line(w), "⚠ 'Sung' was already sung tonight by Cy  —  Added 2 song(s) to Bob's queue");
    EXPECT_EQ(w.selection().singer(), std::optional<qint64>(bob));

    // A saved key and tempo is applied and said once, however many songs have one.
    host.db().save_pref(cy, record("Pref1"), 2, 95);
    host.db().save_pref(cy, record("Pref2"), -1, 100);
    // Two of the three songs have saved settings and Plain has none, but the remark in the status
    // line appears a single time.
    EXPECT_EQ(test::probe(w).queue_control().queue_songs(cy, {song("Pref1"), song("Pref2"), song("Plain")}), std::optional<int>(3));
    EXPECT_EQ(status_line(w), "Added 3 song(s) to Cy's queue (their saved key/tempo was applied)");
    const QList<db::QueueRow> q = host.db().queue(cy);
    ASSERT_EQ(q.size(), 3);
    // Nothing was queued for Cy earlier in this test, so the first row is Pref1 with its saved key
    // 2 and tempo 95.
    EXPECT_EQ(std::make_pair(q[0].key, q[0].tempo), std::make_pair(2, 95));

    // Lengths are asked for only where the record has none (missing or 0); an empty list adds
    // nothing and still says so.
    while (host.library().urgent.get(std::chrono::milliseconds(0))) {
    }
    // Known carries 200 seconds and is left alone, while the two nullopt lengths and the 0.0 count
    // as missing: four songs added, three lengths asked for.
    EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, {song("Known"), song("Null", "Art", std::nullopt), song("Zero", "Art", 0.0),
                                  song("NoLen", "Art", std::nullopt)}),
              std::optional<int>(4));
    // Requests left by earlier steps were drained before the call, so these belong to it. The zero
    // wait ends the loop as soon as the queue is empty.
    QStringList asked;
    while (const std::optional<QString> p = host.library().urgent.get(std::chrono::milliseconds(0))) asked << *p;
    // Sorted because the order of the requests is not part of what is checked.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"/k/Art - NoLen.cdg", "/k/Art - Null.cdg", "/k/Art - Zero.cdg"}));
    EXPECT_EQ(test::probe(w).queue_control().queue_songs(cy, {}), std::optional<int>(0));
    EXPECT_EQ(status_line(w), "Added 0 song(s) to Cy's queue");
    // Cy ends up selected by a call with no songs, although the call before it was for Ann.
    EXPECT_EQ(w.selection().singer(), std::optional<qint64>(cy));
}

// A waiting key is used only when its singer is the one being queued for and exactly one song is
// added. Any queueing that goes through uses it up, whether or not it was applied; a refused one
// does not.
TEST_F(Queueing, TheKeyFromARequestNoteGoesToItsSingersOneSong) {
    struct Case {
        const char* what;
        // The singer the note came from, and the key it asked for.
        std::pair<qint64, int> pending;
        SongList songs;
        QString status;
        int last_key;
    };
    const Case cases[] = {
        {"this singer, one song", {ann, -2}, {song("One")}, "Key set to -2 for Ann's song (from their note)", -2},
        {"another singer", {bob, 3}, {song("Two")}, "Added 1 song(s) to Ann's queue", 0},
        {"two songs", {ann, 1}, {song("Three"), song("Four")}, "Added 2 song(s) to Ann's queue", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::probe(w.selection()).set_note_key(c.pending);
        EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, c.songs), std::optional<int>(int(c.songs.size())));
        EXPECT_EQ(status_line(w), c.status);
        // The queue grows from case to case, so the last row is the song just added. For two songs
        // it is Four, which must keep key 0.
        EXPECT_EQ(host.db().queue(ann).back().key, c.last_key);
        // Also holds for the key meant for Bob: it is dropped when Ann's song is queued and cannot
        // turn up on a later one.
        EXPECT_FALSE(test::probe(w.selection()).note_key());
    }
    // A declined question leaves the key waiting.
    test::probe(w.selection()).set_note_key(std::make_pair(ann, 2));
    // One has been in Ann's queue since the first case, so queueing it again brings up the
    // question.
    test::ModalAnswer no(QStringLiteral("Don't add"));
    EXPECT_EQ(test::probe(w).queue_control().queue_songs(ann, {song("One")}), std::optional<int>(0));
    EXPECT_TRUE(no.answered());
    EXPECT_EQ(test::probe(w.selection()).note_key(), std::make_optional(std::make_pair(ann, 2)));
}

namespace {

// A folder of real (empty) song files for drops.
class DroppedFiles : public ::testing::Test {
protected:
    // The names are chosen for their pairing: Song and Upper have both halves, Alone.cdg has no
    // .mp3, and the rest are single files of playable and unplayable types. Only Lib - Pair is in
    // the library.
    void SetUp() override {
        dir = test::make_temp_dir(QStringLiteral("drops"));
        for (const char* name : {"Song.mp3", "Song.cdg", "Upper.MP3", "Upper.CDG", "Alone.cdg", "notes.txt",
                                 "Art - Video.mp4", "justaname.mp4", "voice.opus", "old.kar", "Lib - Pair.mp3",
                                 "Lib - Pair.cdg"})
            touch(name);
        con = test::make_song_db();
        test::Song lib;
        // Differs on purpose from the "Lib" and "Pair" that the file name would give, so a test
        // can tell which source named the song.
        lib.artist = QStringLiteral("Library Artist");
        lib.title = QStringLiteral("Library Title");
        lib.path = at("Lib - Pair.cdg");
        lib.duration = 181.0;
        test::insert_songs(*con, {lib});
    }
    void touch(const char* name) {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Joins the text without cleaning it, so a name such as ./sub/../Art - Video.mp4 reaches the
    // code under test as written.
    QString at(const QString& name) const { return dir + QLatin1Char('/') + name; }
    // Calls songs_from_files directly, with no list, window or worker involved.
    ui::DroppedSongs drop(const QStringList& names) {
        QStringList paths;
        for (const QString& n : names) paths << at(n);
        return ui::songs_from_files(*con, paths);
    }
    static QStringList paths_of(const SongList& songs) {
        QStringList out;
        for (const db::SongRecord& s : songs) out << s.path;
        return out;
    }

    QString dir;
    std::unique_ptr<SQLite::Database> con;
};

}  // namespace

TEST_F(DroppedFiles, PairsTypesDoublesAndTheLibrary) {
    struct Case {
        const char* what;
        QStringList names;
        QStringList paths;  // relative to the folder
        int skipped;
    };
    // A pair is known by its .cdg path, whichever half was dropped, and the folded half is not
    // counted as skipped. A .cdg without its .mp3 is, as are .txt and .kar, which makes 2 beside
    // voice.opus. Of two spellings the first is kept. The folder sub does not exist, so that path
    // has to be cleaned as text.
    const Case cases[] = {
        {"audio with its CD+G beside it", {"Song.mp3"}, {"Song.cdg"}, 0},
        {"both dropped together", {"Song.mp3", "Song.cdg"}, {"Song.cdg"}, 0},
        {"a .CDG in capitals", {"Upper.MP3"}, {"Upper.CDG"}, 0},
        {"CD+G alone", {"Alone.cdg"}, {}, 1},
        {"unknown type alone", {"notes.txt"}, {}, 1},
        {"unknown type beside a good song", {"notes.txt", "voice.opus", "old.kar"}, {"voice.opus"}, 2},
        {"one file twice in two letter cases", {"Song.cdg", "SONG.CDG"}, {"Song.cdg"}, 0},
        {"a path to clean", {"./sub/../Art - Video.mp4"}, {"Art - Video.mp4"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::DroppedSongs got = drop(c.names);
        QStringList want;
        for (const QString& p : c.paths) want << at(p);
        EXPECT_EQ(paths_of(got.songs), want);
        EXPECT_EQ(got.skipped, c.skipped);
    }

    // Named from the file name: parsed, or the whole name as the title; no length.
    const SongList named = drop({"Art - Video.mp4", "justaname.mp4"}).songs;
    ASSERT_EQ(named.size(), 2);
    EXPECT_EQ(named[0], (db::SongRecord{at("Art - Video.mp4"), "Art", "Video", "", std::nullopt}));
    EXPECT_EQ(named[1].title, "justaname");
    EXPECT_EQ(named[1].artist, "");

    // A library file dropped under other capitals: the library's record, its stored path.
    const SongList lib = drop({"LIB - PAIR.CDG"}).songs;
    ASSERT_EQ(lib.size(), 1);
    EXPECT_EQ(lib[0].path, at("Lib - Pair.cdg"));
    EXPECT_EQ(lib[0].artist, "Library Artist");
    // The length can only have come from the library's record; a song named from its file name has
    // none.
    EXPECT_EQ(lib[0].duration, 181.0);

    // The look-up seeks the path index rather than reading every song.
    SQLite::Statement plan(*con, std::string("EXPLAIN QUERY PLAN SELECT ") + library::SONG_ROW_COLUMNS +
                                     " FROM songs WHERE path=? COLLATE NOCASE LIMIT 1");
    // The fourth column of SQLite's query plan is its description of the step. SEARCH with the
    // index name means a seek, where a full read would say SCAN. The statement is spelled out
    // here, so it has to be kept in step with the look-up it stands for.
    ASSERT_TRUE(plan.executeStep());
    EXPECT_EQ(QString::fromUtf8(plan.getColumn(3).getText()), "SEARCH songs USING INDEX idx_songs_path_nocase (path=?)");
}

TEST_F(DroppedFiles, AFailingLookupCostsOnlyTheLibrarysNames) {
    QStringList lines;
    std::mutex m;
    // The lock is there because a log record may arrive from another thread while the test reads
    // the lines.
    const int sink = log::add_sink([&](const log::Record& r) {
        std::lock_guard lock(m);
        if (r.text.contains(QLatin1String("library lookup for a dropped file"))) lines << r.text;
    });
    SQLite::Database bare(":memory:", SQLite::OPEN_READWRITE);  // no songs table
    const ui::DroppedSongs got = ui::songs_from_files(bare, {at("Lib - Pair.cdg")});
    // The sink refers to local variables of this test, so it is taken out before they go away.
    log::remove_sink(sink);
    ASSERT_EQ(got.songs.size(), 1);
    // With the look-up failing, the song is still returned and named from its file: "Lib - Pair"
    // splits into artist Lib and title Pair.
    EXPECT_EQ(got.songs[0].title, "Pair");
    EXPECT_EQ(got.songs[0].artist, "Lib");
    std::lock_guard lock(m);
    EXPECT_EQ(lines.size(), 1);
}

TEST_F(DroppedFiles, DropsOnTheListsComeBackFromTheWorker) {
    test::HostWindow host;
    MainWindow& w = host.window();
    const qint64 ann = *host.show().add_singer(QStringLiteral("Ann"));
    // Sends the signal a drop on Ann's row would send. Of the two files only the song arrives,
    // under the path of its .cdg.
    Q_EMIT test::probe(w).widgets().rotation.rotation_list->files_dropped(ann, {at("Song.mp3"), at("notes.txt")});
    // The files are read on the worker, so the queue changes only after its answer comes back
    // through the event loop.
    ASSERT_TRUE(test::wait_until([&] { return host.db().queue_count(ann) == 1; }));
    EXPECT_EQ(host.db().queue(ann)[0].path, at("Song.cdg"));

    // The queue list queues for the selected singer.
    w.selection().select(ann);
    Q_EMIT test::probe(w).widgets().queue.queue_list->files_dropped({at("voice.opus")});
    ASSERT_TRUE(test::wait_until([&] { return host.db().queue_count(ann) == 2; }));

    // Nothing usable: the host is told, and nobody is asked which singer.
    test::ModalAnswer none(QStringLiteral("no box expected"));
    // Cleared so that the wait below can end only on a message that came after this drop.
    w.statusBar()->clearMessage();
    // The -1 stands for no singer's row, which would normally lead to the question of which
    // singer. Alone.cdg lacks its .mp3 and old.kar is not playable, so no song is left to ask
    // about.
    Q_EMIT test::probe(w).widgets().rotation.rotation_list->files_dropped(-1, {at("Alone.cdg"), at("old.kar")});
    ASSERT_TRUE(test::wait_until([&] { return !status_line(w).isEmpty(); }));
    EXPECT_EQ(status_line(w), "Those files aren't karaoke songs Host can play (a .cdg needs its .mp3 beside it).");
    // A question would have come with the worker's answer, inside the wait above.
    EXPECT_TRUE(none.seen().kind.isEmpty()) << none.seen().title.toStdString();
    EXPECT_EQ(host.db().queue_count(ann), 2);
}
}  // namespace VELMORA_UNITY_ID
