/*
 * Builds a folder tree of real media files, then fills two tables with rows that agree with it in
 * some places and differ in others. Files and rows are tied by path alone: the durations and sizes
 * in the rows are written by hand, not read from the files. The two insert helpers need the
 * `songs` and `bad_files` tables to exist already.
 */
#include "tests/support/health_library.h"

#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/song_files.h"
#include "velmora/base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Statement.h>

namespace velmora::test {

void add_song_row(SQLite::Database& con, const QString& path, const QString& artist, const QString& title,
                  std::optional<double> duration, std::optional<qint64> size) {
    // The root is the literal '' and takes no bind index, so the artist is parameter 2 and the
    // extension parameter 6.
    SQLite::Statement st(
        con, "INSERT INTO songs (path, root, artist, title, duration, size, ext) VALUES (?, '', ?, ?, ?, ?, ?)");
    st.bind(1, path.toStdString());
    st.bind(2, artist.toStdString());
    st.bind(3, title.toStdString());
    // bind with an index alone stores NULL, which keeps an unknown duration apart from 0.0; the
    // size is treated alike.
    if (duration)
        st.bind(4, *duration);
    else
        st.bind(4);
    if (size)
        st.bind(5, static_cast<int64_t>(*size));
    else
        st.bind(5);
    st.bind(6, text::file_ext(path).toLower().toStdString());
    st.exec();
}

void add_bad_file(SQLite::Database& con, const QString& path) {
    SQLite::Statement st(con, "INSERT INTO bad_files (path, mtime, size) VALUES (?, 0, 0)");
    st.bind(1, path.toStdString());
    st.exec();
}

HealthLibrary make_health_library(const QString& dir, SQLite::Database& con) {
    HealthLibrary h;
    h.dir = dir;
    h.lib = dir + QStringLiteral("/lib");
    h.outside = dir + QStringLiteral("/outside");
    // The first root ends in "/" while h.lib does not; the second is never created.
    h.roots = {h.lib + QLatin1Char('/'), dir + QStringLiteral("/nope")};
    // Emptied first because QFile::copy does not overwrite: a file left from an earlier run would
    // stay as it was.
    QDir(dir).removeRecursively();
    for (const QString& d : {h.lib + QStringLiteral("/sub/deeper"), h.outside, dir + QStringLiteral("/lib2")})
        QDir().mkpath(d);

    // The two sources lie beside lib, so they are not among the library's own files.
    const QString tone = make_tone(dir + QStringLiteral("/tone.mp3"), 1.0);
    const QString video = make_video(dir + QStringLiteral("/clip.mp4"), 1.0, 64, 48);
    auto copy = [&](const QString& from, const QString& rel) {
        const QString to = h.lib + QLatin1Char('/') + rel;
        QFile::copy(from, to);
        return to;
    };
    auto put = [&](const QString& rel, const QByteArray& data) {
        return write_file(h.lib + QLatin1Char('/') + rel, data);
    };
    const QByteArray cdg = cdg_bytes(64);

    // Song files on disk.
    for (const char* rel : {"A - Song.mp3", "Edge.mp3", "Lyrics.MP3", "Tiny Bad.mp3", "sub/Song.MP3"})
        copy(tone, QString::fromUtf8(rel));
    for (const char* rel : {"Broken.mp4", "Beyonce - HALO.mp4", "blank1.mp4", "zero1.mp4", "sub/Beyoncé - Halo.mp4",
                            "sub/Beyonce - Halo (2).mp4", "sub/blank2.mp4", "sub/zero2.mp4", "sub/Clip.mp4"})
        copy(video, QString::fromUtf8(rel));
    make_tone(h.lib + QStringLiteral("/Small.ogg"), 0.5);
    make_tone(h.lib + QStringLiteral("/Empty.wav"), 0.2);
    make_tone(h.lib + QStringLiteral("/sub/deeper/x.flac"), 0.2);
    make_tone(h.outside + QStringLiteral("/Far.mp3"), 0.2);
    // CD+G files: paired (any letter case), lone, partnered by a video only, or by audio elsewhere.
    for (const char* rel :
         {"Lyrics.cdg", "Blue Harbour.CDG", "sub/song.cdg", "sub/Clip.cdg", "sub/deeper/Far.cdg", "sub/deeper/x.cdg"})
        put(QString::fromUtf8(rel), cdg);
    write_file(h.outside + QStringLiteral("/Lone.cdg"), cdg);
    // A link to a folder outside: never followed.
    QFile::link(h.outside, h.lib + QStringLiteral("/link"));
    // Zips holding only the lyrics: inside the library, beside it (a sibling folder whose name
    // begins the same), outside it.
    const QList<QPair<QString, QByteArray>> lyrics_only{{QStringLiteral("Bad.cdg"), cdg}};
    write_zip(h.lib + QStringLiteral("/sub/Bad.zip"), lyrics_only);
    write_zip(dir + QStringLiteral("/lib2/Other.zip"), lyrics_only);
    write_zip(h.outside + QStringLiteral("/Out.zip"), lyrics_only);

    const QString L = h.lib + QLatin1Char('/');
    add_song_row(con, L + "A - Song.mp3", "A", "Song", 1.0, 200000);
    // No file is written for this path, nor for Gone Halo.mp4 and Deleted.zip below.
    add_song_row(con, L + "Gone.mp3", "Gone", "X", -1.0, 1000);
    add_song_row(con, L + "Broken.mp4", "B", "Broken", -1.0, 0);
    // One byte below the size in the Edge.mp3 row, so the two fall on either side of a limit at
    // 153600.
    add_song_row(con, L + "Small.ogg", "S", "Small", 0.0, 153599);
    add_song_row(con, L + "Edge.mp3", "E", "Edge", std::nullopt, 153600);
    add_song_row(con, L + "Lyrics.cdg", "L", "Lyrics", 2.0, 1000);
    add_song_row(con, L + "Empty.wav", "", "", std::nullopt, std::nullopt);
    // This row and the next two differ in case, an accent and a "!", and the third size is one
    // byte off: 300000, 300000, 300001.
    add_song_row(con, L + "Beyonce - HALO.mp4", "Beyonce", "HALO", 1.0, 300000);
    add_song_row(con, L + "sub/Beyoncé - Halo.mp4", "Beyoncé", "Halo!", 1.0, 300000);
    add_song_row(con, L + "sub/Beyonce - Halo (2).mp4", "BEYONCE", "halo", 1.0, 300001);
    add_song_row(con, L + "Gone Halo.mp4", "Beyonce", "Halo", 1.0, 300000);
    // An artist of one space, so this row and the next match in title and size but name nobody.
    add_song_row(con, L + "blank1.mp4", " ", "Same", 1.0, 400000);
    add_song_row(con, L + "sub/blank2.mp4", " ", "Same", 1.0, 400000);
    add_song_row(con, L + "zero1.mp4", "Z", "Zero", 1.0, 0);
    add_song_row(con, L + "sub/zero2.mp4", "Z", "Zero", 1.0, 0);
    add_song_row(con, L + "Tiny Bad.mp3", "T", "TB", -1.0, 100);

    add_bad_file(con, L + "sub/Bad.zip");
    // This path begins with h.lib but not with h.lib + "/", so a prefix test without the slash
    // would count it as inside.
    add_bad_file(con, dir + QStringLiteral("/lib2/Other.zip"));
    add_bad_file(con, h.outside + QStringLiteral("/Out.zip"));
    add_bad_file(con, L + "Deleted.zip");
    return h;
}

}  // namespace velmora::test
