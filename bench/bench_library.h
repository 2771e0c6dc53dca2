#pragma once
// The realistic generated library the search benchmarks share: about a dozen songs per artist
// (people and bands), titles of one to five common words, most files on numbered discs of a
// dozen makers, the rest singles. The same seed gives the same library in every benchmark.

#include "bench/scratch.h"
#include "tests/support/songs.h"
#include "velmora/db/connection.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <random>

namespace velmora::bench {

// The databases and the log go to a throw-away profile, never the real home.
inline QTemporaryDir& scratch() {
    static ScratchDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX"));
    return dir;
}
inline const bool profile_set = [] {
    qputenv("XDG_CONFIG_HOME", scratch().path().toUtf8());
    return true;
}();

inline const char* const TITLE_WORDS[] = {
    "love", "heart", "night", "baby", "girl", "time", "tonight", "dance", "fire", "rain", "river", "road", "home",
    "blue", "black", "white", "red", "gold", "golden", "summer", "winter", "morning", "midnight", "sunday", "city",
    "lights", "dream", "dreams", "forever", "never", "again", "back", "away", "down", "up", "world", "crazy", "wild",
    "sweet", "little", "big", "old", "new", "young", "lonely", "broken", "angel", "angels", "devil", "heaven", "hell",
    "sky", "stars", "moon", "sun", "ocean", "sea", "highway", "train", "whiskey", "wine", "party", "rock", "roll",
    "country", "song", "songs", "music", "radio", "dancing", "walking", "running", "falling", "crying", "kiss",
    "touch", "hold", "call", "tell", "know", "want", "need", "feel", "stay", "go", "come", "give", "take", "make",
    "my", "your", "me", "you", "the", "a", "of", "in", "on", "to", "and", "with", "all", "one", "two", "last",
    "first", "every", "more", "only", "like", "just", "still", "another", "without", "mind", "soul", "eyes", "hands",
    "friend", "friends", "man", "woman", "boy", "mama", "daddy", "queen", "king", "thunder", "storm", "tears",
    "smile", "shadow", "shine", "burning", "alive", "free", "tomorrow", "yesterday", "goodbye", "hello", "paradise",
    "california", "texas", "memphis", "georgia", "rose", "roses", "diamond", "diamonds", "chains", "bridge",
};
inline const char* const FIRST_NAMES[] = {
    "avery", "juno", "marcus", "elena", "tyler", "jessie", "sam", "nora", "leo", "maya", "owen", "ruby", "caleb",
    "ivy", "dean", "lola", "felix", "hazel", "ray", "june", "miles", "stella", "cody", "faith", "wade", "grace",
    "jack", "lily", "billy", "rosa", "tom", "kate", "luke", "emma", "joe", "anna", "carl", "dora", "eli", "fay",
};
inline const char* const LAST_NAMES[] = {
    "lane", "brooks", "carter", "hayes", "morgan", "reed", "parker", "bell", "fox", "gray", "stone", "wells", "hart",
    "cole", "price", "wood", "knight", "rivers", "banks", "frost", "shaw", "blake", "quinn", "nash", "vance", "drake",
    "hale", "moss", "pike", "rowe", "sloan", "tate", "ware", "york", "dunn", "ford", "grant", "hill", "kerr", "lowe",
};
inline const char* const BAND_WORDS[] = {
    "copper", "lanterns", "night", "owls", "velvet", "riders", "electric", "wolves", "silver", "hearts", "broken",
    "arrows", "midnight", "drive", "neon", "tigers", "paper", "kites", "iron", "saints", "crimson", "tide", "lucky",
    "strangers", "wild", "horses", "glass", "animals", "desert", "kings", "static", "bloom", "hollow", "pines",
};
inline const char* const BRANDS[] = {"ZK", "XY", "QZ", "MRH", "PHM", "SKG", "KV", "TRX", "BLD", "CDX", "NTK", "SF"};
inline const char* const CATEGORIES[] = {"", "", "", "Rock", "Pop", "Country", "R&B", "Oldies", "Duets"};

template <size_t N>
const char* pick(const char* const (&list)[N], std::mt19937& rng) {
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

inline QString capitalized(const char* w) {
    QString s = QString::fromLatin1(w);
    s[0] = s[0].toUpper();
    return s;
}

inline QString words(std::mt19937& rng, int least, int most) {
    QStringList out;
    for (int i = std::uniform_int_distribution<int>(least, most)(rng); i > 0; --i) out << capitalized(pick(TITLE_WORDS, rng));
    return out.join(' ');
}

inline QList<test::Song> library_of(int songs) {
    std::mt19937 rng(20261216);
    // Artists with about a dozen songs each: people, and bands.
    QStringList artists;
    for (int i = 0; i < songs / 12; ++i) {
        if (rng() % 10 < 7) {
            artists << capitalized(pick(FIRST_NAMES, rng)) + ' ' + capitalized(pick(LAST_NAMES, rng));
        } else {
            QString band = capitalized(pick(BAND_WORDS, rng)) + ' ' + capitalized(pick(BAND_WORDS, rng));
            artists << (rng() % 3 == 0 ? QStringLiteral("The ") + band : band);
        }
    }
    QList<test::Song> out;
    out.reserve(songs);
    for (int i = 0; i < songs; ++i) {
        test::Song s;
        s.artist = artists[std::uniform_int_distribution<qsizetype>(0, artists.size() - 1)(rng)];
        s.title = words(rng, 1, 5);
        if (rng() % 10 == 0) s.title += QStringLiteral(" (Karaoke Version)");
        s.category = QString::fromLatin1(pick(CATEGORIES, rng));
        const QString brand = QString::fromLatin1(pick(BRANDS, rng));
        if (rng() % 10 < 7) {
            s.discid = QStringLiteral("%1%2-%3").arg(brand).arg(1000 + i % 9000).arg(1 + i % 15, 2, 10, QLatin1Char('0'));
            s.path = QStringLiteral("D:/Karaoke/%1/%2 - %3 - %4 [%5].zip").arg(brand, s.discid, s.artist, s.title).arg(i);
        } else {
            s.path = QStringLiteral("D:/Karaoke/Singles/%1 - %2 [%3].mp3").arg(s.artist, s.title).arg(i);
        }
        s.duration = 120.0 + double(rng() % 240);
        out << s;
    }
    return out;
}

// The show database file of a generated library of `songs` songs, made on first use.
// VELMORA_BENCH_KEEP names a folder where the libraries are kept between runs.
inline QString library_file(int songs) {
    const QString keep = qEnvironmentVariable("VELMORA_BENCH_KEEP");
    const QString file = (keep.isEmpty() ? scratch().path() : keep) + QStringLiteral("/show-%1.db").arg(songs);
    if (!QFile::exists(file)) {
        auto con = test::make_song_db(file);
        test::insert_songs(*con, library_of(songs));
        // A library at rest: the scanner's writes have reached the database file.
        con->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    db::init_db(file);  // a kept library made before gets what the schema added since
    return file;
}

}  // namespace velmora::bench
