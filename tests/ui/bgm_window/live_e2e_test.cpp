// The Background Music window live on the real engine with two headless players and real ffmpeg
// tones: the first song has an ".lrc" beside it, the second starts after 2 s of silence. With the
// music playing and the window shown, the lanes fill in by themselves.
//
// VELMORA_BGM_SHOT=<file.png>: also saves a picture of the window once it has filled in.

#include "velmora/bgm/engine.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/playlist_list.h"
#include "velmora/ui/widgets/waveform.h"
#include "tests/support/bgm_players.h"
#include "tests/support/fake_mpv.h"
#include "tests/support/media.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QLabel>
#include <QListWidgetItem>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using json::Json;
using ui::bgm_window::BgmWindow;

namespace {

QString one, two;

class BgmLiveE2E : public test::BgmPlayersTest {
protected:
    static void SetUpTestSuite() {
        test::use_runtime_dir_in_profile();
        const QString dir = test::make_temp_dir(QStringLiteral("bgm-live"));
        // Long enough that a busy machine's slow start never runs the first song out under
        // the checks.
        one = test::make_tone(dir + "/Ada Greene - Coffee at Noon.mp3", 60.0, 0.0, 440);
        two = test::make_tone(dir + "/Bo Lind - Paper Boats.mp3", 20.0, 2.0, 660);
        test::write_file(dir + "/Ada Greene - Coffee at Noon.lrc",
                         "[00:00.50]First line of the song\n[00:03.00]Second line sung\n[00:06.00]Third line\n");
    }
    void SetUp() override {
        ASSERT_FALSE(one.isEmpty() || two.isEmpty());
        BgmPlayersTest::SetUp();
    }
};

}  // namespace

TEST_F(BgmLiveE2E, LanesFillInLyricsAppearAndUpNextWaitsAtTheLead) {
    make(Json{{"bgm_volume", 60}}, false);
    m->seam().ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(m->ffmpeg().isEmpty());
    // The ".lrc" beside the song or nothing: no lyrics service here.
    m->seam()._lyrics_lookup = [](const QString& p, const QString& t, const QString& a, double d, const QString& dir,
                           const bgm_lyrics::Names& alts) { return bgm_lyrics::lookup(p, t, a, d, dir, false, alts); };
    m->seam().tracks = {one, two};
    m->seam().held = false;

    BgmWindow w(m.get());
    w.resize(1200, 700);
    w.show();
    auto* z = w.zoom;
    const bool filled = test::wait_until(
        [&] {
            return !z->now_peaks->empty() && !z->next_peaks->empty() && !z->now_lyrics->empty() &&
                   !z->now_spans->empty() &&
                   std::abs(z->next_lead - 2.0) < 0.3 && z->pos > 0.5 && !w.now_wave->peaks().isEmpty();
        },
        LONG_WAIT_MS);
    ASSERT_TRUE(filled) << "peaks " << z->now_peaks->size() << "/" << z->next_peaks->size() << " lyrics "
                        << z->now_lyrics->size() << " lead " << z->next_lead << " pos " << z->pos;
    EXPECT_EQ(z->now_lyrics->front().second, QStringLiteral("First line of the song"));
    EXPECT_TRUE(z->next_lyrics->empty());
    EXPECT_FALSE(z->next_cued);
    EXPECT_EQ(w.now_title->toolTip(), QStringLiteral("Coffee at Noon  –  Ada Greene"));
    EXPECT_EQ(w.next_title->toolTip(), QStringLiteral("Next: Paper Boats – Bo Lind"));
    EXPECT_TRUE(w.list->item(0)->text().startsWith(QStringLiteral("▶  ")));
    EXPECT_TRUE(w.list->item(1)->text().startsWith(QStringLiteral("⏭  ")));
    EXPECT_EQ(w.play->text(), QStringLiteral("⏸"));

    // The playhead glides: watched until it has moved a second on, it never went backward, but
    // to snap or steer toward where the player says the song is (a player held up by a busy
    // machine falls behind the window's clock). The player only moves on, and such a step lands
    // at or past its latest report, so it never lands behind the report seen at the last look;
    // that report may be newer than the one the window took, so it is no measure.
    const double from = z->pos;
    double last = from;
    double reported = m->pos();
    QString backward;
    EXPECT_TRUE(test::wait_until([&] {
        if (backward.isEmpty() && z->pos < last - 0.05 && z->pos < reported - 0.05)
            backward = QStringLiteral("from %1 to %2, the player at %3").arg(last).arg(z->pos).arg(reported);
        last = z->pos;
        reported = m->pos();
        return z->pos >= from + 1.0;
    })) << "the playhead stayed at " << z->pos;
    EXPECT_TRUE(backward.isEmpty()) << backward.toStdString();

    if (const QString shot = qEnvironmentVariable("VELMORA_BGM_SHOT"); !shot.isEmpty()) w.grab().save(shot);
}
}  // namespace VELMORA_UNITY_ID
