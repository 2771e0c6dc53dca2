// The folder scan over real folder trees: what becomes a song, what is left out, what survives
// an unreadable folder or an unplugged drive, and the texts the host sees.

#include "tests/support/library_fixture.h"
#include "tests/support/profile.h"
#include "tests/support/special_files.h"
#include "velmora/db/sql.h"
#include "velmora/library/rows.h"
#include "velmora/library/scan.h"
#include "velmora/library/song_writes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::test::LibraryTest;

namespace {

// Each row of `sql` as its columns joined by "|", NULL written out.
QStringList rows_text(SQLite::Database& c, const char* sql) {
    SQLite::Statement st(c, sql);
    QStringList out;
    while (st.executeStep()) {
        QStringList cols;
        for (int i = 0; i < st.getColumnCount(); ++i)
            cols << (st.getColumn(i).isNull() ? QStringLiteral("NULL") : QString::fromStdString(st.getColumn(i).getString()));
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

class ScanTest : public LibraryTest {
protected:

    // The tree every scan test starts from: pairs, lone files, a zip, skipped folders, a nested
    // library folder and links.
    void make_tree() {
        touch(root, QStringLiteral("Pop/Artist A - Song One.cdg"));
        touch(root, QStringLiteral("Pop/Artist A - Song One.mp3"));
        touch(root, QStringLiteral("Pop/80s/Deep Cut.CDG"));
        touch(root, QStringLiteral("Pop/80s/Deep Cut.MP3"));
        touch(root, QStringLiteral("Rock/Lone Audio.mp3"));
        touch(root, QStringLiteral("Rock/Graphics Only.cdg"));
        touch(root, QStringLiteral("Rock/Party.kar"));
        touch(root, QStringLiteral("Video.mp4"));
        touch(root, QStringLiteral(".dotname.mp4"));
        touch(root, QStringLiteral("notes.txt"));
        touch(root, QStringLiteral("Zips/Zipped.zip"), QByteArrayLiteral("not opened by a scan"));
        touch(root, QStringLiteral(".hidden/Hidden.mp4"));
        touch(root, QStringLiteral("$RECYCLE.BIN/Bin.mp4"));
        touch(root, QStringLiteral("System Volume Information/Sys.mp4"));
        touch(root, QStringLiteral("Inner/Inner Song.mp4"));
        const QString outside = dir + QStringLiteral("/Outside");
        touch(outside, QStringLiteral("Outside.mp4"));
        QFile::link(outside, root + QStringLiteral("/Linked"));
        QFile::link(outside + QStringLiteral("/Outside.mp4"), root + QStringLiteral("/Rock/Link Song.mp4"));
        QFile::link(dir + QStringLiteral("/nowhere.mp4"), root + QStringLiteral("/Rock/Dangling.mp4"));
        set_roots({root, root + QStringLiteral("/Inner")});
    }

    void scan() { mgr->scan_root(*con, root); }

    // The stored statements of the indexes and triggers of `songs`, by name.
    static std::map<std::string, std::string> song_objects(SQLite::Database& c) {
        std::map<std::string, std::string> out;
        SQLite::Statement q(c, "SELECT name, sql FROM sqlite_master WHERE tbl_name = 'songs' AND type IN ('index', 'trigger') "
                               "AND sql IS NOT NULL");
        while (q.executeStep()) out[q.getColumn(0).getString()] = q.getColumn(1).getString();
        return out;
    }

    QStringList expected_rows(bool skip_plain) {
        QStringList rel{QStringLiteral(".dotname.mp4"),         QStringLiteral("Pop/80s/Deep Cut.CDG"),
                        QStringLiteral("Pop/Artist A - Song One.cdg"), QStringLiteral("Rock/Link Song.mp4"),
                        QStringLiteral("Rock/Party.kar"),       QStringLiteral("Video.mp4"),
                        QStringLiteral("Zips/Zipped.zip")};
        if (!skip_plain) rel << QStringLiteral("Rock/Lone Audio.mp3");
        QStringList out;
        for (const QString& r : rel) out << root + QLatin1Char('/') + r;
        out.sort();
        return out;
    }

};

TEST_F(ScanTest, TakesPairsLoneFilesAndZipsAndLeavesOutHiddenSystemNestedAndLinkedFolders) {
    for (const bool skip_plain : {false, true}) {
        SCOPED_TRACE(skip_plain);
        exec("DELETE FROM songs");
        make_tree();
        settings->set("skip_plain_audio", skip_plain);
        statuses.clear();
        changed_count = 0;
        scan();
        EXPECT_EQ(paths(), expected_rows(skip_plain));
        EXPECT_EQ(column(root + QStringLiteral("/Pop/80s/Deep Cut.CDG"), "category"), QStringLiteral("Pop"));
        EXPECT_EQ(column(root + QStringLiteral("/Video.mp4"), "category"), QStringLiteral("Karaoke"));
        EXPECT_EQ(column(root + QStringLiteral("/Pop/80s/Deep Cut.CDG"), "ext"), QStringLiteral(".cdg"));
        EXPECT_EQ(column(root + QStringLiteral("/Pop/Artist A - Song One.cdg"), "artist"), QStringLiteral("Artist A"));
        EXPECT_EQ(column(root + QStringLiteral("/Video.mp4"), "root"), root);
        ASSERT_EQ(statuses.size(), 2);
        EXPECT_EQ(statuses[0], QStringLiteral("Scanning ") + root + QStringLiteral(" ..."));
        const int n = skip_plain ? 7 : 8;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Library ready: Karaoke has %1 songs \\(%1 new/updated, 0 "
                                                      "removed\\) in \\d+\\.\\ds$")
                                           .arg(n))
                        .match(statuses[1])
                        .hasMatch())
            << statuses[1].toStdString();
        EXPECT_EQ(changed_count, 1);
        EXPECT_EQ(library::scans_running.load(), 0);
    }
}

TEST_F(ScanTest, RescanWritesOnlyChangedFilesAndDeletesVanishedOnes) {
    make_tree();
    scan();
    const QString video = root + QStringLiteral("/Video.mp4");
    const QString kar = root + QStringLiteral("/Rock/Party.kar");
    const QString id_before = column(kar, "id");
    exec("UPDATE songs SET duration=100");
    set_mtime(video, 1000000000.5);
    QFile::remove(root + QStringLiteral("/Zips/Zipped.zip"));
    statuses.clear();

    scan();
    EXPECT_TRUE(statuses.last().contains(QStringLiteral("has 7 songs (1 new/updated, 1 removed)"))) << statuses.last().toStdString();
    EXPECT_EQ(column(video, "duration"), QStringLiteral("NULL"));  // changed file: measured again
    EXPECT_EQ(column(video, "mtime").toDouble(), 1000000000.5);
    EXPECT_EQ(column(kar, "duration").toDouble(), 100.0);  // untouched
    EXPECT_EQ(column(kar, "id"), id_before);
}

TEST_F(ScanTest, BadFilesStayOutUntilTheyChange) {
    const QString song = touch(root, QStringLiteral("Broken.zip"));
    const QString also_song = touch(root, QStringLiteral("Also Broken.zip"));
    scan();
    ASSERT_EQ(paths().size(), 2);
    db::exec(*con, "INSERT INTO bad_files(path, mtime, size) SELECT path, mtime, size FROM songs");
    db::exec(*con, "DELETE FROM songs WHERE path=?", song);
    set_mtime(also_song, 1234.0);  // changed since it was marked bad

    scan();
    // The unchanged bad file stays out; the changed one is offered again. A bad file's own song
    // row goes once it is found unchanged in bad_files.
    EXPECT_EQ(paths(), QStringList{also_song});
    db::exec(*con, "UPDATE bad_files SET mtime=1234.0 WHERE path=?", also_song);
    scan();
    EXPECT_TRUE(paths().isEmpty());
}

// A chain of folders whose full path grows longer than the system allows: listing its deepest
// folders fails even for root. Removed again when it goes (its paths are too long for QDir).
struct UnlistableFolder {
    explicit UnlistableFolder(const QString& base) : path(base) {
        int fd = open(QFile::encodeName(base).constData(), O_DIRECTORY);
        while (path.toUtf8().size() < 4200) {
            mkdirat(fd, NAME.constData(), 0755);
            fds.push_back(fd);
            fd = openat(fd, NAME.constData(), O_DIRECTORY);
            path += QLatin1Char('/') + QString::fromLatin1(NAME);
        }
        close(fd);
    }
    ~UnlistableFolder() {
        for (auto it = fds.rbegin(); it != fds.rend(); ++it) {
            unlinkat(*it, NAME.constData(), AT_REMOVEDIR);
            close(*it);
        }
    }
    inline static const QByteArray NAME = QByteArray(200, 'd');
    QString path;
    std::vector<int> fds;  // each folder of the chain above the next one
};

TEST_F(ScanTest, SongsBelowAnUnreadableFolderSurvive) {
    const UnlistableFolder deep(root);
    touch(root, QStringLiteral("Kept.mp4"));
    scan();
    const QString below = deep.path + QStringLiteral("/Sub/Deep Song.mp4");
    const QString vanished = root + QStringLiteral("/Vanished.mp4");
    for (const QString& p : {below, vanished})
        db::exec(*con, "INSERT INTO songs(path, root, mtime, size, ext) VALUES (?, ?, 1, 1, '.mp4')", p, root);

    scan();
    const QStringList kept = paths();
    EXPECT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept.contains(below));
    EXPECT_TRUE(kept.contains(root + QStringLiteral("/Kept.mp4")));
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("WARNING [LibraryScanWalk] velmora.library: scan: [Errno 36] ")));
}

TEST_F(ScanTest, MissingOrEmptiedRootKeepsItsRows) {
    touch(root, QStringLiteral("One.mp4"));
    scan();
    ASSERT_EQ(paths().size(), 1);

    // An unplugged drive leaves an empty mount point; a deleted folder leaves nothing.
    QFile::remove(root + QStringLiteral("/One.mp4"));
    for (const bool remove_folder : {false, true}) {
        SCOPED_TRACE(remove_folder);
        if (remove_folder) QDir(root).removeRecursively();
        statuses.clear();
        changed_count = 0;
        scan();
        EXPECT_EQ(paths().size(), 1);
        EXPECT_EQ(statuses, QStringList{QStringLiteral("Library folder not found (drive unplugged?): ") + root});
        EXPECT_EQ(changed_count, 0);
    }

    // A folder that never had songs is simply empty.
    const QString fresh = dir + QStringLiteral("/Fresh");
    QDir().mkpath(fresh);
    statuses.clear();
    mgr->scan_root(*con, fresh);
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_TRUE(statuses[1].startsWith(QStringLiteral("Library ready: Fresh has 0 songs (0 new/updated, 0 removed) in ")));
}

TEST_F(ScanTest, RootThatLeftItsMountIsTreatedAsUnplugged) {
    if (mount("none", QFile::encodeName(root).constData(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    touch(root, QStringLiteral("On Drive.mp4"));
    scan();
    ASSERT_EQ(paths().size(), 1);
    umount(QFile::encodeName(root).constData());
    touch(root, QStringLiteral("Stray.mp4"));  // the bare mount point is not empty, but it is not the drive

    statuses.clear();
    scan();
    EXPECT_EQ(paths(), QStringList{root + QStringLiteral("/On Drive.mp4")});
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Library folder not found (drive unplugged?): ") + root});
}

TEST_F(ScanTest, DriveUnpluggedDuringTheScanKeepsEveryRow) {
    touch(root, QStringLiteral("A/One.mp4"));
    touch(root, QStringLiteral("B/Two.mp4"));
    scan();
    ASSERT_EQ(paths().size(), 2);
    const QString away = dir + QStringLiteral("/Away");
    QObject::connect(mgr.get(), &library::LibraryManager::status, mgr.get(), [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Scanning "))) QDir().rename(root, away);
    });
    statuses.clear();
    scan();
    EXPECT_EQ(paths().size(), 2);
    ASSERT_EQ(statuses.size(), 3);
    EXPECT_EQ(statuses[1], QStringLiteral("Library drive went away during the scan: kept all songs. (") + root +
                               QStringLiteral(")"));
    EXPECT_TRUE(statuses[2].contains(QStringLiteral("has 2 songs (0 new/updated, 0 removed)")));
    EXPECT_TRUE(test::read_log().contains(QStringLiteral("scan: %1 disappeared during the scan; keeping its 2 songs").arg(root)));
}

TEST_F(ScanTest, StopDuringTheWalkEndsTheScanSilently) {
    touch(root, QStringLiteral("One.mp4"));
    QObject::connect(mgr.get(), &library::LibraryManager::status, mgr.get(), [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Scanning "))) mgr->stop();
    });
    const auto objects = song_objects(*con);
    scan();
    EXPECT_TRUE(paths().isEmpty());
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(changed_count, 0);
    EXPECT_EQ(library::scans_running.load(), 0);
    EXPECT_EQ(song_objects(*con), objects);  // indexes set aside for the empty table are back
}

// The folders are walked on a thread of their own, a few batches ahead of the writes. A write
// that fails while the walk still has batches to hand over ends the scan with its error and the
// walk with it; the chunks written before stay, and the next scan brings in the rest, every row
// still given its id in the order of the paths.
TEST_F(ScanTest, AWriteThatFailsHalfwayEndsTheWalkAndKeepsWhatWasWritten) {
    for (int i = 0; i < 3000; ++i)
        touch(root, QStringLiteral("F%1/Song %2.mp4").arg(i / 20, 3, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0')));
    const auto objects = song_objects(*con);
    exec("CREATE TRIGGER refuse BEFORE INSERT ON songs WHEN NEW.path LIKE '%/Song 0900.mp4' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(scan(), std::exception);
    EXPECT_EQ(library::scans_running.load(), 0);
    exec("DROP TRIGGER refuse");
    // Two batches of 400; the chunk holding the refused row went back.
    EXPECT_EQ(paths().size(), 800);
    EXPECT_EQ(song_objects(*con), objects);

    scan();
    const QStringList by_id = rows_text(*con, "SELECT path FROM songs ORDER BY id");
    EXPECT_EQ(by_id.size(), 3000);
    EXPECT_EQ(by_id, rows_text(*con, "SELECT path FROM songs ORDER BY path"));
}

TEST_F(ScanTest, RowsAreWrittenInBatchesOfChunkedTransactions) {
    for (int i = 0; i < 460; ++i) touch(root, QStringLiteral("Song %1.mp4").arg(i));
    // A batch of 400 rows as two chunks of 200, then the last 60; into an empty table, one more
    // to set its three secondary indexes aside and one to make each again.
    EXPECT_EQ(test::LibraryTest::commits_during(*con, [&] { scan(); }), 3 + 4);
    EXPECT_EQ(paths().size(), 460);
    exec("UPDATE songs SET mtime = 1");
    EXPECT_EQ(test::LibraryTest::commits_during(*con, [&] { scan(); }), 3);
}

// The walk takes folders and files in path order, so a first scan gives its rows ids in the
// order of their paths (here every file sits in a folder without sub-folders): "A b/" and
// "A-c/" come before "A/", capitals before small letters, a longer name after its start.
TEST_F(ScanTest, FirstScanWritesRowsInPathOrder) {
    for (const char* folder : {"A", "A b", "A-c", "A0", "B/C", "B/C d", "B/Cd", "a", "\u00c9t\u00e9"}) {
        for (const char* file : {"x 1.mp4", "X.mp4", "x.mp4", "x1.mp4"})
            touch(root, QString::fromUtf8(folder) + QLatin1Char('/') + QString::fromUtf8(file));
    }
    scan();
    const QStringList by_id = rows_text(*con, "SELECT path FROM songs ORDER BY id");
    EXPECT_EQ(by_id.size(), 36);
    EXPECT_EQ(by_id, rows_text(*con, "SELECT path FROM songs ORDER BY path"));
}

// A folder whose listing takes many reads (hundreds of long names), and names beyond ASCII in
// any letter case, up to the longest name a folder can hold: each song is found once, paired
// without regard to letter case, with the size and time the file itself reports.
TEST_F(ScanTest, LongListingsAndNamesBeyondAsciiGiveEveryFileItsOwnStat) {
    QStringList want;
    const QString filler(180, QLatin1Char('n'));
    for (int i = 0; i < 400; ++i) {
        const QString stem = QStringLiteral("Big/Artist %1 - ").arg(i, 3, 10, QLatin1Char('0')) + filler;
        want << touch(root, stem + QStringLiteral(".cdg"), QByteArray(i + 1, 'c'));
        touch(root, stem + QStringLiteral(".MP3"));
    }
    for (const auto& [song, partner] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("\u00c7a \u00c9t\u00e9 - \u00dcn\u00efcode.CDG"), QStringLiteral("\u00e7A \u00e9T\u00c9 - \u00fcN\u00cfCODE.mp3")},
             {QStringLiteral("\u00d6l - Lied.mp3"), QString()},
             {QString(63, QChar(0x00e9)) + QStringLiteral(" - ") + QString(61, QChar(0x00fc)) + QStringLiteral(".mp4"), QString()}}) {
        want << touch(root, QStringLiteral("\u00c9t\u00e9/") + song, song.toUtf8());
        if (!partner.isEmpty()) touch(root, QStringLiteral("\u00c9t\u00e9/") + partner);
    }
    ASSERT_EQ(QFile::encodeName(library::file_name(want.last())).size(), 255);
    for (int i = 0; i < want.size(); i += 97) set_mtime(want[i], 1000000000.25 + i);
    want.sort();
    scan();
    EXPECT_EQ(paths(), want);
    SQLite::Statement st(*con, "SELECT path, mtime, size FROM songs");
    while (st.executeStep()) {
        const QString path = QString::fromStdString(st.getColumn(0).getString());
        const std::optional<library::FileStat> disk = library::read_stat(path);
        ASSERT_TRUE(disk) << path.toStdString();
        EXPECT_EQ(st.getColumn(1).getDouble(), disk->mtime) << path.toStdString();
        EXPECT_EQ(st.getColumn(2).getInt64(), disk->size) << path.toStdString();
    }
}

// A first scan widens the page cache for its index sorts; whether it ends or is stopped, the
// connection gets its own size back.
TEST_F(ScanTest, ScanSetsThePageCacheBack) {
    for (int i = 0; i < 460; ++i) touch(root, QStringLiteral("Brand %1/Artist %1 - Song %2.mp4").arg(i % 5).arg(i));
    const auto cache = [&] { return db::guarded([&] { return con->execAndGet("PRAGMA cache_size").getInt64(); }); };
    const int64_t before = cache();
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "finished");
        const QMetaObject::Connection stopper =
            QObject::connect(mgr.get(), &library::LibraryManager::status, mgr.get(), [&](const QString& text) {
                if (stopped && text.startsWith(QStringLiteral("Scanning "))) mgr->stop();
            });
        scan();
        QObject::disconnect(stopper);
        EXPECT_EQ(cache(), before);
        EXPECT_EQ(paths().size(), stopped ? 0 : 460);
        if (stopped) mgr = std::make_unique<library::LibraryManager>(*settings, db_path);
    }
    EXPECT_EQ(db::guarded([&] { return con->execAndGet("PRAGMA integrity_check").getString(); }), "ok");
}

// A first scan into an empty table (its indexes set aside) leaves the same rows, stamp moves,
// journal notes and schema as the same scan into a table that already holds a row.
TEST_F(ScanTest, FirstScanIntoAnEmptyTableMatchesAScanBesideOtherRows) {
    for (int i = 0; i < 530; ++i) {
        touch(root, QStringLiteral("Brand %1/Disc %2/SC%3 - Artist %4 - Title %3.mp4").arg(i % 3).arg(i % 7).arg(i).arg(i % 11));
    }
    const QString other = dir + QStringLiteral("/other.db");
    db::init_db(other);
    auto beside = db::connect(other);
    library::_write_in_chunks(*beside, library::LibraryManager::_UPSERT, 1, [&](SQLite::Statement& st, qsizetype) {
        st.bind(1, "/elsewhere/x.mp4");
        st.bind(2, "/elsewhere");
        for (int i = 3; i <= 11; ++i) st.bind(i);
    });
    // The rows with their ids counted from the first scanned one.
    const auto table = [](SQLite::Database& c) {
        return rows_text(c, "SELECT id - (SELECT MIN(id) FROM songs WHERE root <> '/elsewhere'), path, root, artist, "
                            "title, discid, category, duration, mtime, size, ext, search FROM songs "
                            "WHERE root <> '/elsewhere' ORDER BY id");
    };
    struct Seen {
        int64_t moved = 0;
        std::vector<int64_t> noted;  // counted from the first scanned id
    };
    const auto scan_on = [&](SQLite::Database& c) {
        const int64_t before = *library::song_journal::stamp(c);
        const int64_t first = db::guarded([&] { return c.execAndGet("SELECT COALESCE(MAX(id), 0) + 1 FROM songs").getInt64(); });
        mgr->scan_root(c, root);
        Seen seen;
        const int64_t after = *library::song_journal::stamp(c);
        seen.moved = after - before;
        seen.noted = library::song_journal::changed_between(library::song_journal::file_of(c), before, after)
                         .value_or(std::vector<int64_t>{-1});
        for (int64_t& id : seen.noted) id -= first;
        return seen;
    };
    const Seen empty = scan_on(*con), filled = scan_on(*beside);
    EXPECT_EQ(empty.moved, 530);
    EXPECT_EQ(empty.moved, filled.moved);
    EXPECT_EQ(empty.noted.size(), 530u);
    EXPECT_EQ(empty.noted, filled.noted);
    EXPECT_EQ(table(*con), table(*beside));
    EXPECT_EQ(table(*con).size(), 530);
    EXPECT_EQ(song_objects(*con), song_objects(*beside));
    EXPECT_EQ(song_objects(*con).size(), 6u);  // three indexes, three triggers
    EXPECT_EQ(db::guarded([&] { return con->execAndGet("PRAGMA integrity_check").getString(); }), "ok");
}

TEST_F(ScanTest, WriteInChunksCommitsEachPieceAndNeverLeavesATransactionOpen) {
    for (const auto& [rows, commits] : {std::pair{401, 3}, std::pair{200, 1}, std::pair{0, 0}}) {
        exec("DELETE FROM state");
        const int n = test::LibraryTest::commits_during(*con, [&] {
            library::_write_in_chunks(*con, "INSERT INTO state(k, v) VALUES (?, 'x')", rows,
                                      [](SQLite::Statement& st, qsizetype i) { db::bind_all(st, QString::number(i)); });
        });
        EXPECT_EQ(n, commits) << rows;
        EXPECT_EQ(count("SELECT COUNT(*) FROM state"), rows);
    }
    // Row 3 breaks the NOT NULL rule of `songs.path`: the chunk fails and is rolled back.
    EXPECT_THROW(library::_write_in_chunks(*con, "INSERT INTO songs(path, root) VALUES (?, 'r')", 5,
                                           [](SQLite::Statement& st, qsizetype i) {
                                               if (i == 3) {
                                                   db::bind_all(st, std::nullopt);
                                               } else {
                                                   db::bind_all(st, QString::number(i));
                                               }
                                           }),
                 Error);
    EXPECT_EQ(sqlite3_get_autocommit(con->getHandle()), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM songs"), 0);
}

TEST_F(ScanTest, SpecialFilesNamedLikeSongsAreNeverSongs) {
    const QString song = touch(root, QStringLiteral("Sub/Artist - Song.mp4"));
    test::make_special_files(root, QStringLiteral(".mp4"));
    test::make_special_files(root + QStringLiteral("/Sub"), QStringLiteral(".cdg"));
    for (const char* audio : {"pipe.mp3", "zero.mp3", "socket.mp3", "loop.mp3", "dangling.mp3", "locked.mp3"})
        touch(root + QStringLiteral("/Sub"), QString::fromUtf8(audio));  // plain audio beside each special .cdg
    scan();
    QStringList want{root + QStringLiteral("/locked.mp4"), song, root + QStringLiteral("/Sub/locked.cdg")};
    for (const char* audio : {"pipe.mp3", "zero.mp3", "socket.mp3", "loop.mp3", "dangling.mp3"})
        want << root + QStringLiteral("/Sub/") + QString::fromUtf8(audio);  // no real partner: a song of its own
    want.sort();
    EXPECT_EQ(paths(), want);
}

TEST_F(ScanTest, NamesThatAreNotValidTextAreLeftOutAndTold) {
    const QString good = touch(root, QStringLiteral("Good - Song.mp4"));
    const QByteArray base = QFile::encodeName(root);
    for (const QByteArray& rel : {QByteArray("/Bad \xff\xfe Bytes - Song \xc3\x28.mp3"),
                                  QByteArray("/Bad \xff\xfe Bytes - Song \xc3\x28.cdg"), QByteArray("/Dir \xe9t\xe9")}) {
        const QByteArray path = base + rel;
        if (rel.startsWith("/Dir")) {
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
            const int fd = ::open((path + "/Inside.mp4").constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        } else {
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    scan();
    EXPECT_EQ(paths(), QStringList{good});
    EXPECT_TRUE(statuses.last().endsWith(QStringLiteral(" - 3 names left out, not valid text: see the log")))
        << statuses.last().toStdString();
    EXPECT_EQ(changed_count, 1);

    // Nothing new on the next scan: the listeners are left alone.
    scan();
    EXPECT_EQ(changed_count, 1);
}

// Rows written many to a statement leave the table, its stamp and the journal's notes exactly as
// the same change made row by row: new rows, rows already there (a stored length kept while the
// mtime stays, dropped when it changes) and removed rows, across statement and chunk ends.
TEST_F(ScanTest, RowsWrittenManyToAStatementMatchRowByRow) {
    struct Side {
        std::unique_ptr<SQLite::Database> con;
        std::vector<int64_t> noted;  // the ids the journal holds for the last change
    };
    const auto row = [](int i, double mtime) {
        return library::SongFileRow{QStringLiteral("/k/Song %1.mp4").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("/k"),
                                    QStringLiteral("Artist %1").arg(i % 7), QStringLiteral("Title %1").arg(i),
                                    QString(), QStringLiteral("k"), std::nullopt, mtime, 1000 + i, QStringLiteral(".mp4"),
                                    QStringLiteral("artist title %1").arg(i)};
    };
    const auto bind = [](SQLite::Statement& st, int first, const library::SongFileRow& r) {
        int at = first;
        for (const auto& v : {std::optional<QString>(r.path), std::optional<QString>(r.root), std::optional<QString>(r.artist),
                              std::optional<QString>(r.title), std::optional<QString>(r.discid),
                              std::optional<QString>(r.category)})
            db::bind_value(st, at++, v);
        db::bind_value(st, at++, r.duration);
        db::bind_value(st, at++, r.mtime);
        db::bind_value(st, at++, r.size);
        db::bind_value(st, at++, r.ext);
        db::bind_value(st, at++, r.search);
    };
    const auto table = [](SQLite::Database& c) {
        return rows_text(c, "SELECT id, path, root, artist, title, discid, category, duration, mtime, size, ext, search "
                            "FROM songs ORDER BY id");
    };
    const auto noted = [](SQLite::Database& c, const std::function<void()>& change) {
        const int64_t before = *library::song_journal::stamp(c);
        change();
        const int64_t after = *library::song_journal::stamp(c);
        return library::song_journal::changed_between(library::song_journal::file_of(c), before, after)
            .value_or(std::vector<int64_t>{-1});
    };

    for (const auto& [count, triggers_off] : {std::pair{0, false}, std::pair{1, false}, std::pair{50, false},
                                              std::pair{51, false}, std::pair{260, false}, std::pair{1, true},
                                              std::pair{51, true}, std::pair{260, true}}) {
        SCOPED_TRACE(count);
        SCOPED_TRACE(triggers_off);
        // Rows 0-39 are there already, every other one with a length; the change writes rows
        // 20 and on, half of those already there with a new mtime, then removes every third row.
        std::vector<library::SongFileRow> rows;
        for (int i = 20; i < 20 + count; ++i) rows.push_back(row(i, i < 40 && i % 4 == 0 ? 2.0 : 1.0));
        std::vector<QString> gone;
        for (int i = 0; i < 40 + count; i += 3) gone.push_back(row(i, 1).path);
        Side many, one;
        for (Side* side : {&many, &one}) {
            const QString file = test::make_temp_dir(QStringLiteral("rows")) + QStringLiteral("/show.db");
            db::init_db(file);
            side->con = db::connect(file);
            library::_write_in_chunks(*side->con, library::LibraryManager::_UPSERT, 40, [&](SQLite::Statement& st, qsizetype i) {
                library::SongFileRow r = row(int(i), 1.0);
                if (i % 2 == 0) r.duration = 180.0 + double(i);
                bind(st, 1, r);
            });
        }
        // The stamp moved on by the writer rather than the triggers.
        std::optional<library::StampTriggersOff> off;
        if (triggers_off) {
            off.emplace(*many.con);
            ASSERT_TRUE(off->active());
        }
        many.noted = noted(*many.con, [&] {
            library::_write_rows_in_chunks(*many.con, library::SONG_UPSERT, qsizetype(rows.size()),
                                           [&](SQLite::Statement& st, qsizetype i, int first) { bind(st, first, rows[size_t(i)]); });
        });
        one.noted = noted(*one.con, [&] {
            library::_write_in_chunks(*one.con, library::LibraryManager::_UPSERT, qsizetype(rows.size()),
                                      [&](SQLite::Statement& st, qsizetype i) { bind(st, 1, rows[size_t(i)]); });
        });
        EXPECT_EQ(table(*many.con), table(*one.con));
        EXPECT_EQ(many.noted, one.noted);
        EXPECT_EQ(many.noted.size(), rows.size());
        EXPECT_EQ(library::song_journal::stamp(*many.con), library::song_journal::stamp(*one.con));

        many.noted = noted(*many.con, [&] {
            library::_write_rows_in_chunks(*many.con, library::SONG_DELETE, qsizetype(gone.size()),
                                           [&](SQLite::Statement& st, qsizetype i, int first) { db::bind_value(st, first, gone[size_t(i)]); });
        });
        one.noted = noted(*one.con, [&] {
            library::_write_in_chunks(*one.con, "DELETE FROM songs WHERE path=?", qsizetype(gone.size()),
                                      [&](SQLite::Statement& st, qsizetype i) { db::bind_value(st, 1, gone[size_t(i)]); });
        });
        EXPECT_EQ(table(*many.con), table(*one.con));
        EXPECT_EQ(many.noted, one.noted);
        EXPECT_EQ(library::song_journal::stamp(*many.con), library::song_journal::stamp(*one.con));
    }
}

// The scan's writer binds each batch's texts from one UTF-8 buffer: the stored bytes and types are
// those of binding every value the usual way, row by row, for texts of every kind (ASCII, other
// letters, a character beyond 16 bits, a lone surrogate, a NUL inside, empty and null), across
// statement and chunk ends.
TEST_F(ScanTest, SongRowsBoundFromOneBufferMatchEachValueBoundAlone) {
    const QString kinds[] = {QStringLiteral("Plain Text"), QStringLiteral("Beyonc\u00e9 \u65e5\u672c"),
                             QString::fromUtf16(u"Mic \U0001F3A4"), QString(QChar(0xD800)) + QStringLiteral("x"),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral(""), QString()};
    constexpr int KINDS = int(std::size(kinds));
    std::vector<library::SongFileRow> rows;
    for (int i = 0; i < 263; ++i) {
        const auto kind = [&](int field) { return kinds[(i + field * 3) % KINDS]; };
        rows.push_back(library::SongFileRow{QStringLiteral("/k/%1 ").arg(i) + kind(0), kind(1), kind(2), kind(3), kind(4),
                                            kind(5), i % 2 ? std::optional<double>(i + 0.5) : std::nullopt, 1.25 * i, i,
                                            kind(6), kind(7)});
    }
    const auto table = [](SQLite::Database& c) {
        QStringList cols;
        for (const char* col : {"id", "path", "root", "artist", "title", "discid", "category", "duration", "mtime", "size",
                                "ext", "search"})
            cols << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(QString::fromUtf8(col));
        return rows_text(c, ("SELECT " + cols.join(QStringLiteral(", ")).toStdString() + " FROM songs ORDER BY id").c_str());
    };
    std::unique_ptr<SQLite::Database> sides[2];
    for (auto& side : sides) {
        const QString file = test::make_temp_dir(QStringLiteral("bound")) + QStringLiteral("/show.db");
        db::init_db(file);
        side = db::connect(file);
    }
    library::RowsWriter writer(*sides[0], library::SONG_UPSERT);
    library::write_song_rows(writer, rows);
    library::_write_in_chunks(*sides[1], library::LibraryManager::_UPSERT, qsizetype(rows.size()),
                              [&](SQLite::Statement& st, qsizetype i) {
                                  const library::SongFileRow& r = rows[size_t(i)];
                                  db::bind_all(st, r.path, r.root, r.artist, r.title, r.discid, r.category, r.duration,
                                               r.mtime, r.size, r.ext, r.search);
                              });
    EXPECT_EQ(table(*sides[0]).size(), 263);
    EXPECT_EQ(table(*sides[0]), table(*sides[1]));
    EXPECT_EQ(library::song_journal::stamp(*sides[0]), library::song_journal::stamp(*sides[1]));
}

// A writer reads the stamp through one prepared query for all its transactions: it reads what a
// fresh read does, also when the stamp table goes and comes back.
TEST_F(ScanTest, StampReadByAKeptQueryMatchesAFreshRead) {
    library::StampQuery kept(*con);
    const auto same = [&](std::optional<int64_t> want) {
        EXPECT_EQ(library::song_journal::stamp(*con), want);
        EXPECT_EQ(kept.read(), want);
    };
    same(0);
    exec("UPDATE songs_stamp SET n = 7");
    same(7);
    exec("UPDATE songs_stamp SET n = 'seven'");
    same(std::nullopt);
    exec("DROP TABLE songs_stamp");
    same(std::nullopt);
    exec("CREATE TABLE songs_stamp (id INTEGER PRIMARY KEY, n INTEGER NOT NULL DEFAULT 0)");
    exec("INSERT INTO songs_stamp(id, n) VALUES (1, 12)");
    same(12);
}

// Triggers of `songs` other than the program's own stay on: the writer cannot tell what they add.
TEST_F(ScanTest, StampTriggersStayOnWhenTheyAreNotTheProgramsOwn) {
    exec("DROP TRIGGER songs_stamp_insert");
    exec("CREATE TRIGGER songs_stamp_insert AFTER INSERT ON songs BEGIN UPDATE songs_stamp SET n = n + 2; END");
    library::StampTriggersOff off(*con);
    EXPECT_FALSE(off.active());
    library::_write_rows_in_chunks(*con, library::SONG_UPSERT, 1, [&](SQLite::Statement& st, qsizetype, int first) {
        st.bind(first, "/k/One.mp4");
        st.bind(first + 1, "/k");
        for (int i = 2; i < 11; ++i) st.bind(first + i);
    });
    EXPECT_EQ(library::song_journal::stamp(*con), 2);
}

TEST(ScanTexts, ClosingAndProgressTexts) {
    EXPECT_EQ(library::scan_done_text(QStringLiteral("/media/songs/Karaoke"), 12345, 67, 8, 41.27),
              QStringLiteral("Library ready: Karaoke has 12,345 songs (67 new/updated, 8 removed) in 41.3s"));
    EXPECT_EQ(library::scan_done_text(QStringLiteral("/"), 0, 0, 1234567, 0.04),
              QStringLiteral("Library ready: / has 0 songs (0 new/updated, 1,234,567 removed) in 0.0s"));
    EXPECT_EQ(library::scan_progress_text(QStringLiteral("/k"), 2500, 1000),
              QStringLiteral("Scanning /k ... 2,500 songs checked, 1,000 new"));
    EXPECT_EQ(library::scan_left_out_count_text(1), QStringLiteral("1 name left out, not valid text: see the log"));
    QStringList many;
    for (int i = 0; i < 6; ++i) many << QStringLiteral("/k/Bad \\xff%1.mp3").arg(i);
    EXPECT_EQ(library::scan_left_out_text(many.mid(0, 2)),
              QStringLiteral("2 names left out, not valid text (rename to play): /k/Bad \\xff0.mp3 | /k/Bad \\xff1.mp3"));
    EXPECT_TRUE(library::scan_left_out_text(many).endsWith(QStringLiteral("/k/Bad \\xff4.mp3 | ...")));
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
