#pragma once
// The karaoke engine of the show: the song that is on, composed of the karaoke player (the
// master and its mirrors, karaoke_player.h), the CD+G picture (cdg_picture.h) and the sound
// outputs (the devices, the effect player and the device watches, sound_outputs.h). Each player
// is its own process, so a file that crashes a decoder takes down only that player. The engine
// holds what a song is (its file, mode, key, tempo, position, pause) and the settings it plays
// with (the filter chain of chain.h, volume, mute, sync offset), sends them to its parts, and
// follows the master's reports: the song's end, a restart, a stall; it fades a song out and runs
// the two watchdogs (the mirror lock and the hang check).
//
// The engine never reads the settings file: its owner hands it the saved values through the
// setters below after construction, creates the players, and calls the operations below for
// every later change. Its state is read through the accessors; tests stage it through seam().
//
// Lives on the GUI thread: every operation, timer, player signal and reply callback runs there.

#include "velmora/base/json.h"
#include "velmora/bgm/karaoke.h"
#include "velmora/cdg/renderer.h"
#include "velmora/mpvplayer/device_watch.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/cdg_picture.h"
#include "velmora/playback/chain.h"
#include "velmora/playback/devices.h"
#include "velmora/playback/karaoke_player.h"
#include "velmora/playback/prepared_song.h"
#include "velmora/playback/sound_outputs.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QTimer;

namespace velmora::playback {

// Seconds on the engine's monotonic clock.
using Clock = mpvplayer::Clock;

// Also what the background music reads of the karaoke side (bgm::KaraokeView).
class PlaybackEngine : public QObject, public bgm::KaraokeView {
    Q_OBJECT
public:
    // A liveness query goes to a master silent this long; it is killed when the query stays
    // unanswered this long.
    inline static constexpr double HANG_AFTER_S = 8.0;
    inline static constexpr double HANG_REPLY_S = 4.0;

    // Starts no process; the mirror-lock and hang-check timers tick from here on.
    explicit PlaybackEngine(const QString& mpv_path,
                            const QString& hwdec = QString::fromUtf8(config::setting::Hwdec.fallback));
    ~PlaybackEngine() override;

    // --- the players -----------------------------------------------------------------------
    // Creates and starts the master on window wid with the chain of the current key, EQ and
    // loudness, the audio device and buffer; extra options go last. A master that already
    // exists is stopped and released first.
    mpvplayer::MpvProcess* create_master(std::optional<qint64> wid, const QStringList& extra = {});
    // Creates and starts a muted mirror without audio track; one of the same name that already
    // exists is stopped and released first.
    mpvplayer::MpvProcess* add_mirror(const QString& name, std::optional<qint64> wid, const QStringList& extra = {});
    // Stops and releases the mirror of that name; an unknown name does nothing.
    void remove_mirror(const QString& name) { _player.remove_mirror(name); }
    // Creates and starts the windowless sound-effect player at a volume (0..100).
    void create_sfx(int volume) { _outputs.create_sfx(volume, _player.mpv_path(), _player.timings()); }
    // Stops the mirror lock and every player: master, sound effects, mirrors in order added.
    void shutdown();
    // The mirror of that name, or null.
    mpvplayer::MpvProcess* mirror(const QString& name) const { return _player.mirror(name); }

    // --- sound effects and devices (sound_outputs.h) ---------------------------------------
    void play_sound(const QString& path, double volume) { _outputs.play_sound(path, volume); }
    void stop_sound() { _outputs.stop_sound(); }
    // Moves the master and the effects to these devices live; empty means "auto".
    void set_audio_devices(const QString& main, const QString& sfx) { _outputs.set_devices(main, sfx, master()); }
    // The audio buffer in seconds of the next master made.
    void set_audio_buffer(double seconds) { _outputs.set_audio_buffer(seconds); }

    // --- the filter chain (chain.h) --------------------------------------------------------
    // The chain of the current key, EQ and loudness, for the master to be given whole; records
    // its pitch stage as the one the master runs.
    QString master_chain();
    // Stores the cleaned EQ and takes it to a playing song: one setting of the chain per change
    // that alters the sound, in which only the EQ stage is new. Throws ValueError (changing
    // nothing) for a value that holds no number.
    void set_eq(const json::Json& eq);
    // Stores the loudness mode (unknown ones as "off") and sets the chain of a playing song,
    // its pitch stage kept.
    void set_loudness(const QString& mode);
    // Takes the saved loudness mode as the settings file holds it, before any song plays: the
    // chain builder plays an unknown mode as "off", and the stored text stays as written.
    void restore_loudness(const QString& mode) { _loudness = mode; }
    // Stores the key (cut toward zero) and shifts a playing song live.
    void set_key(double semitones);

    // --- live settings ---------------------------------------------------------------------
    void set_tempo(double percent);
    void set_volume(double vol);
    void set_muted(bool muted);
    void set_audio_delay(double ms);
    // Sends chain, speed, volume, mute and the sync offset to the master, in this order.
    void apply_master_settings();
    // The master's settings and its load of the loaded song's file at `at` seconds, in one
    // write.
    void load_master(double at, bool paused);
    // The stall watch, fed with every master position report.
    void watch_stall(double t);

    // --- the song --------------------------------------------------------------------------
    // Loads and starts a song at start seconds with the singer's key (semitones) and tempo
    // (percent), replacing one that is loaded (which then gets no song_ended). False, with a
    // text on error and the loaded song untouched, when the song can't be opened.
    // The song's file is read here, on the calling thread: a turn start uses play_prepared.
    bool play_file(const QString& path, int key = 0, int tempo = 100, double start = 0.0);
    // As play_file, for a song prepare_song read (on any thread); touches no file.
    bool play_prepared(const PreparedSong& song, int key = 0, int tempo = 100, double start = 0.0);
    // Stops the song; the seconds played (0.0 with nothing loaded, which emits nothing).
    double stop();
    // Jumps to t, held to 0.0 .. the length less half a second once the length is known.
    void seek(double t);
    void restart();
    void toggle_pause();
    void set_paused(bool paused);
    // Ends the loaded song after the master ended it.
    void finish(const QString& reason, double played);

    // --- fade-out and picture --------------------------------------------------------------
    // Fades sound (and, with fade_picture, the picture) out over about seconds, then stops.
    void fade_stop(double seconds = 1.0) override;
    // Dims the picture of the loaded song: 1.0 normal, 0.0 black.
    void set_picture(double level);
    // Undoes all dimming.
    void reset_picture();

    // --- reports of the players and the engine's ticks -------------------------------------
    // Connected to the players and timers when they are made; tests feed them recorded
    // reports and ticks directly (a mirror's own reports go to player().on_mirror_prop).
    void on_master_prop(const QString& name, const json::Json& value);
    // "NO AUDIO DEVICE!" when the song plays into the null output or without its device.
    void tell_no_device(bool null_output = false);
    void on_master_end(const QString& reason, const QString& err);
    void on_master_ready(bool first_connection);
    void on_mirror_ready(const QString& name);
    // The mirror lock: holds the muted mirrors of a video song on the master's position.
    void sync_mirrors();
    // The hang check: questions a master that shows no progress and kills it when it does not
    // answer, so that it restarts and the song picks up where it was.
    void check_hung();
    void fade_step();

    // --- what the background music reads (bgm::KaraokeView) -------------------------------
    bool karaoke_loaded() const override { return _loaded; }
    bool karaoke_paused() const override { return _paused; }
    bool fade_running() const override;
    QString karaoke_device() const override;
    json::Json karaoke_buffer() const override { return audio_buffer(); }
    QObject* state_source() override { return this; }
    QMetaObject::Connection on_state_changed(QObject* context, std::function<void()> step) override;

    // The engine's monotonic clock (the CD+G renderer reads the same one); tests inject theirs.
    void set_clock(Clock clock) { _clock = std::move(clock); }
    double now() const { return _clock(); }
    // The waits every player created from now on gets (the program keeps the defaults; tests
    // on a loaded machine give slow starts more room through seam()).
    const mpvplayer::Timings& player_timings() const { return _player.timings(); }

    // --- the parts ------------------------------------------------------------------------
    KaraokePlayer& player() { return _player; }
    const KaraokePlayer& player() const { return _player; }
    const SoundOutputs& outputs() const { return _outputs; }
    const CdgPicture& picture() const { return _picture; }

    // --- state ----------------------------------------------------------------------------
    const QString& mpv_path() const { return _player.mpv_path(); }
    const QString& hwdec() const { return _player.hwdec(); }
    mpvplayer::MpvProcess* master() const { return _player.master(); }
    // Mirrors in the order they were added.
    using Mirrors = KaraokePlayer::Mirrors;
    const Mirrors& mirrors() const { return _player.mirrors(); }
    // Each mirror's last known position in seconds.
    const QHash<QString, double>& mirror_time() const { return _player.mirror_time(); }
    mpvplayer::MpvProcess* sfx() const { return _outputs.sfx(); }
    // The watches of the master's and the effects' sound devices (null without the player).
    mpvplayer::DeviceWatch* master_watch() const { return _outputs.master_watch(); }
    mpvplayer::DeviceWatch* sfx_watch() const { return _outputs.sfx_watch(); }
    bool loaded() const { return _loaded; }
    bool paused() const { return _paused; }
    double time_pos() const { return _time_pos; }
    double duration() const { return _duration; }
    // What the loaded song plays: the file the master opens and a separate audio file.
    using Media = std::pair<QString, std::optional<QString>>;
    const std::optional<Media>& media() const { return _media; }
    int key() const { return _key; }
    int tempo() const { return _tempo; }
    int volume() const { return _volume; }
    bool muted() const { return _muted; }
    int audio_delay_ms() const { return _audio_delay_ms; }
    // "none", "video", "audio" or "cdg": what the loaded song shows.
    const QString& mode() const { return _mode; }
    cdg::CdgRenderer* cdg() const { return _picture.renderer(); }
    const QString& loudness() const { return _loudness; }
    const json::Json& eq() const { return _eq; }
    const QString& audio_device() const { return _outputs.audio_device(); }
    double audio_buffer() const { return _outputs.audio_buffer(); }
    const QString& sfx_device() const { return _outputs.sfx_device(); }
    // Whether a fade-out also dims the picture.
    bool fade_picture() const { return _fade_picture; }
    void set_fade_picture(bool on) { _fade_picture = on; }

    // For tests and diagnostics only (the program never uses it): the engine's inner state by
    // reference, to read it or to stage a case without a player (a song shown as loaded, a timer
    // stopped, a stall sample forgotten, longer waits for the players). Changing it skips
    // everything the operations would do.
    struct Seam {
        bool& loaded;
        bool& paused;
        double& time_pos;
        double& duration;
        QString& mode;
        int& key;
        int& tempo;
        int& audio_delay_ms;
        json::Json& eq;
        double& audio_buffer;
        QString& hwdec;
        QString& audio_device;
        QString& sfx_device;
        QHash<QString, double>& mirror_time;
        QTimer* fade_timer;
        QTimer* sync_timer;
        QTimer* hang_timer;
        double& fade_dec;
        std::optional<int>& pic_level;
        double& resync_at;
        std::optional<std::pair<double, double>>& tp_seen;
        double& last_tp_wall;
        double& hang_ping_at;
        mpvplayer::Timings& player_timings;
    };
    Seam seam();

Q_SIGNALS:
    void position(double t, double duration);
    void state_changed();
    void song_ended(const QString& reason, double played);
    void error(const QString& text);
    void status(const QString& text);

private:
    // Puts the sync offset on the CD+G picture (CD+G songs) or the master's audio delay.
    void _apply_sync();
    // The same chain behind the pitch stage the master runs (as it was given it; key changes
    // since went to it live), so that setting it leaves the pitch shifter as it is.
    QString _chain_keeping_pitch();
    // Reply to the liveness query: any answer is a sign of life.
    void _hang_pong(const json::Json& err, const json::Json& data);
    // The master went down (crashed, or killed by the hang check): the lyrics hold at the last
    // position until the restarted master reports again.
    void _on_master_down();
    // Rebuilds the running chain when a live command's reply carries a refusal.
    void _rebuild_on_refusal(const json::Json& status);
    // The CD+G picture follows the song's clock as it stands.
    void _follow(bool running) { _picture.follow(_time_pos, running, _tempo); }

    KaraokePlayer _player;
    SoundOutputs _outputs{this};
    bool _loaded = false;
    bool _no_device_told = false;  // this song's warning of a device away is given
    bool _paused = false;
    double _time_pos = 0.0;
    double _duration = 0.0;
    std::optional<Media> _media;
    int _key = 0;
    int _tempo = 100;
    int _volume = 100;
    bool _muted = false;
    int _audio_delay_ms = 0;
    QString _mode = QStringLiteral("none");
    QString _loudness = QStringLiteral("off");
    json::Json _eq = EQ_FLAT;
    bool _ending = false;
    QTimer* _fade_timer = nullptr;
    double _fade_vol = 0.0;
    double _fade_from = 1.0;
    bool _fade_picture = true;
    QTimer* _sync_timer = nullptr;
    double _last_tp_wall = 0.0;
    double _hang_ping_at = 0.0;
    QTimer* _hang_timer = nullptr;
    // (song position, monotonic time) of the last report the stall watch saw.
    std::optional<std::pair<double, double>> _tp_seen;
    double _resync_at = 0.0;
    // The pitch stage of the chain the master was last given (empty before the first).
    QString _pitch_sent;
    double _fade_started = 0.0;
    double _fade_dec = 0.0;

    Clock _clock = mpvplayer::monotonic_seconds;
    // Declared last, so it goes first: the renderer reads the engine's clock.
    CdgPicture _picture{[this] { return _clock(); }};
};

// An integer cut toward zero from a number: NaN and infinities raise ValueError, values beyond
// an int's range are held at its ends.
int truncate_int(double v);

}  // namespace velmora::playback
