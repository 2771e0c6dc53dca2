// Every door that writes the show's tables, fed the worst value it takes (a NUL and control
// characters in a name, names, texts and paths past every cap), then Back Up Now and the restore's
// check of that archive: every backup the program makes comes back. One row per door.

#include "tests/phone_requests/live_fixture.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "velmora/backup/archive.h"
#include "velmora/backup/copies.h"
#include "velmora/backup/restore.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/db/names.h"
#include "velmora/db/showdb.h"
#include "velmora/db/value_caps.h"
#include "velmora/history_import/renames.h"
#include "velmora/history_import/writer.h"
#include "velmora/library/manager.h"
#include "velmora/phone_requests/live_requests.h"
#include "velmora/requests/intake.h"
#include "velmora/requests/sheet.h"
#include "velmora/requests/tables.h"
#include "velmora/singer_clean/caps.h"
#include "velmora/songbook/wanted.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <functional>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// A name as a phone, a sheet or another program may send it: a NUL, control characters and more
// than a name field takes.
QString worst_name(const QString& tag) {
    // The tag stands near the front, so a cut at the end leaves it in place and a stored name
    // still shows which door it came through.
    return QStringLiteral("Jes") + QChar(0) + QStringLiteral("sie\x01\x1b[31m ") + tag + QString(40000, QLatin1Char('x')) +
           QChar(0x7f);
}
// A text past the general cap, and a path past a path's caps (a part and the whole too long).
const QString WORST_TEXT = QString(db::TEXT_BYTES_MAX + 1, QLatin1Char('t'));
// The folder part is 300 letters of two bytes each, so it takes 600 bytes in UTF-8 though it
// counts 300 characters. The whole path comes to 5312 characters, or 5612 bytes.
const QString WORST_PATH = QStringLiteral("/music/") + QString(300, QChar(0xfc)) + QLatin1Char('/') +
                           QString(5000, QLatin1Char('p')) + QStringLiteral(".mp3");

class Doors : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        folder = test::make_temp_dir(QStringLiteral("archives"));
    }
    // A new empty show, so that each door's values are the only ones in it.
    void new_show() {
        // The window is built on *sdb, so it goes first. Both must be gone before the files under
        // them are removed.
        win.reset();
        sdb.reset();
        // SQLite keeps its write-ahead log and shared memory in files with these suffixes. One
        // left behind would lie beside the next door's new database.
        for (const char* side : {"", "-wal", "-shm"}) QFile::remove(config::DB_PATH() + QLatin1String(side));
        db::init_db(config::DB_PATH());
        sdb = std::make_unique<db::ShowDB>(config::DB_PATH());
        requests::ensure_table(con());
        win = std::make_unique<test::LiveWindow>(test::make_temp_dir(QStringLiteral("live")) + QStringLiteral("/settings.json"), *sdb);
    }
    // What the doors stored as names is what the host would have typed, held to what the
    // tables take.
    void names_are_held() {
        // Reads singers and aliases alike, with duplicates kept, so no stored name escapes the
        // check.
        SQLite::Statement names(con(), "SELECT name FROM singers UNION ALL SELECT alias FROM singer_aliases");
        while (names.executeStep()) {
            const QString name = db::text(names.getColumn(0));
            // A held name is one that cleaning leaves unchanged. The message shows 40 characters,
            // as a name that fails may be very long.
            EXPECT_EQ(db::clean_name(name), name) << name.left(40).toStdString();
            EXPECT_LE(name.size(), db::NAME_UNITS_MAX);
        }
    }
    void TearDown() override {
        win.reset();
        sdb.reset();
        log::shutdown_logging();
    }
    // Null behind the pointer until new_show() has run, and each new_show() ends the references
    // handed out before it.
    SQLite::Database& con() { return sdb->con(); }

    // Back Up Now, then the restore's check of what it wrote: the archive comes back whole.
    void backs_up_and_restores() {
        const QString archive = backup::write_backup(folder, false, QStringLiteral("Back Up Now"));
        const test::LogMark mark;
        try {
            // The counts staged from the archive must equal those of the live show, so a row lost
            // on the way fails here. The staged restore is then dropped so that it doesn't wait
            // into the next door.
            EXPECT_EQ(backup::stage_restore(archive), backup::counts());
            backup::unstage_restore();
        } catch (const Error& e) {
            // An error becomes a failure of this door alone, and the loop goes on to the others.
            ADD_FAILURE() << e.message().toStdString() << "\n" << mark.text().toStdString();
        }
        QFile::remove(archive);
    }

    // Declared before win, since members are destroyed in reverse order and the window refers to
    // this.
    std::unique_ptr<db::ShowDB> sdb;
    std::unique_ptr<test::LiveWindow> win;
    QString folder;
};

}  // namespace

TEST_F(Doors, TheWorstValueEachDoorTakesStillMakesABackupThatRestores) {
    // Each feed captures by reference and calls con() only when it runs, so it works on the show
    // new_show() has just made. An ASSERT inside a feed leaves that feed only; the backup and the
    // name check still follow.
    const struct {
        const char* door;
        std::function<void()> feed;
    } doors[] = {
        {"a typed name (Add Singer)", [&] { ASSERT_TRUE(win->show.add_singer(worst_name("typed"))); }},
        {"a rename (the rotation, Saved Singers)",
         [&] { ASSERT_TRUE(sdb->rename_singer(sdb->find_or_create_singer("Ann"), worst_name("renamed"))); }},
        {"a sign-up name linked to a singer", [&] { sdb->remember_alias(worst_name("sign-up"), sdb->find_or_create_singer("Bo")); }},
        {"a phone request, and its singer once taken",
         [&] {
             phone_requests::SyncResult r;
             r.requests = json::Json::array({json::Json{{"id", 7}, {"name", worst_name("phone").toStdString()},
                                                        {"artist", WORST_TEXT.toStdString()}, {"title", WORST_TEXT.toStdString()},
                                                        {"note", WORST_TEXT.toStdString()}, {"phone", WORST_TEXT.toStdString()}}});
             phone_requests::LiveRequests live(*win);
             live.on_synced(r);
             // What the door stored is read back, since the singer is made from the stored name
             // and not from the one sent.
             SQLite::Statement name(con(), "SELECT name FROM form_requests");
             ASSERT_TRUE(name.executeStep());
             // The added NUL makes the stored name dirty again, so the singer's own door has to
             // clean it too.
             sdb->find_or_create_singer(db::text(name.getColumn(0)) + QChar(0));
         }},
        {"a sign-up sheet's row",
         [&] {
             const QString now = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
             // The arg() call with several values fills all places in one pass, so nothing inside
             // a value is taken for a place marker. %3 puts the long text in title, artist and
             // note.
             const QString csv = QStringLiteral("Timestamp,Your name,Song title,Artist,Anything else\n%1,\"%2\",\"%3\",\"%3\",\"%3\"\n")
                                     .arg(now, worst_name("sheet"), WORST_TEXT);
             // One imported row means the oversized values were taken, not refused with their row.
             ASSERT_EQ(requests::import_new(con(), win->settings, requests::parse_sheet(csv), {}, QDateTime::currentDateTime()), 1);
         }},
        {"another program's history",
         [&] {
             history_import::ImportRecord r;
             r.singer = worst_name("imported");
             r.date = QStringLiteral("2024-01-05 21:00:00");
             r.path = WORST_PATH + QChar(0);
             r.artist = r.title = r.discid = WORST_TEXT;
             EXPECT_EQ(history_import::import_records({r}, {}, config::DB_PATH()).history_imported, 1);
         }},
        {"a rename list",
         [&] {
             const QString list = test::write_file(test::make_temp_dir() + "/renames.csv",
                                                   ("old path,new path\n" + WORST_PATH + ",/music/a.mp3\n/music/b.mp3," +
                                                    WORST_PATH + "\n/music/c.mp3,/music/d.mp3\n")
                                                       .toUtf8());
             // Of the three pairs, the first has the overlong path as its old one and the second
             // as its new one. Only c.mp3 to d.mp3 counts.
             EXPECT_EQ(history_import::import_rename_list(con(), list), 1);
         }},
        {"a song's tags (the library scan)",
         [&] {
             const QString root = test::make_temp_dir(QStringLiteral("Karaoke"));
             const QString song = test::make_audio(root + "/Artist - Song.mp3", 1.0);
             ASSERT_FALSE(song.isEmpty());
             {
                 // The block closes the tag library's file before the scan reads the song.
                 TagLib::FileRef f(QFile::encodeName(song).constData());
                 ASSERT_FALSE(f.isNull());
                 const TagLib::String big(WORST_TEXT.toStdString(), TagLib::String::UTF8);
                 f.tag()->setTitle(big);
                 f.tag()->setArtist(big);
                 f.tag()->setGenre(big);
                 ASSERT_TRUE(f.save());
             }
             config::Settings settings(test::make_temp_dir() + "/settings.json");
             // Both settings turn the scan to the tags, where the oversized values are; the file
             // name alone would give it short ones.
             settings.set("prefer_tags", true);
             settings.set("category_source", "tag");
             library::LibraryManager mgr(settings, config::DB_PATH());
             auto scan_con = db::connect(config::DB_PATH());
             mgr.scan_root(*scan_con, root);
             // The song must be listed despite its tags, and the scan's own connection must have
             // committed it for this one to see it.
             EXPECT_EQ(con().execAndGet("SELECT count(*) FROM songs").getInt(), 1);
         }},
        {"capital fixes (Singer Cleaner)",
         [&] {
             // A name as long as a name field takes, each word of which grows with its capital.
             QString name;
             while (name.size() + 3 <= db::NAME_UNITS_MAX) name += QStringLiteral("\u00dfa ");
             name = name.trimmed();
             // Written straight to the table, so the name is exactly the one built above.
             db::exec(con(), "INSERT INTO singers(name) VALUES (?)", name);
             const qint64 id = con().getLastInsertRowid();
             singer_clean::SingerRow row;
             row.id = id;
             row.name = name;
             // The cleaner offers no fix for this name, yet one handed straight to rename_all
             // still renames its row. The check after the backup then holds the result to the name
             // cap.
             EXPECT_TRUE(singer_clean::find_caps({row}, {}).isEmpty());
             EXPECT_EQ(singer_clean::rename_all(con(), {{id, singer_clean::nice_caps(name)}}), 1);
         }},
        {"the wanted list", [&] { songbook::add_wanted(con(), WORST_TEXT, WORST_TEXT, worst_name("wanted")); }},
        {"the kept state",
         [&] {
             // Unlike a name, a kept value past its cap is refused whole: the call throws and the
             // key stays unset.
             EXPECT_THROW(sdb->set_state(QStringLiteral("prev_night"), QString(db::KEPT_BYTES_MAX + 1, QLatin1Char('n'))), ValueError);
             EXPECT_EQ(sdb->get_state(QStringLiteral("prev_night")), std::nullopt);
         }},
        {"names stored before the doors held them",
         [&] {
             // The first two differ only in a trailing control character, so they clean to the
             // same text. The third is nothing but control characters. Plain inserts pass by the
             // doors, and prepare_db has to mend the rows.
             for (const QString& name : {worst_name("old"), worst_name("old") + QChar(1), QStringLiteral("\x01\x02")})
                 db::exec(con(), "INSERT INTO singers(name) VALUES (?)", name);
             db::exec(con(), "INSERT INTO singer_aliases(alias, singer_id) VALUES (?, 1)", worst_name("old alias"));
             db::prepare_db(config::DB_PATH());
         }},
    };
    for (const auto& d : doors) {
        SCOPED_TRACE(d.door);
        new_show();
        d.feed();
        backs_up_and_restores();
        names_are_held();
    }
    // No new show follows the last door, so this reads what "names stored before the doors held
    // them" left; that row must stay last. The pattern has lost the NUL, \x01 and escape character
    // but keeps the printable [31m. Two matches show that the names which clean alike stayed two
    // singers.
    EXPECT_EQ(con().execAndGet("SELECT count(*) FROM singers WHERE name LIKE 'Jessie[31m old%'").getInt(), 2);
}

}  // namespace VELMORA_UNITY_ID
