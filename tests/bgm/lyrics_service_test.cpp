// The lyrics service client and the lookup, against the loopback HTTPS server with its test
// authority: requests as sent, replies as chosen, failures, and what the cache remembers.

#include "tests/support/https_server.h"
#include "tests/support/profile.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/net/https.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include <malloc.h>
#include <sys/stat.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::bgm_lyrics;
using test::Reply;

namespace {

// This is a JSON string literal with its quotes, and \n is still a backslash and an n. It can be
// pasted into a reply as it stands; the JSON parser makes the line break.
const QByteArray LRC = R"("[00:01.00]one\n[00:02.00]two")";

// The synced argument is raw JSON, so a case can pass null or an empty string literal as easily as
// lyrics.
QByteArray entry(double dur, const QByteArray& synced = LRC, bool instrumental = false) {
    return "{\"duration\": " + QByteArray::number(dur) + ", \"instrumental\": " + (instrumental ? "true" : "false") +
           ", \"syncedLyrics\": " + synced + "}";
}
QByteArray list(std::initializer_list<QByteArray> items) {
    QByteArrayList l(items);
    return "[" + l.join(", ") + "]";
}

// What LRC reads as; keep the two in step.
const Lines FOUND{{1.0, "one"}, {2.0, "two"}};

// Gives every test its own server, so request counts start at zero, and points the client at it
// through the environment.
class LyricsService : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from this function only. A derived SetUp goes on running unless it asks
        // IsSkipped itself.
        if (!test::test_pki().ok) GTEST_SKIP() << "openssl could not make the test certificates";
        server = std::make_unique<test::HttpsServer>();
        ASSERT_TRUE(server->ok());
        // A request beyond the queued replies gets a 404, which the client takes as "not found".
        // Tests therefore queue only the replies that matter, and an extra request shows up in the
        // count.
        server->set_fallback(Reply::with(404, "{}"));
        qputenv("VELMORA_LYRICS_API", (server->url() + QStringLiteral("/api")).toUtf8());
    }
    // The variable belongs to the process, so it is removed to keep later tests from calling a
    // server that is gone.
    void TearDown() override { qunsetenv("VELMORA_LYRICS_API"); }

    // Paths in order of arrival, with their query strings, so one comparison covers which requests
    // were made and in what order.
    QList<QByteArray> paths() const {
        QList<QByteArray> out;
        for (const test::Received& r : server->received()) out << r.path;
        return out;
    }

    std::unique_ptr<test::HttpsServer> server;
};

}  // namespace

// For each name the client tries an exact match, then a search by title and artist, then a
// free-text search, and stops at the first usable answer.
TEST_F(LyricsService, RequestsAsSent) {
    server->push(Reply::with(404, "{}"));
    server->push(Reply::with(200, "[]"));
    // A null body counts as no result and not as an error.
    server->push(Reply::with(200, "null"));
    // The literal is split after \x9F because a hex escape takes every hex digit that follows and
    // would swallow the "e". The bracketed part of the title is dropped before sending.
    const QString title = QString::fromUtf8("Stra\xC3\x9F" "e Song~ (Official Video)");
    EXPECT_EQ(_online(title, QStringLiteral(" AC/DC & Friends+ "), 212.5), Lines{});
    // The length 212.5 is sent as 212 and, further down, 213.5 as 214: halves go to the even
    // neighbour. The searches carry no length; it is used to judge their entries.
    const QList<QByteArray> want{
        "/api/get?track_name=Stra%C3%9Fe+Song~&artist_name=AC%2FDC+%26+Friends%2B&duration=212",
        "/api/search?track_name=Stra%C3%9Fe+Song~&artist_name=AC%2FDC+%26+Friends%2B",
        "/api/search?q=AC%2FDC+%26+Friends%2B+Stra%C3%9Fe+Song~",
    };
    EXPECT_EQ(paths(), want);
    for (const test::Received& r : server->received()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.headers.value("user-agent"), "Velmora Host (https://velmorahost.invalid)");
        EXPECT_EQ(r.headers.value("accept"), "application/json");
        EXPECT_TRUE(r.body.isEmpty());
    }

    // Half seconds round to even; no length, no "duration" and no free-text search.
    EXPECT_EQ(_online(QStringLiteral("T"), QStringLiteral("A"), 213.5), Lines{});
    // Nothing is queued here, so all three requests get the 404, and a search answered that way
    // simply yields nothing. They take indexes 3 to 5, so the next call starts at 6.
    EXPECT_EQ(paths().at(3), "/api/get?track_name=T&artist_name=A&duration=214");
    EXPECT_EQ(_online(QStringLiteral("T"), QStringLiteral("A"), 0.0), Lines{});
    EXPECT_EQ(paths().mid(6), (QList<QByteArray>{"/api/get?track_name=T&artist_name=A", "/api/search?track_name=T&artist_name=A"}));

    // No artist: only the free-text search, and only with a length; no title: nothing at all.
    EXPECT_EQ(_online(QStringLiteral("T (Lyrics)"), QString(), 0.0), Lines{});
    EXPECT_EQ(_online(QStringLiteral("  "), QStringLiteral("A"), 100.0), Lines{});
    EXPECT_EQ(_online(QString(), QStringLiteral("A"), 100.0), Lines{});
    // Three calls since the last count and still 8 requests: a blank title asks nothing, and a
    // title alone needs a length to judge the free-text results by.
    EXPECT_EQ(server->received().size(), 8);
    // Both entries are more than 2 s from 100, so neither is taken.
    server->push(Reply::with(200, list({entry(102.5), entry(103.0)})));
    EXPECT_EQ(_online(QStringLiteral("T (Lyrics)"), QString(), 100.0), Lines{});  // 2 s is the limit without artist
    EXPECT_EQ(paths().at(8), "/api/search?q=T");
    server->push(Reply::with(200, list({entry(102.5), entry(102.0)})));
    // 102.0 is exactly 2 s off and is accepted, so the limit is inclusive. An artist of blanks is
    // treated as no artist.
    EXPECT_EQ(_online(QStringLiteral("T"), QStringLiteral("  "), 100.0), FOUND);
}

// Runs queued replies through one call and checks both the lines and the number of requests, since
// the count shows at which step the call ended.
TEST_F(LyricsService, WhichReplyAnswers) {
    struct Case {
        const char* name;
        QList<Reply> replies;
        double dur;
        Lines want;
        int requests;
    };
    // For a length of 200, the search by names accepts 208.0 but not 208.01, and the free-text
    // search accepts 197.0 but not 196.99. In the tie, 198.5 and 201.5 are both 1.5 s off and the
    // earlier entry wins. Synced text without a readable stamp ends the call, whereas null synced
    // lyrics let it go on.
    const Case cases[] = {
        {"exact match", {Reply::with(200, "{\"syncedLyrics\": " + LRC + "}")}, 200.0, FOUND, 1},
        {"exact match without timed lines ends the call", {Reply::with(200, R"({"syncedLyrics": "[ar:x]\nplain"})")}, 200.0, {}, 1},
        {"exact match without synced lyrics falls through",
         {Reply::with(200, R"({"syncedLyrics": null, "plainLyrics": "x"})"), Reply::with(200, list({entry(200.0)}))}, 200.0, FOUND, 2},
        {"404 falls through to the search", {Reply::with(404, "{}"), Reply::with(200, list({entry(208.0)}))}, 200.0, FOUND, 2},
        {"8.01 s off goes on to the free-text search",
         {Reply::with(404, ""), Reply::with(200, list({entry(208.01)})), Reply::with(200, list({entry(197.0)}))}, 200.0, FOUND, 3},
        {"3.01 s off in the free-text search is no match",
         {Reply::with(404, ""), Reply::with(200, "[]"), Reply::with(200, list({entry(196.99)}))}, 200.0, {}, 3},
        {"instrumental and empty entries are passed over",
         {Reply::with(404, ""),
          Reply::with(200, list({entry(200.0, LRC, true), entry(200.0, "\"\""), entry(200.0, "null"), entry(205.0)}))},
         200.0, FOUND, 2},
        {"an object instead of a list",
         {Reply::with(404, ""), Reply::with(200, "{\"syncedLyrics\": " + LRC + "}"), Reply::with(200, "{}")}, 200.0, {}, 3},
        {"no length: the first usable entry",
         {Reply::with(404, ""), Reply::with(200, list({entry(20.0, LRC, true), entry(999.0), entry(200.0, R"("[00:09.00]x")")}))},
         0.0, FOUND, 2},
        {"equal distances: the earlier entry",
         {Reply::with(404, ""), Reply::with(200, list({entry(198.5), entry(201.5, R"("[00:09.00]x")")}))}, 200.0, FOUND, 2},
        {"a length as text", {Reply::with(404, ""), Reply::with(200, list({R"({"duration": " 203 ", "syncedLyrics": )" + LRC + "}"}))},
         200.0, FOUND, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps every request of this test, so each case is counted from here.
        const int before = int(server->received().size());
        for (const Reply& r : c.replies) server->push(r);
        EXPECT_EQ(_online(QStringLiteral("Song"), QStringLiteral("Band"), c.dur), c.want);
        // Checked before leftover replies are used up below, as those requests would be counted
        // too.
        EXPECT_EQ(int(server->received().size()) - before, c.requests);
        while (server->received().size() - before < c.replies.size()) _get(server->url());  // use up what is left
    }
}

// An error status, a malformed reply or an oversized one must throw instead of looking like "no
// lyrics", because the lookup would otherwise remember it as a miss.
TEST_F(LyricsService, FailuresEndTheCall) {
    server->push(Reply::with(500, "{\"error\": \"down\"}"));
    // Caught by hand because the status inside the exception is checked as well.
    try {
        _online(QStringLiteral("Song"), QStringLiteral("Band"), 200.0);
        ADD_FAILURE() << "no error";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.status(), 500);
    }
    // The searches are not tried after a server error.
    EXPECT_EQ(server->received().size(), 1);

    struct Case {
        const char* name;
        Reply reply;
    };
    // The last body is two quotes around MAX_REPLY_BYTES - 1 letters, which makes it one byte over
    // the limit.
    const Case cases[] = {
        {"not JSON", Reply::with(200, "<html>")},
        {"an entry that is not an object", Reply::with(200, "[1]")},
        {"a length that is no number", Reply::with(200, list({R"({"duration": "long", "syncedLyrics": )" + LRC + "}"}))},
        {"a body over 2 MiB", Reply::with(200, "\"" + QByteArray(MAX_REPLY_BYTES - 1, 'x') + "\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 404 uses up the exact match, so the bad reply reaches the search, which expects a
        // list.
        server->push(Reply::with(404, ""));
        server->push(c.reply);
        EXPECT_THROW(_online(QStringLiteral("Song"), QStringLiteral("Band"), 200.0), ValueError);
    }
    // Exactly 2 MiB is read; bytes that are not UTF-8 become U+FFFD.
    server->push(Reply::with(200, "\"" + QByteArray(MAX_REPLY_BYTES - 2, 'x') + "\""));
    // Here the two quotes and MAX_REPLY_BYTES - 2 letters fill the limit exactly, and the parsed
    // text is two shorter than the body.
    EXPECT_EQ(_get(server->url()).get<std::string>().size(), size_t(MAX_REPLY_BYTES - 2));
    server->push(Reply::with(200, "\"a\xff\""));
    // The stray byte is replaced before the JSON is parsed; otherwise the parser would reject the
    // whole reply.
    EXPECT_EQ(_get(server->url()), json::Json("a\xef\xbf\xbd"));

    // A slow service runs into the time-out.
    server->push(Reply::with(200, "[]", 3000));
    // The time limit is an argument, so the test need not sit out the default one.
    EXPECT_THROW(_get(server->url(), 0.3), net::NetError);
}

// ---- the lookup ------------------------------------------------------------------------------

class LyricsLookup : public LyricsService {
protected:
    // Adds a song and the path of a cache to the server. The cache folder is not made here, so
    // tests can tell whether a lookup created it.
    void SetUp() override {
        LyricsService::SetUp();
        if (IsSkipped()) return;
        dir = test::make_temp_dir(QStringLiteral("lookup"));
        cache = dir + QStringLiteral("/cache");
        song = test::write_file(dir + QStringLiteral("/Band - Song.mp3"), "not really audio");
    }
    // Hidden files count too, so a leftover temporary file would upset the numbers the tests
    // expect.
    QStringList cache_files() const { return QDir(cache).entryList(QDir::Files | QDir::Hidden); }

    QString dir, cache, song;
};

// The order of sources is the ".lrc" beside the song, then the cache, then the service; the first
// with timed lines answers.
TEST_F(LyricsLookup, LrcFileAnswersFirst) {
    // The file begins with a byte-order mark, which must not hide the first stamp, and holds a
    // lone \xE9, which is not valid UTF-8 and becomes U+FFFD.
    test::write_file(dir + QStringLiteral("/Band - Song.lrc"), "\xEF\xBB\xBF[00:01.00]Caf\xE9 one\n[00:02.00]two\n");
    const Lines own{{1.0, QString::fromUtf8("Caf\xEF\xBF\xBD one")}, {2.0, "two"}};
    // The false keeps the lookup away from the service.
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache, false), own);
    // With a valid cache entry in place and the service allowed, the ".lrc" still has to win.
    write_entry(_cache_file(cache, song), {{5.0, "cached"}}, wall_now());
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache), own);
    EXPECT_EQ(cache_files().size(), 1);
    EXPECT_EQ(server->received().size(), 0);

    // An ".lrc" file without timed lines is passed over for the cache.
    test::write_file(dir + QStringLiteral("/Band - Song.lrc"), "[ar:Band]\n[ti:Song]\n");
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache, false), (Lines{{5.0, "cached"}}));
    // Only the last suffix of the file name is replaced. A dot in a folder name is no suffix, and
    // a name that merely starts with a dot keeps it and gets ".lrc" appended.
    EXPECT_EQ(lrc_path(QStringLiteral("/m/a.b.mp3")), QStringLiteral("/m/a.b.lrc"));
    EXPECT_EQ(lrc_path(QStringLiteral("/m.x/Song")), QStringLiteral("/m.x/Song.lrc"));
    EXPECT_EQ(lrc_path(QStringLiteral("/m/.mp3")), QStringLiteral("/m/.mp3.lrc"));
}

// Follows one song through its cache life: a miss is saved, respected, expires, is replaced by
// lines, and those stay.
TEST_F(LyricsLookup, NamesFoldingAlikeAreAskedOnceAndAMissIsKept) {
    // Both names come to ("song", "band"): one exact match and one search, then a miss.
    EXPECT_EQ(lookup(song, QStringLiteral("Song (Official Video)"), QStringLiteral("Band"), 0.0, cache, true,
                     {{QStringLiteral("SONG"), QStringLiteral(" BAND ")}}),
              Lines{});
    // Without a length a name costs two requests. Asking both spellings would have made four.
    EXPECT_EQ(server->received().size(), 2);
    ASSERT_EQ(cache_files().size(), 1);
    // Every request was answered with "not found", so the miss may be remembered.
    EXPECT_EQ(int(read_entry(_cache_file(cache, song), wall_now()).kind), int(EntryKind::Miss));
    // The comparison key drops the bracketed part, trims, and folds case fully, so ß becomes ss;
    // accents stay, so É becomes é and not e.
    EXPECT_EQ(_key(QStringLiteral("Straße (HD)"), QStringLiteral(" ÉTÉ ")), (Name{"strasse", QString::fromUtf8("été")}));

    // Remembered for 14 days, then asked again; lines found are kept for good.
    EXPECT_EQ(lookup(song, "Song", "Band", 0.0, cache), Lines{});
    EXPECT_EQ(server->received().size(), 2);
    // Read after the miss was written, so the miss is at least 14 days old at this time, and that
    // is already stale.
    const double later = wall_now() + 14 * 86400.0;
    server->push(Reply::with(200, "{\"syncedLyrics\": " + LRC + "}"));
    // The last argument replaces the clock, so the test can jump ahead without waiting or
    // rewriting the file.
    EXPECT_EQ(lookup(song, "Song", "Band", 0.0, cache, true, {}, [later] { return later; }), FOUND);
    EXPECT_EQ(server->received().size(), 3);
    // Over thirty years later and offline, the lines still come from the cache.
    EXPECT_EQ(lookup(song, "Song", "Band", 0.0, cache, false, {}, [later] { return later + 1e9; }), FOUND);
}

// Names with a blank title are skipped. When none is left, there was nothing to ask and no
// failure, so a miss is saved.
TEST_F(LyricsLookup, EveryNameSkippedSavesAMiss) {
    EXPECT_EQ(lookup(song, QString(), QStringLiteral("Band"), 200.0, cache, true, {{QStringLiteral(" "), QStringLiteral("B")}}),
              Lines{});
    EXPECT_EQ(server->received().size(), 0);
    EXPECT_EQ(int(read_entry(_cache_file(cache, song), wall_now()).kind), int(EntryKind::Miss));
    // Offline with no entry: nothing asked, nothing written.
    const QString other = test::write_file(dir + QStringLiteral("/Other.mp3"), "x");
    EXPECT_EQ(lookup(other, "Other", "Band", 200.0, cache, false), Lines{});
    // Still the one entry of the first song: a lookup that was not allowed to ask has learned
    // nothing and must not record a miss.
    EXPECT_EQ(cache_files().size(), 1);
}

// The first three replies exhaust the steps for "Song" by "Band"; the fourth answers the exact
// match for the next name.
TEST_F(LyricsLookup, LaterNameFindsTheLines) {
    server->push(Reply::with(404, ""));
    server->push(Reply::with(200, "[]"));
    server->push(Reply::with(200, "[]"));
    server->push(Reply::with(200, "{\"syncedLyrics\": " + LRC + "}"));
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache, true, {{"Song", "Album"}, {"Never", "Asked"}}), FOUND);
    EXPECT_EQ(paths().at(3), "/api/get?track_name=Song&artist_name=Album&duration=200");
    // Four requests, so the third name was not asked once lines were found.
    EXPECT_EQ(server->received().size(), 4);
    // The entry belongs to the song file, whichever name led to the lines.
    EXPECT_EQ(read_entry(_cache_file(cache, song), wall_now()).lines, FOUND);
}

// Lyrics that exist but cannot be read differ from "not found". Saving a miss here would hide the
// song from the service for 14 days.
TEST_F(LyricsLookup, AnswerThatCannotBeReadIsNoMiss) {
    // Synced lyrics without a line that reads as timed: asked again the next time, then kept.
    server->push(Reply::with(200, R"({"syncedLyrics": "[00:xx]one\n[ar:Band]"})"));
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache), Lines{});
    EXPECT_TRUE(cache_files().isEmpty());
    server->push(Reply::with(200, "{\"syncedLyrics\": " + LRC + "}"));
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache), FOUND);
    EXPECT_EQ(server->received().size(), 2);
    EXPECT_EQ(read_entry(_cache_file(cache, song), wall_now()).lines, FOUND);
}

TEST_F(LyricsLookup, ServiceDownWritesNothingAndLogsTheFileName) {
    // Listening and closing again yields a port that nobody answers on, so the connection fails at
    // once instead of timing out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // The address is taken from the environment at each call, so changing it in the middle of a
    // test works; the test switches back further down.
    qputenv("VELMORA_LYRICS_API", QStringLiteral("https://127.0.0.1:%1").arg(port).toUtf8());
    std::mutex m;
    QStringList lines;
    const int sink = log::add_sink([&](const log::Record& r) {
        std::lock_guard<std::mutex> lock(m);
        if (r.logger == "velmora.bgm_lyrics") lines << r.text;
    });
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache), Lines{});
    // The failure was not saved as a miss, so the second lookup tries again and logs a second
    // line.
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, cache), Lines{});  // tried again
    log::remove_sink(sink);
    ASSERT_EQ(lines.size(), 2);
    // The message names the file without its folder.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("bgm lyrics lookup skipped for Band - Song.mp3: "))) << lines[0].toStdString();
    // The fixed part with the file name is 47 characters long, so this asks that a reason follows
    // it.
    EXPECT_GT(lines[0].size(), 48);
    EXPECT_TRUE(cache_files().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(cache));

    // A cache folder that can't be made: the lines still come back, and nothing is remembered.
    qputenv("VELMORA_LYRICS_API", (server->url() + QStringLiteral("/api")).toUtf8());
    // A plain file where a parent folder is needed, so the cache folder cannot be made.
    const QString blocked = test::write_file(dir + QStringLiteral("/blocked"), "file");
    server->push(Reply::with(200, "{\"syncedLyrics\": " + LRC + "}"));
    server->push(Reply::with(200, "{\"syncedLyrics\": " + LRC + "}"));
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, blocked + QStringLiteral("/c")), FOUND);
    EXPECT_EQ(lookup(song, "Song", "Band", 200.0, blocked + QStringLiteral("/c")), FOUND);
    // Nothing could be stored, so each lookup had to ask; both were answered by the exact match.
    EXPECT_EQ(server->received().size(), 2);
}
}  // namespace VELMORA_UNITY_ID

namespace VELMORA_UNITY_ID {

namespace {

// LRC text of `lines` lines, each with `stamps` stamps and `text_chars` characters of words.
QByteArray stamped_lrc(int lines, int stamps, int text_chars) {
    // The counter k runs on across lines and gives each stamp the next hundredth of a second: k =
    // 6123 becomes [01:01.23]. Stamps stay distinct up to 100 minutes, far beyond what the cases
    // use.
    QByteArray out;
    int k = 0;
    for (int l = 0; l < lines; ++l) {
        for (int s = 0; s < stamps; ++s, ++k)
            out += QStringLiteral("[%1:%2.%3]")
                       .arg(k / 6000 % 100, 2, 10, QLatin1Char('0'))
                       .arg(k / 100 % 60, 2, 10, QLatin1Char('0'))
                       .arg(k % 100, 2, 10, QLatin1Char('0'))
                       .toLatin1();
        // The line number in the words makes each line's text different. The closing x ends the
        // text in a letter and makes it text_chars + 1 long.
        QByteArray words;
        while (words.size() < text_chars) words += "la" + QByteArray::number(l) + " ";
        out += words.left(text_chars) + "x\n";
    }
    return out;
}

// What the lines hold in memory: each text buffer once, however many lines point at it.
qsizetype held_chars(const Lines& lines) {
    // QStrings that share their data return the same pointer, so using it as the key counts a
    // shared buffer once.
    QHash<const QChar*, qsizetype> buffers;
    for (const Line& l : lines) buffers.insert(l.second.constData(), l.second.size());
    qsizetype n = 0;
    for (const qsizetype s : buffers) n += s;
    return n;
}

// Counts every line's text in full, as if none were shared; this is the size the text cap is held
// against.
qsizetype expanded_chars(const Lines& lines) {
    qsizetype n = 0;
    for (const Line& l : lines) n += l.second.size();
    return n;
}

}  // namespace

// Lyrics with thousands of stamps on a line, from the service (within its reply cap) and from an
// ".lrc" beside the song: the lines keep each text once, stop at the caps, the cache file stays
// within what capped lines make, and a cache file past that is not read.
TEST_F(LyricsLookup, ManyStampsPerLineStayWithinTheCaps) {
    struct Case {
        const char* name;
        QByteArray lrc;
        bool by_lines;  // which cap stops it: the count of lines, or their text
    };
    // The first input is 240,006 bytes but would expand to 15,000 lines of 30,001 characters, 450
    // million in all. The second would give 36,000 short lines. So one runs into the text cap and
    // the other into the line cap.
    const Case cases[] = {
        {"a long line with 5,000 stamps", stamped_lrc(3, 5000, 30000), false},
        {"short lines with 9,000 stamps each", stamped_lrc(4, 9000, 40), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure the caps on lines are what is tested, not the limit on a reply.
        ASSERT_LT(c.lrc.size(), MAX_REPLY_BYTES);
        std::mutex m;
        QStringList logged;
        const int sink = log::add_sink([&](const log::Record& r) {
            std::lock_guard<std::mutex> lock(m);
            if (r.logger == "velmora.bgm_lyrics") logged << r.text;
        });
        // A new song per case, so an entry cached by the case before cannot answer.
        const QString own = test::write_file(dir + "/" + c.name + ".mp3", "x");
        // The text has real line breaks, so it is encoded as a JSON string first.
        server->push(Reply::with(200, "{\"syncedLyrics\": " + QByteArray::fromStdString(json::dumps(c.lrc.toStdString())) + "}"));
        const Lines online = lookup(own, "Song", "Band", 0.0, cache);
        test::write_file(lrc_path(song), c.lrc);
        // Read offline from the file beside the other song, so both ways in are held to the same
        // caps.
        const Lines beside = lookup(song, "Song", "Band", 0.0, cache, false);
        QFile::remove(lrc_path(song));
        log::remove_sink(sink);

        for (const Lines& got : {online, beside}) {
            ASSERT_FALSE(got.empty());
            EXPECT_LE(qsizetype(got.size()), MAX_LINES);
            EXPECT_LE(expanded_chars(got), MAX_TEXT);
            // When the text cap stops the reading, adding one more text of 30,001 characters would
            // have passed it, so the result is less than one text short of the cap.
            if (c.by_lines)
                EXPECT_EQ(qsizetype(got.size()), MAX_LINES);
            else
                EXPECT_GT(expanded_chars(got) + 30001, MAX_TEXT);
            // The text is plain ASCII, one byte per character, so the input's size is a fair upper
            // bound for texts held once.
            EXPECT_LE(held_chars(got), c.lrc.size());  // each text once, not once per stamp
            // The stamps are a hundredth of a second apart, so they must merge into one span.
            EXPECT_EQ(vocal_spans(got).size(), 1u);
        }
        EXPECT_TRUE(logged.contains(QStringLiteral("lyrics cut at %1 timed lines").arg(online.size())));

        // The cache keeps what the lookup gave; read back, the texts are shared again.
        const QString file = _cache_file(cache, own);
        EXPECT_LE(QFileInfo(file).size(), MAX_ENTRY_BYTES);
        const CacheEntry back = read_entry(file, wall_now());
        EXPECT_EQ(back.lines, online);
        // JSON repeats the text for every line, so this holds only if reading joins equal texts
        // again.
        EXPECT_LE(held_chars(back.lines), c.lrc.size());
    }

    // A cache file larger than capped lines make (from before the caps) is no entry.
    const QString file = _cache_file(cache, song);
    {
        // Complete, valid JSON with lines, and found lines do not expire, so the size alone can be
        // the reason to refuse it. The closing pair is there to avoid a trailing comma.
        std::string big = R"({"at": 1.0, "lines": [)";
        const std::string text(600, 'w');
        while (qint64(big.size()) <= MAX_ENTRY_BYTES) big += "[1.0, \"" + text + "\"], ";
        big += "[2.0, \"end\"]]}";
        test::write_file(file, QByteArray::fromStdString(big));
    }
    EXPECT_EQ(int(read_entry(file, wall_now()).kind), int(EntryKind::None));
    // Within the size, more lines or more text than the caps: no entry either.
    json::Json many = json::Json::array();
    // The <= makes one line more than the cap.
    for (qsizetype i = 0; i <= MAX_LINES; ++i) many.push_back(json::Json::array({1.0, "a"}));
    test::write_file(file, QByteArray::fromStdString(json::dumps(json::Json{{"at", 1.0}, {"lines", many}})));
    EXPECT_EQ(int(read_entry(file, wall_now()).kind), int(EntryKind::None));
    json::Json wordy = json::Json::array();
    // Three texts of half the cap each add up to one and a half times the cap, with only three
    // lines.
    for (int i = 0; i < 3; ++i) wordy.push_back(json::Json::array({1.0, std::string(MAX_TEXT / 2, 'w')}));
    test::write_file(file, QByteArray::fromStdString(json::dumps(json::Json{{"at", 1.0}, {"lines", wordy}})));
    EXPECT_EQ(int(read_entry(file, wall_now()).kind), int(EntryKind::None));
}

namespace {

// One field of /proc/self/status, in kB: "VmRSS" (held now) or "VmHWM" (the most held since the
// last reset_peak).
qint64 status_kb(const char* field) {
    // Returns -1 when the file or the field is not there. A line such as "VmRSS:   1234 kB" is cut
    // after the colon, trimmed and split, which leaves 1234.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':')) return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// Linux sets the peak back to the memory held now when "5" is written here. A false result means
// the figure cannot be reset, and the caller skips the test.
bool reset_peak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

}  // namespace

// An ".lrc" beside the song far larger than lyrics are: only what the caps can use is read, so
// memory grows no more than for an ordinary one, and its first lines are shown. One that is a
// pipe is not opened.
TEST_F(LyricsLookup, ABigLrcFileIsReadOnlyAsFarAsTheCapsGo) {
    if (!reset_peak() || status_kb("VmHWM") < 0) GTEST_SKIP() << "no peak memory figure here";
    // Forty lines one second apart, ending in CR LF. The expected texts carry no CR, so the reader
    // has to strip it.
    QByteArray head;
    Lines first;
    for (int i = 0; i < 40; ++i) {
        head += QStringLiteral("[00:%1.00]Line number %2 of the song\r\n").arg(i, 2, 10, QLatin1Char('0')).arg(i).toUtf8();
        first.emplace_back(double(i), QStringLiteral("Line number %1 of the song").arg(i));
    }
    const QString lrc = lrc_path(song);
    // Each case writes its own file at the same path just before it is measured; the lambdas use
    // the path and the lines above by reference, so they must run inside this test.
    struct Case {
        const char* name;
        std::function<void()> make;
        qsizetype lines;     // how many timed lines come back
        QString logged;      // a line the reading logs, or empty
    };
    // The ordinary file has to stay first, because its growth is the measure for the others. In
    // the last case the text at 00:59 is cut by the size bound and dropped whole, and the line
    // after it is not reached, so 40 lines remain.
    const Case cases[] = {
        {"ordinary", [&] { test::write_file(lrc, head); }, 40, {}},
        {"256 MB, a hole after the lyrics",
         [&] {
             test::write_file(lrc, head);
             QFile f(lrc);
             // Enlarging the file leaves a hole that reads as zero bytes and takes hardly any disk
             // space. The zeros add no timed lines.
             ASSERT_TRUE(f.resize(qint64(256) << 20));
         },
         40, QStringLiteral("lyrics file too large: read its first %1 bytes of Band - Song.lrc").arg(MAX_LRC_BYTES)},
        {"50 MB of real lyrics",
         [&] {
             QFile f(lrc);
             // A failed ASSERT here leaves only the lambda, not the test.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             ASSERT_EQ(f.write(head), head.size());
             QByteArray block;
             // Times start at one minute, after the forty lines of the head, so those stay first:
             // i = 125 gives [03:05.00]. The minute runs from 1 to 99 and then starts over.
             for (int i = 0; block.size() < (1 << 20); ++i)
                 block += QStringLiteral("[%1:%2.00]And the chorus comes round again, verse %3\r\n")
                              .arg(1 + i / 60 % 99, 2, 10, QLatin1Char('0'))
                              .arg(i % 60, 2, 10, QLatin1Char('0'))
                              .arg(i)
                              .toUtf8();
             // The block is written again and again until 50 MiB are reached, so the test itself
             // never holds the whole file.
             for (qint64 at = head.size(); at < qint64(50) << 20; at += block.size()) ASSERT_EQ(f.write(block), block.size());
         },
         MAX_LINES, QStringLiteral("lyrics cut at %1 timed lines").arg(MAX_LINES)},
        {"text past the bound on one line",
         [&] { test::write_file(lrc, head + "[00:59.00]" + QByteArray(MAX_LRC_BYTES, 'w') + "\n[01:00.00]late\n"); }, 40,
         QStringLiteral("lyrics file too large: read its first %1 bytes of Band - Song.lrc").arg(MAX_LRC_BYTES)},
    };
    qint64 ordinary = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::mutex m;
        QStringList logged;
        const int sink = log::add_sink([&](const log::Record& r) {
            std::lock_guard<std::mutex> lock(m);
            if (r.logger == "velmora.bgm_lyrics") logged << r.text;
        });
        ::malloc_trim(0);  // what the fixture freed is not counted as already held
        // Comes after the file was made, so the buffers used for writing it do not count towards
        // the peak.
        ASSERT_TRUE(reset_peak());
        const qint64 before = status_kb("VmRSS");
        const Lines got = lookup(song, "Song", "Band", 0.0, cache, false);
        // Peak during the lookup less what was held before it. The peak is needed because memory
        // freed before the return would not show in the current figure.
        const qint64 grew = status_kb("VmHWM") - before;
        log::remove_sink(sink);
        QFile::remove(lrc);

        // Has to stop the test when it fails: the comparison below reads as many elements from the
        // result as the head has lines, without checking its end.
        ASSERT_EQ(qsizetype(got.size()), c.lines);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), got.begin(),
                               [](const Line& a, const Line& b) { return a.second == b.second; }));
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(logged.contains(c.logged)) << logged.join('|').toStdString();
        }
        // The first case sets the measure, and its own check then passes trivially.
        if (ordinary < 0) ordinary = grew;
        // Within a few MB of the ordinary file (reading all of these took hundreds of MB).
        EXPECT_LT(grew, ordinary + 8 * 1024) << grew << " kB";
    }

    // Opening a pipe for reading blocks until someone writes to it, so a lookup that opened this
    // one would hang the test. The regular file was removed above, as mkfifo fails on an existing
    // path.
    ASSERT_EQ(::mkfifo(QFile::encodeName(lrc).constData(), 0600), 0);
    EXPECT_TRUE(lookup(song, "Song", "Band", 0.0, cache, false).empty());
    QFile::remove(lrc);
}

}  // namespace VELMORA_UNITY_ID
