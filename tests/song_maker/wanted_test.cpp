// Made songs and the wanted list: who asked for a song, and marking it made.

#include "tests/song_maker/maker_host.h"
#include "tests/support/profile.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/db/sql.h"
#include "velmora/songbook/wanted.h"

#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using namespace velmora::song_maker;

// The list runs from the oldest asker to the newest, and the set of tonight's singers holds folded
// names. With Ann and Bob here, Bob wins as the later one; with nobody here, Cid wins as the last
// on the list. "Straße" matches "strasse" but is returned as it was written.
TEST(PickAsker, MostRecentAskerHereTonightElseMostRecentOfAll) {
    const QStringList abc = {"Ann", "Bob", "Cid"};
    const struct {
        QStringList askers;
        QSet<QString> tonight;
        QString want;
    } cases[] = {
        {abc, {"ann", "bob"}, "Bob"},
        {abc, {}, "Cid"},
        {abc, {"ann", "dee"}, "Ann"},
        {{"ann", "Bob"}, {"ann"}, "ann"},  // as written on the list
        {{"Straße"}, {"strasse"}, "Straße"},
        {{}, {"ann"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_asker(c.askers, c.tonight), c.want) << c.askers.join(",").toStdString();
}

namespace {

class Wanted : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        // The log may already hold text from earlier tests, so logged() counts only what was added
        // after this length.
        _start = int(test::read_log().size());
        maker = std::make_unique<SongMaker>(host);
    }
    void TearDown() override { log::shutdown_logging(); }
    int logged(const QString& text) { return test::read_log().mid(_start).count(text); }
    void ask(const QString& artist, const QString& title, const QString& singer) {
        songbook::add_wanted(host.sdb->con(), artist, title, singer);
    }
    qint64 done(const QString& norm) {
        SQLite::Statement st(host.sdb->con(), "SELECT done FROM wanted WHERE norm = ?");
        st.bind(1, norm.toStdString());
        // -1 means there is no such row, which tells a song that isn't on the list from one that
        // is there but not marked.
        return st.executeStep() ? st.getColumn(0).getInt64() : -1;
    }
    Job job(const QString& artist, const QString& title) { return Job(artist, title, {}, {}, false, {}, {}); }

    // Declared before maker, which is built from it, so it is also destroyed after it.
    test::MakerHost host;
    std::unique_ptr<SongMaker> maker;
    int _start = 0;
};

}  // namespace

TEST_F(Wanted, FindsWhoAskedWhateverTheSpellingAndLooksPastDone) {
    // One song asked for three times, with Cid last. Ann and Bob are in the show, so the answer is
    // the later of those two, spelled "bob" as on the list.
    for (const char* n : {"Ann", "bob", "Cid"}) ask(QStringLiteral("Beyoncé"), QStringLiteral("Don't Stop"), QString::fromLatin1(n));
    host.show->add_singer(QStringLiteral("Ann"));
    host.show->add_singer(QStringLiteral("Bob"));
    const Job j = job(QStringLiteral("BEYONCE"), QStringLiteral("Dont Stop!"));
    maker->mark_wanted_done(j);
    maker->mark_wanted_done(j);  // twice is no harm
    // The key drops accents, case, the apostrophe and the exclamation mark, which is how "BEYONCE"
    // and "Dont Stop!" reach the same row.
    EXPECT_EQ(done(QStringLiteral("beyonce dont stop")), 1);
    // Asked after the song was marked made, so a finished entry must still give its asker.
    EXPECT_EQ(maker->requested_by(j), QStringLiteral("bob"));
    EXPECT_EQ(maker->requested_by(QStringLiteral("beyoncé"), QStringLiteral("don't  stop")), QStringLiteral("bob"));
    host.names_fail = true;  // tonight's names can't be read: the last asker, nothing logged
    EXPECT_EQ(maker->requested_by(j), QStringLiteral("Cid"));
    // A song nobody asked for: nobody, and marking it made adds nothing.
    const Job other = job(QStringLiteral("X"), QStringLiteral("Y"));
    EXPECT_EQ(maker->requested_by(other), QString());
    maker->mark_wanted_done(other);
    EXPECT_EQ(done(QStringLiteral("x y")), -1);
    EXPECT_EQ(logged(QStringLiteral("couldn't")), 0);
}

TEST_F(Wanted, ADatabaseFailureIsLoggedOnceAndNobodyIsNamed) {
    // The table start-up made, replaced by something no look-up can read.
    db::exec(host.sdb->con(), "DROP TABLE IF EXISTS wanted");
    // The view keeps the name but has only a column x, so both the look-up and the update fail in
    // the database. Neither failure may reach the caller: one gives an empty name, the other just
    // returns, and each leaves one line in the log.
    db::exec(host.sdb->con(), "CREATE VIEW wanted AS SELECT 1 AS x");
    const Job j = job(QStringLiteral("A"), QStringLiteral("T"));
    EXPECT_EQ(maker->requested_by(j), QString());
    EXPECT_EQ(logged(QStringLiteral("couldn't look up who asked for the song")), 1);
    maker->mark_wanted_done(j);
    EXPECT_EQ(logged(QStringLiteral("couldn't mark wanted song done")), 1);
}
}  // namespace VELMORA_UNITY_ID
