// The program's own numbers under the host's language: each reader and writer that keeps a file,
// talks to a player or reads lyrics gives under de_DE (decimal comma), tr_TR (comma and a
// dotless i), ps_AF (a decimal point of two bytes) and fa_IR (Persian digits) exactly what it
// gives under C, with the locale set as the application object sets it.

#include "velmora/base/json.h"
#include "velmora/base/numbers.h"
#include "velmora/base/text.h"
#include "velmora/backup/outside_db.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/db/schema.h"
#include "velmora/mpvplayer/protocol.h"
#include "tests/support/host_locale.h"
#include "tests/support/profile.h"
#include "tests/support/show_db.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;

namespace {

std::string lines_text(const bgm_lyrics::Lines& lines) {
    std::string out;
    for (const auto& [at, words] : lines) out += json::float_repr(at) + " " + words.toStdString() + "|";
    return out;
}

// A show database whose schema holds one of the program's indexes with its words in lower case
// (SQLite writes them upper case; another tool may not).
QString lower_case_index_db() {
    const QString path = test::make_temp_dir(QStringLiteral("outside")) + QStringLiteral("/show.db");
    test::open_show_db(path).reset();
    SQLite::Database con(path.toStdString(), SQLite::OPEN_READWRITE);
    con.exec("PRAGMA writable_schema=ON");
    con.exec("UPDATE sqlite_schema SET sql = 'create index idx_songs_root on songs(root)' WHERE name = 'idx_songs_root'");
    return path;
}

struct Reader {
    const char* name;
    std::function<std::string()> read;
    const char* want;  // under C
};

std::vector<Reader> readers() {
    const QString dir = test::make_temp_dir(QStringLiteral("numbers"));
    const QString track = test::write_file(dir + QStringLiteral("/Band - Song.mp3"), "not really audio");
    test::write_file(dir + QStringLiteral("/Band - Song.lrc"), "[00:01.50]one\n[00:07.25]two\n[00:13.00]three\n");
    const QString outside = lower_case_index_db();
    return {
        {"a .lrc file beside the track",
         [=] { return lines_text(bgm_lyrics::lookup(track, "Song", "Band", 200.0, dir + "/cache", false)); },
         "1.5 one|7.25 two|13.0 three|"},
        {"the lyrics service's answer",
         [] {
             const Json answer = json::loads(std::string(R"({"syncedLyrics": "[00:10.50]a\n[00:14.25]b", "duration": 201.5})"));
             return lines_text(bgm_lyrics::parse_lrc(json::to_qstring(answer["syncedLyrics"])));
         },
         "10.5 a|14.25 b|"},
        {"settings read and written back",
         [] { return json::dumps(json::loads(std::string(R"({"audio_buffer": 1.25, "bgm_buffer": 2.5, "tiny": 1e-05})"))); },
         R"({"audio_buffer": 1.25, "bgm_buffer": 2.5, "tiny": 1e-05})"},
        {"a player's position",
         [] {
             const Json reply = json::loads(QByteArray(R"({"event": "property-change", "name": "time-pos", "data": 1.8})"));
             return json::float_repr(reply["data"].get<double>());
         },
         "1.8"},
        {"a player's command",
         [] { return mpvplayer::encode_line(mpvplayer::request(Json::array({"seek", 4.75, "absolute"}), 7)).toStdString(); },
         "{\"command\": [\"seek\", 4.75, \"absolute\"], \"request_id\": 7}\n"},
        {"rounding as the texts round", [] { return json::float_repr(text::round_to(2.675, 2)) + " " + numbers::fixed(0.125, 2); },
         "2.67 0.12"},
        {"a restored file's schema in lower case",
         [=] {
             backup::OutsideDb db(outside, std::chrono::seconds(10));
             return db.foreign_objects().join(',').toStdString();
         },
         ""},
    };
}

}  // namespace

TEST(ProgramNumbers, ReadTheSameInEveryLocale) {
    const std::vector<Reader> all = readers();
    std::vector<std::string> under_c;
    for (const Reader& r : all) {
        under_c.push_back(r.read());
        EXPECT_EQ(under_c.back(), r.want) << r.name;
    }
    struct Host {
        const char* name;
        const char* point;  // the C library's decimal point there
    };
    for (const Host& h : {Host{"de_DE.UTF-8", ","}, Host{"tr_TR.UTF-8", ","}, Host{"ps_AF.UTF-8", "\u066B"},
                          Host{"fa_IR.UTF-8", "."}}) {
        SCOPED_TRACE(h.name);
        const test::HostLocale host(QString::fromLatin1(h.name));
        if (!host.ok()) GTEST_SKIP() << host.why().toStdString();
        for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].read(), under_c[i]) << all[i].name;
        // In force, and still the process's after the readers.
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), h.name);
        EXPECT_STREQ(std::localeconv()->decimal_point, h.point);
    }
}
}  // namespace VELMORA_UNITY_ID
