#pragma once
// The background-music engine: music between singers on two audio-only decks (decks.h), played
// from its playlist (playlist.h), with the words of its tracks (track_lyrics.h).
// One number, `level`, says how loud the music is, and one step (`tick`, every TICK_MS) moves
// it toward one target worked out afresh from the karaoke engine's actual state. Events only
// change the inputs of that target, so fades never stack or fight. The volume of a deck is
// `level` times the deck's `gain`; two decks let one song crossfade into the next. Fully faded
// out, the players pause in place; a player that crashes restarts and picks its song back up.
//
// Paths are compared as exact strings; an empty path means "no song". Everything runs on the
// main thread; worker threads hand results over through the mailbox (handover.h), never after
// CLOSING is set.

#include "velmora/base/json.h"
#include "velmora/bgm/decks.h"
#include "velmora/bgm/folder_scan.h"
#include "velmora/bgm/handover.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/bgm/playlist.h"
#include "velmora/bgm/track_data.h"
#include "velmora/bgm/track_lyrics.h"
#include "velmora/config/option_rows.h"
#include "velmora/mpvplayer/mpv_process.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <utility>

namespace velmora::bgm {

const QSet<QString>& SOUND_EXT();
const QSet<QString>& VIDEO_EXT();
const QSet<QString>& AUDIO_EXT();
// The padding keeps FFmpeg 5's dynaudnorm from reading past its buffers (and so mpv from
// crashing) when a track ends less than one 500 ms frame after the graph was built: leveling
// switched on in a track's last half second, or a track shorter than that. It fills only such
// a short input; a longer one passes unchanged.
inline constexpr const char* LEVEL_FILTER = "lavfi=[apad=whole_dur=0.5,dynaudnorm=f=500:g=31:p=0.5:m=6]";
inline constexpr int TICK_MS = 40;
inline constexpr int REFRESH_AFTER = 20;
inline constexpr bool BUILD_ON = true;
inline constexpr int PEAKS_PER_SEC = 50;
inline constexpr double SILENCE_DB = -45.0;
inline constexpr unsigned NO_WINDOW = 0x08000000;
inline constexpr unsigned IDLE_PRIO = 0x40;
// Set once when the engine shuts down; worker threads hand nothing back after that.
extern std::atomic<bool> CLOSING;

// The engine's options with their defaults (15 keys).
const json::Json& DEFAULTS();

// Last extension of a path's file name, lower-cased with its dot ("" for none; a leading dot
// of the file name starts no extension).
QString last_ext(const QString& path);
// A path whose last extension is a music file's or a music video's.
bool is_music_file(const QString& path);
bool is_video(const QString& path);


// What the audience screens should show of a music video: the file and position of the deck
// shown, whether it stands still (paused or still opening), how bright (0.0 black .. 1.0 full)
// and the deck's number.
struct ScreenState {
    QString path;
    double pos = 0.0;
    bool paused = false;
    double bright = 0.0;
    int deck = 0;
};

// The message of a start point picked during a singer: "Comes in at 2:05 when the singer
// finishes: <title>".
QString cue_message(double t, const QString& title);


class BackgroundMusic : public QObject {
    Q_OBJECT
public:
    using Busy = std::function<bool()>;
    using StopKaraoke = std::function<bool(double)>;

    BackgroundMusic(KaraokeView* engine, const QString& mpv_path, const json::Json& options = nullptr,
                    QObject* parent = nullptr, StopKaraoke stop_karaoke = nullptr, const QString& ffmpeg = {},
                    Busy busy = nullptr);
    ~BackgroundMusic() override;

    // --- the active deck -------------------------------------------------------------------
    const Deck& deck() const { return _decks.active(); }
    QString current() const { return deck().path; }
    double pos() const { return deck().pos; }
    double duration() const { return deck().dur; }
    QString title() const;
    bool player_paused() const { return deck().paused; }
    bool loading() const { return deck().loading; }

    // --- players and devices ---------------------------------------------------------------
    QStringList player_args() const;
    void start();
    void shutdown();
    double audio_buffer() const;
    QString sound_device() const;
    void follow_device();
    void stop();

    // --- playlist --------------------------------------------------------------------------
    void add_paths(const QStringList& paths, std::optional<qsizetype> at = std::nullopt);
    void on_scanned(int gen, const QStringList& found, std::optional<qsizetype> at);
    void insert(const QStringList& files, std::optional<qsizetype> at);
    void set_order(const QStringList& paths);
private:
    void _playlist_changed();
public:
    QStringList ok_tracks() const { return _playlist.ok_tracks(); }
    // The next song without taking it, and taken (playlist.h).
    QString upcoming();
    QString take_next();

    // --- playlist files -------------------------------------------------------------------
    // Replaces the playlist with the songs of the file; the number of songs, missing ones
    // included. Throws OSError, changing nothing, when the file can't be read.
    qsizetype load_playlist(const QString& path);
    // Writes the playlist to the file in one step. Throws OSError; a file already there then
    // stays as it was.
    void save_playlist(const QString& path) const;

    // --- the host's commands ---------------------------------------------------------------
    void toggle_hold();
    void play_now(const QString& path);
    void take_song(const QString& path, bool at_once);
    void set_volume(double vol);
    void set_auto(bool on);
    void set_option(const QString& key, const json::Json& value);
    void seek(double t);

    // --- start points ---------------------------------------------------------------------
    void set_cue(const QString& path, double t, bool quiet = false);
    void clear_cue();
    std::optional<double> cue_for(const QString& path) const;

    // --- views ----------------------------------------------------------------------------
    QString state_text() const;
    std::optional<ScreenState> screen_state() const;

    // --- track data ------------------------------------------------------------------------
    // Starts the analysis of a track on a "bgm-wave" worker unless it is known or under way.
    void want_analysis(const QString& path);
    void on_analysis(const QString& path, velmora::bgm::Analysis res);
private:
    // Sends the deck to the end of the silent intro its analysis found, unless the deck is
    // already past it or its start was picked.
    void _skip_lead(Deck& d);
public:
    // A track's analysed length (0.0 when unknown); safe from any thread.
    double dur_of(const QString& path) const { return _info.dur_of(path); }
    // The analysis run by the workers (tests replace it).
    using Analyzer = std::function<Analysis(const QString& ffmpeg, const QString& path)>;
private:
    static double _open_patience();

public:
    // --- sung spans and lyrics (track_lyrics.h) -----------------------------------------------
    // Sung spans from the song's stem file on a "bgm-vocals" worker; a song without a stem file
    // gets an empty entry at once.
    void want_vocals(const QString& path) { _track_lyrics.want_vocals(path); }
    void on_vocals(const QString& path, velmora::bgm::Spans spans) { _track_lyrics.on_vocals(path, std::move(spans)); }
    // Timed lyrics (".lrc" file, cache or service) on a "bgm-lyrics" worker.
    void want_lyrics(const QString& path) { _track_lyrics.want_lyrics(path); }
    void on_lyrics(const QString& path, velmora::bgm::LyricLines lines) { _track_lyrics.on_lyrics(path, std::move(lines)); }
    using LyricsLookup = TrackLyrics::LyricsLookup;

    // --- the karaoke side ---------------------------------------------------------------
    bool karaoke_fading() const;
    bool karaoke_active() const;
    double audible_target() const;

    // --- engine internals (the timer and the players' reports run them; tests drive them) ----
    void crossfade_to(const QString& path, double length);
private:
    void _finish_xf();
public:
    void tick();
    void load(Deck& d, const QString& path, double start = 0.0);
    void fail(Deck& d);
    void on_loaded(Deck& d);
    void on_prop(Deck& d, const QString& name, const json::Json& value);
    void on_end(Deck& d, const QString& reason, const QString& err);
private:
    void _on_ready(Deck& d);

public:
    // An option as its row reads it (config/option_rows.h: its default and its range).
    template <class Row>
    auto option(const Row& row) const {
        return config::read_in(_opt, row);
    }
    // The same by the option's key (one of config::BGM_OPTIONS): a number, a flag.
    double num(const char* key) const;
    bool flag(const char* key) const;

    // Tests and benchmarks: the clock, the shuffle seed.
    void set_clock(mpvplayer::Clock clock) { _clock = std::move(clock); }
    void seed(unsigned s) { _rng.seed(s); }
    double now() const { return _clock(); }

    // --- what the engine holds (read only) ----------------------------------------------
    KaraokeView* engine() const { return _engine; }
    const QString& mpv_path() const { return _mpv_path; }
    const QString& ffmpeg() const { return _ffmpeg; }
    // The options as they stand (the window saves them with the settings).
    const json::Json& opt() const { return _opt; }
    // Stores an option the window keeps with the music's own (list name, zoom, pins, columns,
    // folder): unlike set_option, no player changes and no step runs.
    void remember_option(const char* key, json::Json value) { _opt[key] = std::move(value); }
    const std::array<Deck, 2>& decks() const { return _decks.all(); }
    int active() const { return _decks.active_index(); }
    // How loud the music is (0..100 before the deck gains).
    double level() const { return _level; }
    bool held() const { return _held; }
    const QStringList& tracks() const { return _playlist.tracks(); }
    // Songs that failed to open.
    const QSet<QString>& bad() const { return _playlist.bad(); }
    bool scanning() const { return _scanning; }
    // Picked start points by song.
    const QHash<QString, double>& cue() const { return _cue; }
    // Forgets every start point and nothing else (the music window does it when the song they
    // were picked for is no longer next); clear_cue also restores what the engine meant before.
    void forget_cues() { _cue.clear(); }
    const InfoCache& info() const { return _info; }
    const TrackCache<Spans>& vocals() const { return _track_lyrics.vocals(); }
    const TrackCache<LyricLines>& lyrics() const { return _track_lyrics.lyrics(); }

    // What the engine meant to do before the first start point was picked.
    struct CuePrev {
        QString queued;
        bool swap_on_resume = false;
        bool held = false;
    };

    // For tests, benchmarks and diagnostics only (the program never uses it): the engine's inner
    // state by reference, to read it or to stage a case without players (a playlist, a level, a
    // deck on a song). Changing it skips everything the operations would do.
    struct Seam {
        KaraokeView*& engine;
        Busy& busy;
        double& _xf_f;
        QString& mpv_path;
        QString& ffmpeg;
        json::Json& opt;
        StopKaraoke& stop_karaoke;
        std::array<Deck, 2>& decks;
        int& active;
        std::optional<std::pair<double, double>>& _xf;
        double& level;
        bool& held;
        double& _resume_at;
        bool& _was_active;
        double& _handoff_until;
        double& _last_tick;
        bool& _stop_pending;
        bool& _swap_on_resume;
        int& _fails;
        QStringList& tracks;
        QSet<QString>& bad;
        QStringList& _bag;
        QString& _queued;
        QString& _last;
        int& _scan_gen;
        bool& scanning;
        QHash<QString, double>& cue;
        std::optional<CuePrev>& _cue_prev;
        InfoCache& info;
        QSet<QString>& _analyzing;
        TrackCache<Spans>& vocals;
        TrackCache<LyricLines>& lyrics;
        QSet<QString>& _voc_busy;
        QSet<QString>& _lyr_busy;
        QTimer*& _timer;
        Analyzer& _analyzer;
        LyricsLookup& _lyrics_lookup;
        // The deck active when seam() was called.
        Deck& deck;
    };
    Seam seam();

Q_SIGNALS:
    void changed();
    void message(const QString& text);
    void analyzed(const QString& path);
    void lyrics_ready(const QString& path);
    // Hand-over of an analysis (path, record or none).
    void analysis_arrived(const QString& path, velmora::bgm::Analysis res);
    // Hand-over of a folder scan (scan number, found paths, row or -1 for the end).
    void scan_arrived(int gen, const QStringList& found, qlonglong at);

private:
    // The active deck's player.
    mpvplayer::MpvProcess* player() const { return deck().player; }
    // Drops a start point of any song but `path`, and the state remembered before it.
    void _drop_other_cue(const QString& path);

    KaraokeView* _engine;
    Busy _busy;
    double _xf_f = 0.0;
    QString _mpv_path;
    QString _ffmpeg;
    json::Json _opt;
    StopKaraoke _stop_karaoke;

    Decks _decks;
    std::optional<std::pair<double, double>> _xf;  // start time, length
    double _level = 0.0;
    bool _held = false;
    double _resume_at = 0.0;
    bool _was_active = false;
    double _handoff_until = 0.0;
    double _last_tick = 0.0;
    bool _started = false;
    bool _stop_pending = false;
    bool _swap_on_resume = false;
    int _fails = 0;
    Playlist _playlist;
    int _scan_gen = 0;
    bool _scanning = false;
    QHash<QString, double> _cue;
    std::optional<CuePrev> _cue_prev;
    InfoCache _info;
    QSet<QString> _analyzing;
    QTimer* _timer = nullptr;
    Analyzer _analyzer;
    MailboxPtr _mailbox;
    TrackLyrics _track_lyrics{*this, _mailbox};
    mpvplayer::Clock _clock = mpvplayer::monotonic_seconds;
    std::mt19937 _rng{std::random_device{}()};
};

}  // namespace velmora::bgm
