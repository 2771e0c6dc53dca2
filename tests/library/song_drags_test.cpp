// The song drag data: what the library writes, what the lists read back from any program's
// drag, and local file drags.

#include "tests/support/profile.h"
#include "velmora/library/song_drags.h"
#include "velmora/library/song_rows.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::library;
using SongList = QList<db::SongRecord>;

namespace {

// Puts raw bytes under the song format as another program might, going round song_mime_data().
// Callers pass get() of a temporary that dies at the end of the statement, so the records read
// from it must stand on their own.
std::unique_ptr<QMimeData> songs_payload(const QByteArray& bytes) {
    auto md = std::make_unique<QMimeData>();
    md->setData(SONG_MIME, bytes);
    return md;
}

// discid is left unset, which is why the expected JSON shows it as an empty text.
SongRow row(const QString& path, const QString& artist, const QString& title, std::optional<double> d) {
    SongRow r;
    r.path = path;
    r.artist = artist;
    r.title = title;
    r.duration = d;
    return r;
}

}  // namespace

TEST(SongDrag, RecordsAndBytes) {
    // A null artist, an accented artist, a character beyond the basic plane, lengths to drop.
    const SongList songs = {
        song_record(row(QStringLiteral("/k/a.zip"), QString(), QStringLiteral("Solo"), 215.4)),
        song_record(row(QStringLiteral("/k/b.cdg"), QStringLiteral("Beyoncé"), QStringLiteral("Halo 🎤"), 0.0)),
        song_record(row(QStringLiteral("/k/c.mp4"), QString(), QString(), -3.0)),
        song_record(row(QStringLiteral("/k/d.mp4"), QStringLiteral("A \"B\""), QStringLiteral("x\\y"), std::nullopt)),
    };
    // The caller owns the returned object. The round trip below compares with the same songs, so
    // lengths of 0.0 and -3.0 must already be gone from the records that song_record() made.
    std::unique_ptr<QMimeData> md(song_mime_data(songs));
    EXPECT_EQ(md->formats(), (QStringList{SONG_MIME, QStringLiteral("text/plain")}));
    EXPECT_FALSE(md->hasUrls());
    EXPECT_EQ(md->data(SONG_MIME),
              QByteArray(R"([{"path": "/k/a.zip", "artist": "", "title": "Solo", "discid": "", "duration": 215.4}, )"
                         R"({"path": "/k/b.cdg", "artist": "Beyonc\u00e9", "title": "Halo \ud83c\udfa4", "discid": "", "duration": null}, )"
                         R"({"path": "/k/c.mp4", "artist": "", "title": "", "discid": "", "duration": null}, )"
                         R"({"path": "/k/d.mp4", "artist": "A \"B\"", "title": "x\\y", "discid": "", "duration": null}])"));
    // One line per song, with the dash kept even when a side is empty, so a song with neither
    // artist nor title gives " - ".
    EXPECT_EQ(md->text(), QStringLiteral(" - Solo\nBeyoncé - Halo 🎤\n - \nA \"B\" - x\\y"));
    // What the lists read back is what was written.
    EXPECT_EQ(songs_from_mime(md.get()), songs);

    std::unique_ptr<QMimeData> none(song_mime_data({}));
    // No songs still gives a valid empty list under the song format.
    EXPECT_EQ(none->data(SONG_MIME), QByteArray("[]"));
    EXPECT_EQ(none->text(), QString());
}

TEST(SongDrag, ForeignPayloadsGiveNothingUnsafe) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int songs;
    };
    // Bytes that cannot be read as a JSON list give no songs at all. Inside a readable list the
    // entries are judged one by one, and a usable path decides: in the last case the bare 1 is
    // dropped, while the record with the number 5 as artist stays.
    const Case cases[] = {
        {"not UTF-8", QByteArray("[{\"path\": \"/k/\xff.zip\"}]"), 0},
        {"not JSON", QByteArray("/k/a.zip"), 0},
        {"truncated", QByteArray("[{\"path\": \"/k/a.zip\""), 0},
        {"empty", QByteArray(), 0},
        {"one object, no list", QByteArray(R"({"path": "/k/a.zip"})"), 0},
        {"list of texts", QByteArray(R"(["/k/a.zip", 3, null])"), 0},
        {"no path / empty path / number path", QByteArray(R"([{"title": "x"}, {"path": ""}, {"path": 7}])"), 0},
        {"lone surrogate", QByteArray(R"([{"path": "/k/\ud800.zip"}])"), 0},
        {"two good among bad", QByteArray(R"([{"path": "/k/a.zip"}, 1, {"path": "/k/b.zip", "artist": 5}])"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(songs_from_mime(songs_payload(c.bytes).get()).size(), c.songs);
    }
    // Plain text only, and no drag at all.
    QMimeData text;
    // The same text under the song format would give one song, so it is the format that counts and
    // not what the text looks like.
    text.setText(QStringLiteral("[{\"path\": \"/k/a.zip\"}]"));
    EXPECT_TRUE(songs_from_mime(&text).isEmpty());
    EXPECT_TRUE(songs_from_mime(nullptr).isEmpty());

    // Wrong types inside a kept record become the record's own: texts ("" for anything else)
    // and a positive length or none; other keys are dropped.
    const SongList got = songs_from_mime(
        songs_payload(R"([{"extra": 1, "duration": "300", "title": ["x"], "path": "/k/a.zip", "discid": null, "artist": 5}, )"
                      R"({"path": "/k/b.zip", "duration": true}, {"path": "/k/c.zip", "duration": 181.5}])")
            .get());
    ASSERT_EQ(got.size(), 3);
    // The text "300" is not converted into a length; it is dropped like any other wrong type.
    EXPECT_EQ(got[0], (db::SongRecord{QStringLiteral("/k/a.zip"), QStringLiteral(""), QStringLiteral(""),
                                      QStringLiteral(""), std::nullopt}));
    // QString's comparison treats null and empty texts as equal, so the check above cannot tell
    // them apart.
    EXPECT_FALSE(got[0].artist.isNull());
    // A JSON true must not pass as a length of 1 second.
    EXPECT_EQ(got[1].duration, std::nullopt);
    EXPECT_EQ(got[2].duration, 181.5);
}

TEST(SongDrag, LocalFiles) {
    const QString dir = test::make_temp_dir(QStringLiteral("drag-files"));
    test::write_file(dir + QStringLiteral("/a.mp3"), "x");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir + QStringLiteral("/a.mp3")), QUrl::fromLocalFile(dir),
                   QUrl(QStringLiteral("https://example.com/b.mp3")), QUrl::fromLocalFile(dir + QStringLiteral("/gone.cdg")),
                   QUrl::fromLocalFile(dir + QStringLiteral("/notes.txt"))});
    // The folder and the web address drop out and the order of the rest is kept. Only a.mp3
    // exists, so neither a missing file nor an ending that is no song's is filtered here.
    EXPECT_EQ(_local_files(&files), (QStringList{dir + QStringLiteral("/a.mp3"), dir + QStringLiteral("/gone.cdg"),
                                                 dir + QStringLiteral("/notes.txt")}));
    // A drag that carries library songs never gives files, whatever addresses it also holds.
    files.setData(SONG_MIME, "[]");
    // The presence of the song format is enough, even with an empty list in it.
    EXPECT_TRUE(_local_files(&files).isEmpty());
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.mp3"));
    // A path given as plain text is not taken for a file; the drag must hold file URLs.
    EXPECT_TRUE(_local_files(&text).isEmpty());
    EXPECT_TRUE(_local_files(nullptr).isEmpty());
}
}  // namespace VELMORA_UNITY_ID
