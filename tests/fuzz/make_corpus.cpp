// Writes the seed corpora of the fuzz targets into <folder>/<target>/, made with the tests' own
// fixture makers. Run by hand after a fixture changes: fuzz_corpus_maker tests/fuzz/corpus
// (files of the same name are replaced; files found by fuzzing stay).

#include "tests/support/cdg_stream.h"
#include "tests/support/deflate_fixtures.h"
#include "tests/support/show_db.h"
#include "tests/support/song_files.h"
#include "velmora/backup/history_csv.h"
#include "velmora/base/json.h"
#include "velmora/config/defaults.h"
#include "velmora/config/paths.h"
#include "velmora/library/zips.h"
#include "velmora/marquee/protocol.h"
#include "velmora/mpvplayer/protocol.h"
#include "velmora/library/song_drags.h"
#include "velmora/zip/members.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace t = velmora::test;
using velmora::json::Json;
using Members = QList<QPair<QString, QByteArray>>;

namespace {

// Set once by main before the first put and only read after that; put builds every destination
// path from it.
QString g_out;

// Makes the target's folder when needed and replaces the whole file. A text literal passed as data
// ends at its first zero byte, so a seed that holds one must arrive as a QByteArray with an
// explicit length.
void put(const char* target, const char* name, const QByteArray& data) {
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    // Truncating keeps the tail of a longer old seed from surviving behind a shorter new one. The
    // result of mkpath goes unchecked because a folder that could not be made shows up here as a
    // failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Ends the program when the file cannot be opened, so a fixture that was not made does not become
// an empty seed.
QByteArray read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

// The first bytes of a deflate64 input: mode, then a 16-bit number (a size or a limit).
QByteArray deflate_input(int mode, int number, const QByteArray& stream) {
    // The number goes high byte first, as the fuzz target reads it: 1000 becomes 3 and 232, since
    // 3 * 256 + 232 = 1000. The target reduces it modulo 4097, so only values up to 4096 arrive
    // unchanged.
    QByteArray head(3, '\0');
    head[0] = char(mode);
    head[1] = char(number >> 8);
    head[2] = char(number & 0xff);
    return head + stream;
}

// Puts each message on a line of its own, the last one ended too, so callers can append damaged or
// unfinished text directly. A newline inside a string is escaped by JSON and does not split the
// line.
QByteArray lines(std::initializer_list<Json> msgs) {
    QByteArray out;
    for (const Json& m : msgs) out += QByteArray::fromStdString(velmora::json::dumps(m)) + '\n';
    return out;
}

}  // namespace

// Fixtures that need a real file are built in a temporary folder, read back and stored with put;
// the others go to put straight from memory. Wrong usage returns 2, while a failed read or write
// exits with 1 from the helpers.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    QTemporaryDir tmp;
    // Must come before anything asks for the program's paths, so that the fixtures use the
    // temporary folder as profile and not the user's own.
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    QCoreApplication app(argc, argv);
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString work = tmp.path();

    // Deflate64: hand-made fixed and stored blocks, and a stream 7z made (dynamic codes).
    const QByteArray text = t::make_text(3000);
    // Six literals, then 300 bytes copied from 3 back and 40 from 6 back, 346 in all. A length of
    // 300 is possible only in Deflate64, as plain Deflate stops at 258.
    const QByteArray fixed =
        t::BitWriter().header(true, 1).literals("abcabc").match(300, 3).match(40, 6).end_of_block().finish();
    put("deflate64", "fixed", deflate_input(0, 0, fixed));
    // Mode 1 expects exactly the given size, so 48 has to match the length of the stored block.
    put("deflate64", "stored", deflate_input(1, 48, t::BitWriter().stored(true, QByteArray(48, 'x')).finish()));
    const QString z7 = t::make_7z_zip(work, QStringLiteral("text.txt"), text);
    // An empty path means no 7z archive was made; the three seeds that depend on it are then
    // skipped and the rest are still written.
    if (!z7.isEmpty()) {
        velmora::library::ZipPtr z = velmora::library::open_zip(z7);
        // Takes the member's compressed bytes without the zip structure around them, because the
        // deflate64 target expects a bare stream after its three header bytes.
        const QByteArray raw = velmora::zip::raw_member(z.get(), 0);
        put("deflate64", "dynamic", deflate_input(0, 0, raw));
        put("deflate64", "dynamic_limit", deflate_input(2, 1000, raw));
        put("zip", "deflate64_7z.zip", read(z7));
    }

    // Zips: a CD+G pair stored and deflated, and a hand-built Deflate64 member.
    const QByteArray cdg = t::cdg_bytes(40);
    t::write_zip(work + QStringLiteral("/pair.zip"), Members{{"Song.cdg", cdg}, {"Song.mp3", QByteArray(200, 'm')}});
    put("zip", "pair_deflated.zip", read(work + QStringLiteral("/pair.zip")));
    // Adds a folder entry without content and a song inside a subfolder, two shapes the pair above
    // does not have.
    t::write_zip(work + QStringLiteral("/stored.zip"), Members{{"dir/", {}}, {"a/Song.mp4", QByteArray(100, 'v')}}, true);
    put("zip", "video_stored.zip", read(work + QStringLiteral("/stored.zip")));
    const QByteArray content = "hello hello hello hello";
    // The match copies 17 bytes from 6 back, running over its own output, so 6 + 17 = 23 bytes
    // come out: exactly content. Change the two together.
    const QByteArray stream = t::BitWriter().header(true, 1).literals("hello ").match(17, 6).end_of_block().finish();
    t::ZipMember member = t::deflate64_member(stream, content);
    member.name = "Song.cdg";
    put("zip", "deflate64_hand.zip", read(t::write_zip(work + QStringLiteral("/d64.zip"), std::vector<t::ZipMember>{member})));

    // CD+G: every instruction, and a song-shaped stream.
    t::CdgStream s;
    // The tiles at (0, 0) and (17, 49) are opposite corners of the 18 by 50 grid. Each of the
    // twelve values is one pixel row of six bits, so 63 fills a row.
    s.memory_preset(1).border_preset(2).palette(false, t::CdgStream::distinct_colours(false))
        .palette(true, t::CdgStream::distinct_colours(true)).solid(3, 4, 5)
        .tile(0, 0, 1, 2, {1, 2, 4, 8, 16, 32, 63, 0, 1, 2, 4, 8}).tile(17, 49, 3, 4, {}, true)
        .scroll(false, 1, 1, 2, 3, 4).scroll(true, 0, 2, 1).idle(3).tail(7);
    put("cdg", "instructions", s.bytes());
    put("cdg", "song", t::song_cdg(2));

    // Settings: the defaults, a partial file, and damage.
    put("settings", "defaults.json", QByteArray::fromStdString(velmora::json::dumps(velmora::config::DEFAULT_SETTINGS())));
    put("settings", "partial.json", R"({"volume": 250, "studio_key": "k", "theme": null, "nested": {"a": [1, 2.5, "x"]}})");
    // Ends inside a key, so the parser runs out of input in the middle of a string.
    put("settings", "cut.json", R"({"volume": 80, "the)");

    // The player's channel: the first byte sets the piece size.
    put("mpv_reply", "events", "\x07" + lines({
        Json{{"event", "property-change"}, {"id", 1}, {"name", "time-pos"}, {"data", 12.5}},
        Json{{"event", "file-loaded"}},
        Json{{"event", "end-file"}, {"reason", "error"}, {"file_error", "unrecognized file format"}},
        Json{{"event", "log-message"}, {"prefix", "ao/pulse"}, {"level", "warn"}, {"text", "audio underrun\n"}},
        Json{{"request_id", 3}, {"error", "success"}, {"data", Json::array({1, "two", nullptr})}},
    }) + "not json\n\n{\"partial\":");
    put("mpv_reply", "request", QByteArray("\x3f") + velmora::mpvplayer::encode_line(
        velmora::mpvplayer::request(Json::array({"loadfile", "/songs/\xc3\xa9t\xc3\xa9.mp4", "replace"}), 7)));

    // The marquee link.
    put("marquee_wire", "state", "\x05" + velmora::marquee::encode(velmora::marquee::full_state(
        QStringLiteral("Next up: Ada \u2014 \"Crown\""), QStringLiteral("#000000"), QStringLiteral("#ffcc00"), 1.5, true)) +
        lines({Json{{"on", false}}, Json{{"quit", true}}}) + "{]\n");

    // The sign-up sheet.
    put("signup_sheet", "sheet.csv",
        "Timestamp,First name,Last name,Song & Artist,Anything else?,Tip\r\n"
        "3/4/2025 21:05:33,Ada,Lovelace,\"Crown, by Juno Reed\",\"say \"\"hi\"\"\",5\r\n"
        "\r\n3/4/2025 21:06:00,,Bo,\"Line one\nline two\n\"\n"
        "2025-03-04 21:08:00,Cy,,Song (karaoke version) mp4,,,extra,cells\n,  Dee  ");
    // Unlike the sheet above, it has one name column, separate title and artist columns, and a
    // 12-hour time.
    put("signup_sheet", "columns.csv", "Timestamp,Name,Song title,Artist,Notes\n"
                                       "04/03/2025 9:05:01 PM,Eve,Blue Water,Mira Sol,key -2\n");

    // History exports: this program's own, and another host's with semicolons in UTF-16.
    {
        const QString db = work + QStringLiteral("/hist.db");
        std::unique_ptr<SQLite::Database> con = t::open_show_db(db);
        const qint64 ada = t::add_singer(*con, QStringLiteral("Ada"));
        t::add_history(*con, {ada, QStringLiteral("2025-03-04 21:05:33"), QStringLiteral("Juno Reed"),
                              QStringLiteral("=Crown"), QStringLiteral("JR-01"), -2, 105, QStringLiteral("/s/crown.cdg")});
        t::add_song(*con, t::add_singer(*con, QStringLiteral("Bo \"B\"")));
        const QString csv = work + QStringLiteral("/singer-history.csv");
        velmora::backup::_write_history_csv(*con, csv);
        put("history_csv", "own.csv", read(csv));
        // The database doubles as a backup to restore, whole and zipped; small pages keep it small.
        con->exec("PRAGMA journal_mode=DELETE");
        // SQLite applies a new page size only at the next VACUUM, and not in WAL mode, so the
        // journal mode is changed first and VACUUM comes last.
        con->exec("PRAGMA page_size=512");
        con->exec("VACUUM");
        // Closes the database before its file is read as plain bytes below.
        con.reset();
        put("restore", "show.db", read(db));
        t::write_zip(work + QStringLiteral("/backup.zip"), Members{{"velmorahost.db", read(db)}});
        put("restore", "backup.zip", read(work + QStringLiteral("/backup.zip")));
    }
    {
        const QString other = QStringLiteral("Singer;Song;Artist;Date\r\n\"Ada\";Crown;Juno;03/04/2025\r\nBo;;Mira;\r\n");
        QByteArray utf16("\xff\xfe");
        // The length is given in bytes, two per UTF-16 unit. Without it the copy would stop at the
        // first zero byte, right after the "S" of "Singer".
        utf16.append(reinterpret_cast<const char*>(other.utf16()), other.size() * 2);
        put("history_csv", "other_utf16.csv", utf16);
        put("history_csv", "tabs.txt", "name\ttitle\tartist\tkey\nAda\t'=Crown\tJuno\t+1\n");
    }

    // Playlists.
    put("playlist", "list.m3u", "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Juno - Crown\r\nCrown.mp3\r\n"
                                "/music/Blue%20Water.flac\r\nfile:///music/caf%C3%A9.ogg\r\n\r\n..\\old\\song.mp3\r\n");
    // Has no #EXTM3U header and mixes relative paths with a web address; names under .invalid are
    // reserved and never resolve.
    put("playlist", "plain.txt", "a.mp3\nsub/b.m4a\nhttp://example.invalid/c.mp3\n");

    // Lyrics.
    put("lrc", "song.lrc", "[ti:Crown]\n[offset:+250]\n[00:12.50]First line\n[00:15.00][01:15.00]Chorus\n"
                           "[00:20.123]\n[1:02]Last <00:63.00>word\n");

    // Drag data: the first byte picks the type (odd: song records, even: file addresses).
    {
        const QList<velmora::db::SongRecord> songs{{QStringLiteral("/songs/Crown.cdg"), QStringLiteral("Juno Reed"),
                                                    QStringLiteral("Crown"), QStringLiteral("JR-01"), 201.5}};
        std::unique_ptr<QMimeData> md(velmora::library::song_mime_data(songs));
        put("drag_data", "songs", "\x01" + md->data(velmora::library::SONG_MIME));
        // The length of 1 keeps the zero byte. Without it the seed would begin with the "f" of
        // "file", and the target would take that letter as the type.
        put("drag_data", "files", QByteArray("\x00", 1) + "file:///songs/Crown.cdg\r\n# a comment\r\nfile:///tmp\r\nhttp://x.invalid/a\r\n");
    }
    std::printf("corpus written to %s\n", qPrintable(g_out));
    return 0;
}
