// The background-music engine without players: options, the player option list, the playlist,
// folder scans, the play order, the failure streak and the level on a stepped clock.

#include "velmora/base/log.h"
#include "velmora/bgm/engine.h"
#include "tests/support/log_line_wait.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>


namespace VELMORA_UNITY_ID {
using namespace velmora;
using bgm::BackgroundMusic;
using json::Json;

namespace {

// The karaoke engine as the background music reads it, with settable flags.
struct FakeKaraoke : bgm::KaraokeView {
    bool is_loaded = false;
    bool is_paused = false;
    bool fading = false;
    QString device = QStringLiteral("auto");
    Json buffer = 0.5;
    std::vector<double> fades;
    bool karaoke_loaded() const override { return is_loaded; }
    bool karaoke_paused() const override { return is_paused; }
    bool fade_running() const override { return fading; }
    QString karaoke_device() const override { return device; }
    Json karaoke_buffer() const override { return buffer; }
    void fade_stop(double s) override { fades.push_back(s); }
};

QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QStringLiteral("/m/%1.mp3").arg(QLatin1String(n));
    return out;
}

// A karaoke engine that announces its changes.
class SignallingKaraoke : public QObject, public FakeKaraoke {
    Q_OBJECT
public:
    QObject* state_source() override { return this; }
    QMetaObject::Connection on_state_changed(QObject* context, std::function<void()> step) override {
        return connect(this, &SignallingKaraoke::state_changed, context, std::move(step));
    }
Q_SIGNALS:
    void state_changed();
};

}  // namespace

TEST(BgmOptions, ExtensionsDefaultsAndTheOptionsRecord) {
    EXPECT_EQ(bgm::AUDIO_EXT().size(), 22);
    EXPECT_TRUE(bgm::VIDEO_EXT().contains(".ts") && bgm::VIDEO_EXT().contains(".mpeg"));
    EXPECT_TRUE(bgm::SOUND_EXT().contains(".alac") && bgm::SOUND_EXT().contains(".aif"));
    EXPECT_EQ(bgm::DEFAULTS().size(), 15u);
    EXPECT_TRUE(bgm::is_video("/x/CLIP.MKV"));
    EXPECT_FALSE(bgm::is_video("/x/a.mp3"));
    EXPECT_FALSE(bgm::is_video(""));

    Json saved = {{"bgm_volume", "45"}, {"bgm_fade_in", "soon"}, {"bgm_zoom", 3}, {"bgm_auto", false}};
    BackgroundMusic m(nullptr, "mpv", saved);
    EXPECT_EQ(m.opt().size(), 16u);
    EXPECT_EQ(m.opt()["bgm_zoom"], 3);
    EXPECT_DOUBLE_EQ(m.num("bgm_volume"), 45.0);   // numeric text
    EXPECT_DOUBLE_EQ(m.num("bgm_fade_in"), 3.0);   // not a number: the default
    EXPECT_FALSE(m.flag("bgm_auto"));
    m.seam().opt["bgm_volume"] = 70;
    EXPECT_EQ(saved["bgm_volume"], "45");  // the engine's record is its own copy

    // Right after construction: no players, no timer, not held, level 0, both decks paused.
    EXPECT_FALSE(m.seam()._timer->isActive());
    EXPECT_FALSE(m.held());
    EXPECT_EQ(m.active(), 0);
    for (const auto& d : m.decks()) EXPECT_TRUE(d.player == nullptr && d.paused && d.gain == 0.0);
    EXPECT_EQ(m.title(), "");
    m.seam().decks[0].path = "/m/Artist - Song.mp3";
    EXPECT_EQ(m.title(), "Artist - Song");
    m.seam().decks[0].path = "/m/a.b.mp3";
    EXPECT_EQ(m.title(), "a.b");
}

TEST(BgmPlayers, OptionListBufferAndDevice) {
    FakeKaraoke k;
    BackgroundMusic m(&k, "mpv", Json{{"bgm_level", false}});
    QStringList a = m.player_args();
    ASSERT_EQ(a.size(), 10);
    EXPECT_EQ(a[4], "--audio-device=auto");
    EXPECT_EQ(a[6], "--audio-buffer=0.50");
    m.seam().opt["bgm_level"] = true;
    EXPECT_EQ(m.player_args().size(), 11);
    EXPECT_EQ(m.player_args().last(), QStringLiteral("--af=lavfi=[apad=whole_dur=0.5,dynaudnorm=f=500:g=31:p=0.5:m=6]"));

    struct Case { Json buffer; double want; };
    for (const Case& c : {Case{5, 2.0}, Case{0, 0.5}, Case{"0.05", 0.1}, Case{"lots", 0.5}, Case{nullptr, 0.5},
                          Case{"", 0.5}, Case{1.25, 1.25}}) {
        k.buffer = c.buffer;
        EXPECT_DOUBLE_EQ(m.audio_buffer(), c.want) << c.buffer.dump();
    }

    struct Dev { Json option; QString karaoke; QString want; };
    for (const Dev& c : {Dev{"same", "", "auto"}, Dev{"", "alsa/hw:1", "alsa/hw:1"}, Dev{"same", "pulse/x", "pulse/x"},
                         Dev{"alsa/front", "pulse/x", "alsa/front"}}) {
        m.seam().opt["bgm_device"] = c.option;
        k.device = c.karaoke;
        EXPECT_EQ(m.sound_device(), c.want) << c.option.dump();
    }
    m.follow_device();  // before start: no players, nothing happens
}

TEST(BgmPlaylist, RowsDuplicatesAndSetOrder) {
    struct Case { std::optional<qsizetype> at; qsizetype first_row; };
    for (const Case& c : {Case{-3, 0}, Case{4, 4}, Case{99, 10}, Case{std::nullopt, 10}}) {
        BackgroundMusic m(nullptr, "mpv");
        m.set_order(names({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
        QSignalSpy changed(&m, &BackgroundMusic::changed);
        m.insert(names({"n1", "n2", "3"}), c.at);
        ASSERT_EQ(m.tracks().size(), 12);
        EXPECT_EQ(m.tracks().indexOf("/m/n1.mp3"), c.first_row);
        EXPECT_EQ(m.tracks().indexOf("/m/n2.mp3"), c.first_row + 1);
        EXPECT_EQ(m.opt()["bgm_playlist"].size(), 12u);
        EXPECT_GE(changed.count(), 1);
        // All already listed: nothing changes, no signal.
        changed.clear();
        m.insert(names({"n1", "0"}), 0);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(m.tracks().size(), 12);
    }

    BackgroundMusic m(nullptr, "mpv");
    m.set_order(names({"a", "b", "c"}));
    m.seam()._queued = "/m/b.mp3";
    m.seam()._bag = names({"a", "c"});
    m.set_order(names({"c", "b"}));
    EXPECT_EQ(m.seam()._queued, "/m/b.mp3");
    EXPECT_EQ(m.seam()._bag, names({"c"}));
    m.set_order({});
    EXPECT_TRUE(m.seam()._queued.isEmpty() && m.seam()._bag.isEmpty() && m.opt()["bgm_playlist"].empty());
}

TEST(BgmPlaylist, FilesAndFoldersFromDisk) {
    bgm::CLOSING.store(false);
    QString dir = test::make_temp_dir(QStringLiteral("bgm-lists"));
    QString a = test::write_file(dir + "/a.mp3", "x");
    QString cover = test::write_file(dir + "/cover.jpg", "x");
    QString f1 = dir + "/one";
    test::write_file(f1 + "/B.ogg", "x");
    test::write_file(f1 + "/sub/a.flac", "x");
    test::write_file(f1 + "/notes.txt", "x");
    QString empty = dir + "/empty";
    test::write_file(empty + "/readme.txt", "x");

    BackgroundMusic m(nullptr, "mpv");
    QSignalSpy messages(&m, &BackgroundMusic::message);
    QSignalSpy changed(&m, &BackgroundMusic::changed);
    m.add_paths({cover, dir + "/gone.mp3"});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(m.tracks().isEmpty());

    // Two scans in flight: `scanning` follows the latest; each result goes in at its own row.
    m.add_paths({a, f1}, 0);
    EXPECT_EQ(m.tracks(), QStringList{a});
    m.add_paths({empty});
    EXPECT_TRUE(m.scanning());
    EXPECT_EQ(m.seam()._scan_gen, 2);
    ASSERT_TRUE(test::wait_until([&] { return !m.scanning() && m.tracks().size() == 3 && messages.count() == 1; }));
    EXPECT_EQ(m.tracks(), (QStringList{f1 + "/B.ogg", f1 + "/sub/a.flac", a}));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), "No music files found in that folder.");

    // An earlier scan's result leaves `scanning` alone.
    m.seam().scanning = true;
    m.on_scanned(1, {}, std::nullopt);
    EXPECT_TRUE(m.scanning());
    m.on_scanned(2, {}, std::nullopt);
    EXPECT_FALSE(m.scanning());

    // After shutdown nothing comes back: the scan's worker drops its result. (The scan starts
    // after the shutdown, so that a quick worker cannot hand its result back first.)
    const test::LogLineWait dropped(QStringLiteral("bgm-scan: result dropped, its receiver has gone"));
    m.shutdown();
    m.add_paths({f1});
    ASSERT_TRUE(dropped.wait_for(1));
    ASSERT_TRUE(test::wait_for_zero_timers());
    EXPECT_TRUE(m.scanning());
    bgm::CLOSING.store(false);
}

TEST(BgmOrder, PlaylistOrderAndLinedUpSong) {
    struct Case { const char* last; QStringList bad; const char* want; };
    const Case cases[] = {
        {"", {}, "/m/a.mp3"},                           // nothing loaded yet: the first
        {"/m/b.mp3", {}, "/m/c.mp3"},                   // after the last loaded
        {"/m/c.mp3", {}, "/m/a.mp3"},                   // wraps around
        {"/m/gone.mp3", {}, "/m/a.mp3"},                // last loaded left the list
        {"/m/a.mp3", {"/m/b.mp3"}, "/m/c.mp3"},         // bad songs are passed over
        {"/m/a.mp3", {"/m/b.mp3", "/m/c.mp3"}, "/m/a.mp3"},  // only the last one is left
        {"/m/a.mp3", {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}, ""},
    };
    for (const Case& c : cases) {
        BackgroundMusic m(nullptr, "mpv");
        m.seam().tracks = names({"a", "b", "c"});
        m.seam()._last = c.last;
        m.seam().bad = QSet<QString>(c.bad.begin(), c.bad.end());
        EXPECT_EQ(m.upcoming(), c.want) << c.last;
        EXPECT_EQ(m.take_next(), c.want);
    }

    BackgroundMusic m(nullptr, "mpv");
    m.seam().tracks = names({"a", "b", "c"});
    m.seam()._queued = "/m/c.mp3";
    m.seam().bad = {"/m/c.mp3"};
    EXPECT_EQ(m.take_next(), "/m/a.mp3");  // a bad lined-up song is passed over but stays set
    EXPECT_EQ(m.seam()._queued, "/m/c.mp3");
    m.seam().bad.clear();
    EXPECT_EQ(m.take_next(), "/m/c.mp3");
    EXPECT_TRUE(m.seam()._queued.isEmpty());
    EXPECT_TRUE(m.upcoming().isEmpty() == false);
}

TEST(BgmOrder, ShuffleCycles) {
    BackgroundMusic m(nullptr, "mpv", Json{{"bgm_shuffle", true}});
    m.seed(7);
    m.seam().tracks = names({"a", "b", "c", "d", "e"});
    m.seam().decks[0].path = "/m/c.mp3";  // playing
    QString first = m.upcoming();
    EXPECT_EQ(m.upcoming(), first);  // asking uses nothing up
    EXPECT_NE(first, "/m/c.mp3");
    QSet<QString> cycle;
    for (int i = 0; i < 4; ++i) cycle.insert(m.take_next());
    EXPECT_EQ(cycle, QSet<QString>({"/m/a.mp3", "/m/b.mp3", "/m/d.mp3", "/m/e.mp3"}));
    // A fresh cycle never starts with the playing song.
    for (int round = 0; round < 20; ++round) {
        m.seam()._bag.clear();
        EXPECT_NE(m.upcoming(), "/m/c.mp3");
    }
    // A failed song leaves the bag; a lined-up song is taken without touching it.
    m.seam()._bag.clear();
    m.upcoming();
    QStringList bag = m.seam()._bag;
    m.seam()._queued = "/m/a.mp3";
    EXPECT_EQ(m.take_next(), "/m/a.mp3");
    EXPECT_EQ(m.seam()._bag, bag);
    // One playable song that is playing: chosen again.
    m.seam().tracks = names({"c"});
    m.seam()._bag.clear();
    EXPECT_EQ(m.upcoming(), "/m/c.mp3");
}

TEST(BgmDeckEvents, FailureStreakAndProperties) {
    BackgroundMusic m(nullptr, "mpv");
    QStringList many;
    for (int i = 0; i < 20; ++i) many << QStringLiteral("/m/%1.mp3").arg(i);
    m.seam().tracks = many;
    m.seam().held = true;  // no loads from the steps the handlers run
    QSignalSpy messages(&m, &BackgroundMusic::message);
    bgm::Deck& d = m.seam().decks[0];
    for (int i = 0; i < 8; ++i) {
        d.path = many[i];
        m.on_end(d, "error", "unrecognized file format");
        EXPECT_EQ(messages.count(), i == 7 ? 1 : 0) << i;
    }
    EXPECT_EQ(m.seam()._fails, 0);
    EXPECT_EQ(m.bad().size(), 8);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Background music stopped: several files in a row wouldn't play.");
    d.path = many[8];
    m.fail(d);
    EXPECT_EQ(m.seam()._fails, 1);
    m.on_loaded(d);  // a file that opens ends the streak
    EXPECT_EQ(m.seam()._fails, 0);

    // With one song, its first failure stops the music.
    BackgroundMusic one(nullptr, "mpv");
    one.seam().tracks = names({"a"});
    QSignalSpy one_messages(&one, &BackgroundMusic::message);
    one.seam().decks[0].path = "/m/a.mp3";
    one.fail(one.seam().decks[0]);
    EXPECT_TRUE(one.held());
    EXPECT_EQ(one_messages.count(), 1);

    m.on_prop(d, "time-pos", nullptr);
    m.on_prop(d, "time-pos", 12.5);
    m.on_prop(d, "duration", 215.5);
    m.on_prop(d, "time-pos", nullptr);
    EXPECT_DOUBLE_EQ(d.pos, 12.5);
    EXPECT_DOUBLE_EQ(d.dur, 215.5);
}

TEST(BgmLevel, KaraokeStateDrivesTheTarget) {
    // Without players the step still moves the level: a song on the active deck keeps a target.
    FakeKaraoke k;
    double clock = 0.0;
    BackgroundMusic m(&k, "mpv", Json{{"bgm_auto", true}});
    m.set_clock([&] { return clock; });
    m.seam().tracks = names({"a", "b"});
    m.seam().decks[0].path = "/m/a.mp3";
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            clock += 0.04;
            m.tick();
        }
    };
    m.seam().held = true;
    step(3);
    EXPECT_EQ(m.level(), 0.0);

    // A singer comes on: the hold is released, the music waits for the singer plus bgm_delay.
    k.is_loaded = true;
    step(1);
    EXPECT_FALSE(m.held());
    EXPECT_DOUBLE_EQ(m.seam()._resume_at, clock + 2.0);
    k.is_loaded = false;
    step(49);  // just under 2.0 s after the last step that saw the singer
    EXPECT_EQ(m.level(), 0.0);
    step(2);
    EXPECT_GT(m.level(), 0.0);
    // A second singer inside the delay: never starts.
    m.seam().level = 0.0;
    k.is_loaded = true;
    step(1);
    k.is_loaded = false;
    step(25);
    k.is_loaded = true;
    step(30);
    EXPECT_EQ(m.level(), 0.0);

    // bgm_during_pause: a paused karaoke song lets the music back after the delay.
    m.seam().opt["bgm_during_pause"] = true;
    k.is_paused = true;
    step(52);
    EXPECT_GT(m.level(), 0.0);
    k.is_paused = false;
    step(30);
    EXPECT_EQ(m.level(), 0.0);

    // bgm_auto off: a singer coming on holds the music; it stays off after the song.
    m.seam().opt["bgm_auto"] = false;
    k.is_loaded = false;
    step(5);
    k.is_loaded = true;
    step(1);
    EXPECT_TRUE(m.held());
    k.is_loaded = false;
    step(100);
    EXPECT_EQ(m.level(), 0.0);

    // Hand-off (Play pressed during a singer): inside the window a fading karaoke song does not
    // hold the music down, and no delay applies.
    k.is_loaded = true;
    step(1);
    EXPECT_TRUE(m.held());
    k.fading = true;
    m.seam().held = false;
    m.seam()._resume_at = 0.0;
    m.seam()._handoff_until = clock + 2.5;
    step(1);
    EXPECT_GT(m.audible_target(), 0.0);
    EXPECT_GT(m.level(), 0.0);
}

TEST(BgmDeckEvents, EndsOfFile) {
    BackgroundMusic m(nullptr, "mpv", Json{{"bgm_autoplay", false}});
    m.seam().tracks = names({"a", "b", "c"});
    QSignalSpy messages(&m, &BackgroundMusic::message);
    bgm::Deck& a = m.seam().decks[0];
    bgm::Deck& b = m.seam().decks[1];

    // While the deck opens its file, an end of file is the replaced file's: ignored.
    a.path = "/m/a.mp3";
    a.loading = true;
    m.on_end(a, "eof", "");
    EXPECT_EQ(a.path, "/m/a.mp3");
    EXPECT_TRUE(a.loading);
    // A short song that opened and ended is a real end, however soon after its load.
    a.loading = false;
    a.load_started = m.now();
    m.on_end(a, "eof", "");
    EXPECT_TRUE(a.path.isEmpty());
    EXPECT_TRUE(m.held());
    EXPECT_EQ(messages.count(), 1);

    // The outgoing deck of a crossfade ends: emptied, nothing else.
    m.seam().held = false;
    m.seam().active = 1;
    a.path = "/m/a.mp3";
    b.path = "/m/b.mp3";
    m.seam()._xf = std::make_pair(m.now(), 5.0);
    m.on_end(a, "eof", "");
    EXPECT_TRUE(a.path.isEmpty() && a.gain == 0.0);
    EXPECT_TRUE(m.seam()._xf.has_value());
    EXPECT_EQ(messages.count(), 1);

    // The incoming deck ends during its crossfade: the outgoing song plays on alone.
    a.path = "/m/a.mp3";
    a.gain = 0.4;
    a.paused = false;
    m.on_end(b, "eof", "");
    EXPECT_FALSE(m.seam()._xf.has_value());
    EXPECT_EQ(m.active(), 0);
    EXPECT_EQ(a.gain, 1.0);
    EXPECT_EQ(a.path, "/m/a.mp3");

    // The incoming deck fails during a crossfade: the same hand-back, and the path is bad.
    m.seam().opt["bgm_shuffle"] = true;
    m.seam()._bag = names({"c", "b"});
    m.seam().active = 1;
    b.path = "/m/b.mp3";
    a.gain = 0.3;
    m.seam()._xf = std::make_pair(m.now(), 5.0);
    m.on_end(b, "error", "no such codec");
    EXPECT_EQ(m.active(), 0);
    EXPECT_EQ(a.gain, 1.0);
    EXPECT_TRUE(m.bad().contains("/m/b.mp3"));
    EXPECT_EQ(m.seam()._bag, names({"c"}));
}

TEST(BgmLevel, TheKaraokeSignalRunsAStep) {
    SignallingKaraoke k;
    BackgroundMusic m(&k, "mpv");
    QSignalSpy changed(&m, &BackgroundMusic::changed);
    Q_EMIT k.state_changed();
    EXPECT_EQ(changed.count(), 1);
    FakeKaraoke silent;  // no signal: the engine is still made
    BackgroundMusic quiet(&silent, "mpv");
    quiet.shutdown();    // before start: sets the closing flag, no players to stop
    EXPECT_TRUE(bgm::CLOSING.load());
    bgm::CLOSING.store(false);
}
}  // namespace VELMORA_UNITY_ID

#include "engine_test.moc"
