// The next song's file check on its own, over a real show database and real files and no host
// window: a queued file that has moved is found in the library, re-pointed, and checked again at
// its new place.

#include "tests/support/probes.h"
#include "tests/support/host_context.h"
#include "tests/support/profile.h"
#include "tests/support/show_concerns.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/next_song_check.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::NextCheckKey;
using velmora::ui::NextSongCheck;

TEST(NextSongCheck, AMovedFileIsFoundInTheLibraryAndCheckedAgainWhereItIs) {
    const QString dir = test::make_temp_dir(QStringLiteral("next-check"));
    test::write_file(dir + QStringLiteral("/settings.json"), R"({"skip_silent_start": false})");
    config::Settings settings(dir + QStringLiteral("/settings.json"));
    db::init_db(dir + QStringLiteral("/velmorahost.db"));
    db::ShowDB sdb(dir + QStringLiteral("/velmorahost.db"));
    show::ShowManager show(sdb);

    // The library knows the song at its new place; the queue still names the old one.
    const QString moved = test::write_file(dir + QStringLiteral("/new/Jolene.mp3"), QByteArray(4096, 'x'));
    db::exec(sdb.con(), "INSERT INTO songs (path, root, artist, title) VALUES (?, ?, ?, ?)", moved, dir,
             QStringLiteral("Dolly"), QStringLiteral("Jolene"));
    const qint64 ann = *show.add_singer(QStringLiteral("Ann"));
    db::SongRecord song;
    song.path = dir + QStringLiteral("/old/Jolene.mp3");
    song.artist = QStringLiteral("Dolly");
    song.title = QStringLiteral("Jolene");
    const qint64 qid = show.add_song(ann, song);

    test::ContextParts parts({.settings = &settings, .sdb = &sdb, .show = &show});
    const QStringList& said = parts.said;
    test::ShowConcerns concerns(parts);
    NextSongCheck check(NextSongCheck::Host{parts.ctx(), concerns.turns});
    QSignalSpy answered(&check, &NextSongCheck::next_checked_sig);
    QSignalSpy next_up_drawn(&parts.ctx(), &ui::HostContext::next_up_changed);
    QSignalSpy rotation_drawn(&parts.ctx(), &ui::HostContext::rotation_changed);

    check.check_next_song();
    ASSERT_TRUE(answered.wait(30000));
    // The turns' relocation re-pointed the row and told the host.
    EXPECT_EQ(sdb.queue_item(qid)->path, moved);
    const QStringList found = {QStringLiteral("Found 'Jolene' in a different folder - playing it from there")};
    EXPECT_EQ(said, found);
    // Nothing is shown as wrong, and the row is not counted as checked: the next tick looks again.
    EXPECT_FALSE(test::probe(check).next_checking());
    EXPECT_FALSE(check.next_problem());
    EXPECT_FALSE(test::probe(check).next_checked());
    EXPECT_EQ(next_up_drawn.count(), 1);
    EXPECT_EQ(rotation_drawn.count(), 0);

    check.check_next_song();
    ASSERT_TRUE(answered.wait(30000));
    EXPECT_EQ(test::probe(check).next_checked(), (NextCheckKey{qid, moved}));
    EXPECT_FALSE(check.next_problem());
    // Found where it is now: no second relocation, nothing redrawn.
    EXPECT_EQ(said, found);
    EXPECT_EQ(next_up_drawn.count(), 1);
    EXPECT_EQ(rotation_drawn.count(), 0);
}

}  // namespace VELMORA_UNITY_ID
