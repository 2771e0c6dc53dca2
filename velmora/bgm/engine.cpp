#include "velmora/bgm/engine.h"

#include "velmora/base/dropped.h"
#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/analysis.h"
#include "velmora/bgm/handover.h"
#include "velmora/bgm/log.h"
#include "velmora/config/setting_rows.h"
#include "velmora/library/scan.h"
#include "velmora/mpvplayer/device_watch.h"
#include "velmora/platform/processes/priority.h"
#include "velmora/base/guard.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string_view>
#include <utility>
#include <variant>

namespace velmora::bgm {

// The engine object: constants, options, construction, the karaoke state it reads and the target.

std::atomic<bool> CLOSING{false};

const json::Json& DEFAULTS() {
    static const json::Json d = [] {
        json::Json options = json::Json::object();
        for (const config::SettingRow& row : config::BGM_OPTIONS) options[config::key_of(row)] = config::listed_default(row);
        return options;
    }();
    return d;
}

namespace {

// The engine's option of that key, read by its row.
json::Json option_by_key(const json::Json& opt, const char* key) {
    for (const config::SettingRow& row : config::BGM_OPTIONS)
        if (std::string_view(config::key_of(row)) == key)
            return std::visit([&](const auto* r) { return config::stored_form(*r, config::read_in(opt, *r)); }, row);
    throw ValueError(QStringLiteral("no background-music option %1").arg(QString::fromUtf8(key)));
}

}  // namespace

BackgroundMusic::BackgroundMusic(KaraokeView* engine_, const QString& mpv_path_, const json::Json& options,
                                 QObject* parent, StopKaraoke stop_karaoke_, const QString& ffmpeg_, Busy busy_)
    : QObject(parent), _engine(engine_), _busy(std::move(busy_)), _mpv_path(mpv_path_), _ffmpeg(ffmpeg_),
      _opt(DEFAULTS()), _stop_karaoke(std::move(stop_karaoke_)) {
    if (!_busy) _busy = [this] { return _engine != nullptr && _engine->karaoke_loaded(); };
    if (options.is_object())
        for (const auto& [key, value] : options.items()) _opt[key] = value;
    if (!_stop_karaoke) _stop_karaoke = [this](double seconds) {
        if (_engine) _engine->fade_stop(seconds);
        return true;
    };
    _last_tick = now();
    _mailbox = std::make_shared<Mailbox>(this);
    logged_guard().connect(this, &BackgroundMusic::scan_arrived, this, "BackgroundMusic",
                           [this](int gen, const QStringList& found, qlonglong at) {
        on_scanned(gen, found, at < 0 ? std::nullopt : std::optional<qsizetype>(qsizetype(at)));
    });
    logged_guard().connect(this, &BackgroundMusic::analysis_arrived, this, "on_analysis",
                           &BackgroundMusic::on_analysis);
    logged_guard().connect(&_track_lyrics, &TrackLyrics::ready, this, "lyrics_ready", &BackgroundMusic::lyrics_ready);
    _timer = new QTimer(this);
    _timer->setTimerType(Qt::PreciseTimer);
    _timer->setInterval(TICK_MS);
    logged_guard().connect(_timer, &QTimer::timeout, this, "tick", [this] { tick(); });
    // A karaoke change runs a step at once; an engine that announces nothing leaves the step
    // to the timer.
    if (_engine) _engine->on_state_changed(this, [this] { tick(); });
}

BackgroundMusic::~BackgroundMusic() { _mailbox->close(); }

double BackgroundMusic::num(const char* key) const {
    const json::Json v = option_by_key(_opt, key);
    return v.is_number() ? v.get<double>() : 0.0;
}

bool BackgroundMusic::flag(const char* key) const { return json::truthy(option_by_key(_opt, key)); }

bool BackgroundMusic::karaoke_fading() const {
    try {
        return _engine != nullptr && _engine->fade_running();
    } catch (...) {
        return false;
    }
}

bool BackgroundMusic::karaoke_active() const {
    try {
        if (!_busy()) return false;
        if (_engine == nullptr || !_engine->karaoke_loaded()) return true;
        if (now() < _handoff_until && karaoke_fading()) return false;
        if (_engine->karaoke_paused() && option(config::bgm_option::DuringPause)) return false;
        return true;
    } catch (...) {
        return true;  // when in doubt the music stays down
    }
}

double BackgroundMusic::audible_target() const {
    if (_held) return 0.0;
    if (current().isEmpty() && !_playlist.playable(1)) return 0.0;
    if (karaoke_active()) return 0.0;
    if (now() < _resume_at) return 0.0;
    return option(config::bgm_option::Volume);
}

BackgroundMusic::Seam BackgroundMusic::seam() {
    const Decks::Seam decks = _decks.seam();
    const Playlist::Seam list = _playlist.seam();
    const TrackLyrics::Seam words = _track_lyrics.seam();
    return Seam{_engine, _busy, _xf_f, _mpv_path, _ffmpeg, _opt, _stop_karaoke, decks.decks, decks.active, _xf, _level, _held, _resume_at, _was_active, _handoff_until, _last_tick, _stop_pending, _swap_on_resume, _fails, list.tracks, list.bad, list.bag, list.queued, list.last, _scan_gen, _scanning, _cue, _cue_prev, _info, _analyzing, words.vocals, words.lyrics, words.voc_busy, words.lyr_busy, _timer, _analyzer, words.lookup, _decks.active()};
}

// ----------------------------------------------------------------------------------------------
// The two background players: their option list, sound device and buffer, start, shutdown, Stop.

double BackgroundMusic::audio_buffer() const {
    // The karaoke player's buffer, read as the setting it comes from is read.
    json::Json v;
    try {
        if (_engine) v = _engine->karaoke_buffer();
    } catch (...) {
        v = nullptr;
    }
    return config::read_setting(config::setting::AudioBufferSeconds, &v);
}

QString BackgroundMusic::sound_device() const {
    const QString dev = option(config::bgm_option::Device);
    if (!dev.isEmpty() && dev != QLatin1String("same")) return dev;
    QString k;
    try {
        if (_engine) k = _engine->karaoke_device();
    } catch (...) {
        k.clear();
    }
    return k.isEmpty() ? QStringLiteral("auto") : k;
}

QStringList BackgroundMusic::player_args() const {
    QStringList a{QStringLiteral("--vid=no"),
                  QStringLiteral("--force-window=no"),
                  QStringLiteral("--audio-exclusive=no"),
                  QStringLiteral("--audio-fallback-to-null=yes"),
                  QStringLiteral("--audio-device=") + sound_device(),
                  QStringLiteral("--volume=0"),
                  QStringLiteral("--audio-buffer=") + QString::number(audio_buffer(), 'f', 2),
                  QStringLiteral("--gapless-audio=no"),
                  QStringLiteral("--replaygain=track"),
                  QStringLiteral("--replaygain-fallback=0")};
    if (option(config::bgm_option::Level)) a << QStringLiteral("--af=") + QLatin1String(LEVEL_FILTER);
    return a;
}

void BackgroundMusic::start() {
    if (!_started) {
        _started = true;
        // Both decks play to one device and lose it together: the host hears of it once.
        auto said = std::make_shared<QString>();
        auto tell = [this, said](const QString& text) {
            if (text == *said) return;
            *said = text;
            Q_EMIT message(text);
        };
        _decks.start_players(this, _mpv_path, [this] { return player_args(); },
                             [this, tell](Deck& d, mpvplayer::MpvProcess& player) {
            mpvplayer::MpvProcess* p = &player;
            // Silent on the null output while its device is away, back on it when it returns.
            auto* watch = mpvplayer::DeviceWatch::attach(*p, QStringLiteral("background music"));
            logged_guard().connect(watch, &mpvplayer::DeviceWatch::lost, this, "start", tell);
            logged_guard().connect(watch, &mpvplayer::DeviceWatch::back, this, "start", tell);
            Deck* dp = &d;
            logged_guard().connect(p, &mpvplayer::MpvProcess::property_changed, this, "on_prop",
                    [this, dp](const QString& name, const json::Json& value) { on_prop(*dp, name, value); });
            logged_guard().connect(p, &mpvplayer::MpvProcess::end_file, this, "on_end",
                    [this, dp](const QString& reason, const QString& err) { on_end(*dp, reason, err); });
            logged_guard().connect(p, &mpvplayer::MpvProcess::file_loaded, this, "on_loaded",
                                   [this, dp] { on_loaded(*dp); });
            logged_guard().connect(p, &mpvplayer::MpvProcess::ready, this, "_on_ready", [this, dp] { _on_ready(*dp); });
            logged_guard().connect(p, &mpvplayer::MpvProcess::crashed, this, "start",
                    [](const QString& text) { log::warning(bgm_log(), QStringLiteral("bgm: %1").arg(text)); });
        });
    }
    _was_active = karaoke_active();
    _last_tick = now();
    _held = true;
    _timer->start();
    if (_playlist.tracks().isEmpty()) {
        const QStringList saved = option(config::bgm_option::Playlist);
        if (!saved.isEmpty()) {
            _playlist.restore(saved);
            Q_EMIT changed();
        }
    }
}

void BackgroundMusic::follow_device() {
    _decks.set_on_players(QStringLiteral("audio-device"), sound_device().toStdString());
}

void BackgroundMusic::shutdown() {
    CLOSING.store(true);
    _mailbox->close();
    _timer->stop();
    _decks.stop_players();
}

void BackgroundMusic::stop() {
    _held = true;
    _handoff_until = 0.0;
    _stop_pending = true;
    tick();
}

// ----------------------------------------------------------------------------------------------
// The playlist (playlist.h) as the engine changes it: adding files and folders (folders read on
// a worker thread), inserting at a row, replacing the order, the bookkeeping after each change,
// the play order and playlist files.

void BackgroundMusic::add_paths(const QStringList& paths, std::optional<qsizetype> at) {
    QStringList songs, folders;
    for (const QString& p : paths) {
        QFileInfo fi(p);
        if (fi.isFile() && is_music_file(p))
            songs << p;
        else if (fi.isDir())
            folders << p;
    }
    if (!songs.isEmpty()) insert(songs, at);
    if (folders.isEmpty()) return;
    const int gen = ++_scan_gen;
    _scanning = true;
    Q_EMIT changed();
    MailboxPtr box = _mailbox;
    BackgroundMusic* self = this;  // used only inside calls the mailbox runs while it lives
    const qlonglong row = at ? qlonglong(*at) : -1;
    threads::start_thread(QStringLiteral("bgm-scan"), [box, self, folders, gen, row] {
        QStringList found;
        // Whatever happens below, a result goes back, so `scanning` cannot stick.
        struct HandBack {
            MailboxPtr box;
            BackgroundMusic* self;
            const QStringList& found;
            int gen;
            qlonglong row;
            ~HandBack() {
                QStringList copy = found;
                if (!box->post([s = self, copy, g = gen, r = row] { Q_EMIT s->scan_arrived(g, copy, r); }))
                    threads::log_dropped_result(QStringLiteral("bgm-scan"));
            }
        } hand_back{box, self, found, gen, row};
        for (const QString& f : folders) {
            try {
                found << scan_folder(f);
            } catch (const std::exception& e) {
                log::warning(bgm_log(), QStringLiteral("bgm scan failed: %1").arg(QString::fromUtf8(e.what())));
            }
        }
    }).detach();
}

void BackgroundMusic::on_scanned(int gen, const QStringList& found, std::optional<qsizetype> at) {
    if (gen == _scan_gen) _scanning = false;
    if (!found.isEmpty())
        insert(found, at);
    else
        Q_EMIT message(QStringLiteral("No music files found in that folder."));
    Q_EMIT changed();
}

void BackgroundMusic::insert(const QStringList& files, std::optional<qsizetype> at) {
    if (_playlist.insert(files, at)) _playlist_changed();
}

void BackgroundMusic::set_order(const QStringList& paths) {
    _playlist.set_order(paths);
    _playlist_changed();
}

void BackgroundMusic::_playlist_changed() {
    _opt[config::bgm_option::Playlist.key] = _playlist.changed();
    _fails = 0;
    Q_EMIT changed();
    tick();
}

QString BackgroundMusic::upcoming() {
    return _playlist.upcoming(option(config::bgm_option::Shuffle), current(), _rng);
}

QString BackgroundMusic::take_next() {
    return _playlist.take_next(option(config::bgm_option::Shuffle), current(), _rng);
}

qsizetype BackgroundMusic::load_playlist(const QString& path) {
    const QStringList list = Playlist::read_file(path);
    _playlist.keep_marks(list, current());
    set_order(list);
    qsizetype missing = 0;
    for (const QString& p : list)
        if (!QFileInfo(p).isFile()) ++missing;
    if (missing > 0)
        Q_EMIT message(QString::number(missing) +
                       QStringLiteral(" song(s) in that playlist weren't found (moved or on another drive)."));
    return list.size();
}

void BackgroundMusic::save_playlist(const QString& path) const { _playlist.save(path); }

// ----------------------------------------------------------------------------------------------
// The host's commands: Play/Pause (taking over from a singer's song once the host agrees), a
// song played at once or lined up, the volume, the automatic fading, the other options live,
// and seeking. Each changes the engine's state and runs one step; the step moves the level.

namespace {

// A song's title in the host's messages: its file name without folder and extension.
QString song_title(const QString& path) { return text::file_stem(path); }

}  // namespace

void BackgroundMusic::toggle_hold() {
    if (audible_target() > 0.0 || _level > 0.0) {
        _held = true;
        _handoff_until = 0.0;
    } else {
        _held = false;
        _stop_pending = false;
        _resume_at = 0.0;
        bool karaoke_on = false;
        try {
            karaoke_on = _engine != nullptr && _engine->karaoke_loaded();
        } catch (...) {
            karaoke_on = false;
        }
        if (karaoke_on) {
            const double fade = std::max(0.2, option(config::bgm_option::FadeOut));
            bool done = false;
            try {
                done = !_stop_karaoke || _stop_karaoke(fade);
            } catch (...) {
                log::exception(bgm_log(), QStringLiteral("bgm: couldn't stop the karaoke song"));
                done = false;
            }
            if (done) {
                // Counted from the answer: the host may take a while over the question, and a
                // window that ran out meanwhile would drop the music again for the delay.
                _handoff_until = now() + fade + 1.5;
                _resume_at = 0.0;
            } else {
                _held = true;
                _handoff_until = 0.0;
            }
        }
    }
    tick();
}

void BackgroundMusic::_drop_other_cue(const QString& path) {
    if (!_cue.isEmpty() && !_cue.contains(path)) _cue.clear();
    _cue_prev.reset();
}

void BackgroundMusic::play_now(const QString& path) {
    if (path.isEmpty() || !_playlist.tracks().contains(path)) return;
    _playlist.forgive(path);
    _drop_other_cue(path);
    if (karaoke_active()) {
        _playlist.line_up(path);
        _swap_on_resume = true;
        _held = false;
        Q_EMIT message(QStringLiteral("Plays when the singer finishes: ") + song_title(path));
    } else if (_level > 0.0 && !current().isEmpty()) {
        crossfade_to(path, 2.0);
    } else {
        _held = false;
        _resume_at = 0.0;
        // A crossfade that was running is dropped with its outgoing song.
        if (_xf) _finish_xf();
        _xf.reset();
        load(_decks.active(), path, 0.0);
    }
    tick();
}

void BackgroundMusic::take_song(const QString& path, bool at_once) {
    if (!AUDIO_EXT().contains(last_ext(path)) || !QFileInfo(path).isFile()) return;
    if (!_playlist.tracks().contains(path)) {
        const QString cur = current();
        const qsizetype at = cur.isEmpty() ? -1 : _playlist.tracks().indexOf(cur);
        insert({path}, at < 0 ? std::nullopt : std::optional<qsizetype>(at + 1));
    }
    if (at_once) {
        play_now(path);
        return;
    }
    _playlist.forgive(path);
    const bool swap = karaoke_active() && (_swap_on_resume || !_cue.isEmpty());
    _playlist.line_up(path);
    _swap_on_resume = swap;
    // A start point of another song goes (this one's stays, as with play_now).
    _drop_other_cue(path);
    if (swap) Q_EMIT message(QStringLiteral("Plays when the singer finishes: ") + song_title(path));
    Q_EMIT changed();
}

void BackgroundMusic::set_volume(double vol) {
    const double old = option(config::bgm_option::Volume);
    const double cut = std::isfinite(vol) ? std::trunc(vol) : 0.0;
    const int v = int(std::clamp(cut, double(config::bgm_option::Volume.lo), double(config::bgm_option::Volume.hi)));
    _opt[config::bgm_option::Volume.key] = v;
    if (audible_target() > 0.0 && std::abs(_level - old) < 0.6) _level = double(v);
    tick();
}

void BackgroundMusic::set_auto(bool on) {
    _opt[config::bgm_option::Auto.key] = on;
    if (on) _held = false;
    tick();
}

void BackgroundMusic::set_option(const QString& key, const json::Json& value) {
    const std::string k = key.toStdString();
    _opt[k] = value;
    if (key == QLatin1String(config::bgm_option::Level.key)) {
        const bool on = value.is_boolean() ? value.get<bool>() : (value.is_number() && value.get<double>() != 0.0);
        _decks.set_on_players(QStringLiteral("af"), on ? std::string(LEVEL_FILTER) : std::string());
    } else if (key == QLatin1String(config::bgm_option::Device.key)) {
        follow_device();
    } else if (key == QLatin1String(config::bgm_option::Shuffle.key)) {
        _playlist.reset_bag();
    }
    tick();
}

void BackgroundMusic::seek(double t) {
    Deck& d = _decks.active();
    if (d.player == nullptr || d.path.isEmpty()) return;
    const double at = std::isfinite(t) ? std::max(0.0, t) : 0.0;
    d.player->command(json::Json::array({"seek", at, "absolute"}));
    d.pos = at;
    Q_EMIT changed();
}

// ----------------------------------------------------------------------------------------------
// Start points: where the next song comes in. During a singer, a pick also lines the song up to
// replace the paused one; clearing the pick puts back what the engine meant to do before it.

QString cue_message(double t, const QString& title) {
    const double at = std::max(0.0, t);
    const long long minutes = (long long)std::trunc(at / 60.0);
    const int seconds = int(std::trunc(std::fmod(at, 60.0)));
    return QStringLiteral("Comes in at %1:%2 when the singer finishes: %3")
        .arg(minutes)
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(title);
}

void BackgroundMusic::set_cue(const QString& path, double t, bool quiet) {
    if (path.isEmpty()) return;
    double at = std::isfinite(t) ? std::max(0.0, t) : 0.0;
    if (const Analysis a = _info.get(path); a && a->dur != 0.0) at = std::min(at, std::max(0.0, a->dur - 2.0));
    const bool singer = karaoke_active();
    const auto c = _cue.constFind(path);
    if ((c == _cue.constEnd() || *c != at) && !quiet)
        log::info(bgm_log(), QString::asprintf("bgm: start point %.1fs picked for %s (singer on: %s)", at,
                                              qUtf8Printable(log::plain(QFileInfo(path).fileName())),
                                              singer ? "True" : "False"));
    if (_cue.isEmpty()) _cue_prev = CuePrev{_playlist.queued(), _swap_on_resume, _held};
    _cue.clear();
    _cue.insert(path, at);
    if (singer && _playlist.plays(path)) {
        _playlist.line_up(path);
        _swap_on_resume = true;
        _held = false;
        if (!quiet) Q_EMIT message(cue_message(at, text::file_stem(path)));
    }
    Q_EMIT changed();
}

void BackgroundMusic::clear_cue() {
    if (_cue.isEmpty()) return;
    _cue.clear();
    const std::optional<CuePrev> prev = std::exchange(_cue_prev, std::nullopt);
    const bool singer = karaoke_active();
    if (prev && singer) {
        _playlist.line_up(prev->queued);
        _swap_on_resume = prev->swap_on_resume;
        _held = prev->held;
    }
    log::info(bgm_log(), QStringLiteral("bgm: start point cleared"));
    Q_EMIT message(singer && !_swap_on_resume
                       ? QStringLiteral("Start point cleared: the music picks up where it left off after the singer")
                       : QStringLiteral("Start point cleared"));
    Q_EMIT changed();
}

std::optional<double> BackgroundMusic::cue_for(const QString& path) const {
    if (path.isEmpty()) return std::nullopt;
    auto c = _cue.constFind(path);
    if (c == _cue.constEnd()) return std::nullopt;
    return *c;
}

// ----------------------------------------------------------------------------------------------
// Two read-only views of the engine, worked out afresh on every call: the one-line status for
// the host and what the audience screens should show of a music video.

QString BackgroundMusic::state_text() const {
    if (_scanning) return QStringLiteral("Reading your music folder...");
    if (_playlist.tracks().isEmpty()) return QStringLiteral("Add some songs to the playlist to start");
    const QString cur = current();
    if (_held) {
        if (cur.isEmpty()) return QStringLiteral("Press Play to start the background music");
        if (_stop_pending) return QStringLiteral("Stopped");
        const Analysis a = _info.get(cur);
        const double lead = a ? a->lead : 0.0;
        if (pos() <= lead + 0.05) return QStringLiteral("Stopped");
        return QStringLiteral("Paused");
    }
    if (karaoke_active())
        return _level <= 0.0 ? QStringLiteral("Singer on: background music waits")
                            : QStringLiteral("Fading out for the singer");
    if (now() < _resume_at) return QStringLiteral("Song ended: music comes back in a moment");
    if (_xf) return QStringLiteral("Crossfading to the next song");
    if (_level < option(config::bgm_option::Volume) - 0.5) return QStringLiteral("Fading in");
    return QStringLiteral("Playing between singers");
}

std::optional<ScreenState> BackgroundMusic::screen_state() const {
    if (karaoke_active() || _level <= 0.0) return std::nullopt;
    double bright = std::min(1.0, _level / std::max(1.0, double(option(config::bgm_option::Volume))));
    const Deck* d = &deck();
    if (_xf) {
        if (_xf_f < 0.5) {
            d = &_decks.idle();
            bright *= 1.0 - 2.0 * _xf_f;
        } else {
            bright *= 2.0 * _xf_f - 1.0;
        }
    }
    if (d->path.isEmpty() || !is_video(d->path)) return std::nullopt;
    return ScreenState{d->path, d->pos, d->paused || d->loading, std::max(0.0, bright), d->n};
}

// ----------------------------------------------------------------------------------------------
// Track analysis requests: one "bgm-wave" worker per track not yet known, its record stored on
// the main thread in the bounded cache, and a silent intro skipped on the playing deck.

VELMORA_LOGGER(requests_log, "velmora.bgm")

namespace {
constexpr qsizetype INFO_LIMIT = 300;
constexpr qsizetype INFO_TRIM = 100;
constexpr double SKIP_MIN = 0.3;
}  // namespace

void BackgroundMusic::want_analysis(const QString& path) {
    if (path.isEmpty() || _ffmpeg.isEmpty() || _info.contains(path) || _analyzing.contains(path)) return;
    _analyzing.insert(path);
    MailboxPtr box = _mailbox;
    BackgroundMusic* self = this;  // used only inside calls the mailbox runs while it lives
    const QString program = _ffmpeg;
    Analyzer run = _analyzer ? _analyzer : Analyzer(analyze);
    threads::start_thread(QStringLiteral("bgm-wave"), [box, self, program, path, run] {
        Analysis res;
        // Whatever happens below, a result (maybe none) goes back, so the path can't stay
        // marked; the mailbox drops it once the program is closing or the engine is gone.
        struct HandBack {
            const MailboxPtr& box;
            BackgroundMusic* self;
            const QString& path;
            const Analysis& res;
            ~HandBack() {
                box->post([s = self, p = path, r = res] { Q_EMIT s->analysis_arrived(p, r); });
            }
        } hand_back{box, self, path, res};
        platform::lower_thread_priority();
        if (CLOSING.load()) return;
        try {
            res = run(program, path);
        } catch (const std::exception& e) {
            log::warning(requests_log(),
                         QStringLiteral("bgm analyze failed for %1: %2").arg(path, QString::fromUtf8(e.what())));
        } catch (...) {
            log::warning(requests_log(), QStringLiteral("bgm analyze failed for %1: unknown error").arg(path));
        }
    }).detach();
}

void BackgroundMusic::on_analysis(const QString& path, Analysis res) {
    _analyzing.remove(path);
    if (!res) return;
    _info.store(path, res);
    if (_info.size() > INFO_LIMIT) {
        // The playing and the next song stay; nothing in the loop changes either answer.
        const QString playing = current();
        const QString next = upcoming();
        for (const QString& p : _info.first(INFO_TRIM))
            if (p != playing && p != next) _info.erase(p);
    }
    Deck& d = _decks.active();
    if (d.path == path) {
        // A file still opening cannot seek yet (the player drops the seek): it skips once open.
        if (d.loading)
            d.lead_due = true;
        else
            _skip_lead(d);
    }
    Q_EMIT analyzed(path);
}

void BackgroundMusic::_skip_lead(Deck& d) {
    const Analysis rec = _info.get(d.path);
    if (!rec || !d.player || d.cued) return;
    const double lead = rec->lead;
    if (lead > SKIP_MIN && d.pos < lead - SKIP_MIN) d.player->command(json::Json::array({"seek", lead, "absolute"}));
}

// ----------------------------------------------------------------------------------------------
// Loading a deck, the time a file may take to open, crossfades and the views of the active deck.

QString BackgroundMusic::title() const {
    QString c = current();
    if (c.isEmpty()) return QString();
    return text::file_stem(c);
}

double BackgroundMusic::_open_patience() { return library::scans_running.load() > 0 ? 45.0 : 10.0; }

void BackgroundMusic::load(Deck& d, const QString& path, double start) {
    if (path.isEmpty() || d.player == nullptr) return;
    // mpv is handed only existing regular files, by absolute path: a text that mpv would read
    // as an address, an option or a protocol never reaches it.
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isAbsolute()) {
        d.path = path;
        fail(d);
        return;
    }
    d.cued = false;
    d.lead_due = false;
    double at = start;
    if (start == 0.0) {
        auto c = _cue.find(path);
        if (c != _cue.end()) {
            at = c.value();
            _cue.erase(c);
            d.cued = true;
        } else if (Analysis rec = _info.get(path)) {
            at = rec->lead;
        } else {
            at = 0.0;
        }
    }
    log::info(bgm_log(), QString::asprintf("bgm: deck %d loads %s at %.1fs%s", d.n + 1,
                                          qUtf8Printable(fi.fileName()), at, d.cued ? " (picked start)" : ""));
    d.path = path;
    _playlist.loaded(path);
    d.pos = at;
    d.dur = 0.0;
    d.loading = true;
    d.load_started = now();
    d.paused = false;
    d.sent.reset();
    d.player->set(QStringLiteral("volume"), text::round_to(_level * d.gain, 1));
    d.player->load(path, std::nullopt, at, false);
    d.loads += 1;
    want_analysis(path);
    Q_EMIT changed();
}

void BackgroundMusic::crossfade_to(const QString& path, double length) {
    if (_xf) _finish_xf();
    Deck& out = _decks.active();
    _decks.swap();
    Deck& in = _decks.active();
    in.gain = 0.0;
    out.gain = 1.0;
    load(in, path, 0.0);
    _xf = std::make_pair(now(), std::max(0.1, length));
}

void BackgroundMusic::_finish_xf() {
    if (!_xf) return;
    _xf.reset();
    _decks.idle().clear();
    _decks.active().gain = 1.0;
}

// ----------------------------------------------------------------------------------------------
// What a deck's player reports: positions, a file opened, a file ended, a (re)connection; and the
// common path of a file that will not play.

void BackgroundMusic::on_prop(Deck& d, const QString& name, const json::Json& value) {
    if (!value.is_number()) return;
    if (name == QLatin1String("time-pos"))
        d.pos = value.get<double>();
    else if (name == QLatin1String("duration"))
        d.dur = value.get<double>();
}

void BackgroundMusic::on_loaded(Deck& d) {
    d.loading = false;
    if (d.lead_due) {
        d.lead_due = false;
        _skip_lead(d);
    }
    _fails = 0;
    d.sent.reset();
    want_analysis(upcoming());
}

void BackgroundMusic::fail(Deck& d) {
    _fails += 1;
    if (!d.path.isEmpty()) {
        _playlist.mark_bad(d.path);
    }
    if (&d == &deck() && _xf) {
        _xf.reset();
        _decks.swap();
        _decks.active().gain = 1.0;
    }
    d.path.clear();
    d.loading = false;
    d.paused = true;
    if (_fails >= 8 || !_playlist.playable(1)) {
        _held = true;
        Q_EMIT message(QStringLiteral("Background music stopped: several files in a row wouldn't play."));
        _fails = 0;
    }
}

void BackgroundMusic::on_end(Deck& d, const QString& reason, const QString& err) {
    if (reason == QLatin1String("eof")) {
        // Only the end of the file the deck is opening now is a stale report of the file it
        // replaced; a short song that opened and ended is a real end.
        if (d.loading) return;
        bool was_active = &d == &deck();
        d.path.clear();
        d.loading = false;
        d.paused = true;
        d.gain = 0.0;
        if (!was_active) return;
        if (_xf) {
            // The incoming song ended during its crossfade: the outgoing song plays on alone.
            _xf.reset();
            _decks.swap();
            if (!deck().path.isEmpty()) _decks.active().gain = 1.0;
        }
        if (!option(config::bgm_option::Autoplay)) {
            _held = true;
            Q_EMIT message(QStringLiteral("Song finished (autoplay is off). Press Play for the next one."));
        }
        tick();
    } else if (reason == QLatin1String("error")) {
        log::warning(bgm_log(), QStringLiteral("bgm: couldn't play %1: %2").arg(d.path, err));
        fail(d);
        tick();
    } else {
        tick();
    }
}

void BackgroundMusic::_on_ready(Deck& d) {
    d.sent.reset();
    if (!d.path.isEmpty()) {
        if (&d != &deck()) {
            if (_xf)
                _finish_xf();
            else
                d.clear();
            return;
        }
        QString path = d.path;
        double at = std::max(0.0, d.pos - 0.5);
        bool audible = _level > 0.0 || audible_target() > 0.0;
        load(d, path, at > 0.5 ? at : 0.0);
        if (!audible && d.player && d.path == path) {
            d.player->set(QStringLiteral("pause"), true);
            d.paused = true;
        }
    }
    tick();
}

// ----------------------------------------------------------------------------------------------
// The one step of the engine: the level toward its target, the wait after a singer, the decks
// looked after, crossfade curves, pausing in place while silent and the players' volumes.

void BackgroundMusic::tick() {
    // 1. clock
    const double t = now();
    const double dt = std::clamp(t - _last_tick, 0.0, 0.25);
    _last_tick = t;

    // 2-5. the karaoke side
    const bool k_active = karaoke_active();
    const bool auto_on = option(config::bgm_option::Auto);
    if (k_active && !_was_active && auto_on && _held && !_playlist.tracks().isEmpty()) {
        _held = false;
        _stop_pending = false;
        _fails = 0;
    }
    if (k_active && t >= _handoff_until) {
        _resume_at = t + std::max(0.0, option(config::bgm_option::Delay));
        if (!_was_active && !auto_on) _held = true;
    }
    _was_active = k_active;

    // 6-7. the level
    const double target = audible_target();
    const double vol = std::max(1.0, double(option(config::bgm_option::Volume)));
    if (_level < target)
        _level = std::min(target, _level + vol * dt / std::max(0.05, option(config::bgm_option::FadeIn)));
    else if (_level > target)
        _level = std::max(target, _level - std::max(vol, _level) * dt / std::max(0.05, option(config::bgm_option::FadeOut)));

    // 8-9.
    const bool on = _level > 0.0 || target > 0.0;
    if (!on && _xf) _finish_xf();

    // 10. crossfade curves
    if (_xf) {
        Deck& in = _decks.active();
        auto [t0, length] = *_xf;
        double f = in.loading ? 0.0 : std::min(1.0, (t - t0) / length);
        if (in.loading) _xf = std::make_pair(t, length);
        _xf_f = f;
        in.gain = std::sin(f * std::numbers::pi / 2.0);
        _decks.idle().gain = std::cos(f * std::numbers::pi / 2.0);
        if (f >= 1.0) _finish_xf();
    } else if (!deck().path.isEmpty()) {
        _decks.active().gain = 1.0;
    }

    if (on) {
        // 11. the active deck
        Deck& d = _decks.active();
        if (d.path.isEmpty() && !d.loading) {
            _swap_on_resume = false;
            // A deck without a player (before start, after shutdown) uses no song up, and music
            // that is going out starts no new song: it would sound through the fade-out.
            QString next = d.player && target > 0.0 ? take_next() : QString();
            if (!next.isEmpty()) {
                load(d, next, 0.0);
                // During a crossfade the curves own the gain: the song that replaces a missing
                // incoming file comes in along them.
                if (!_xf) d.gain = 1.0;
            }
        } else if (d.loading && t - d.load_started > _open_patience()) {
            log::warning(bgm_log(), QStringLiteral("bgm: track took too long to open, skipping"));
            d.loading = false;
            fail(d);
        } else if (!d.path.isEmpty() && d.paused && !d.loading) {
            if (_swap_on_resume && !_playlist.queued().isEmpty() && _playlist.plays(_playlist.queued())) {
                _swap_on_resume = false;
                load(d, take_next(), 0.0);
            } else if (d.dur != 0.0 && d.dur - d.pos < 15.0) {
                QString next = take_next();
                if (!next.isEmpty()) load(d, next, 0.0);
            } else {
                if (d.player) d.player->set(QStringLiteral("pause"), false);
                d.paused = false;
            }
        }

        // 12. the automatic crossfade
        Deck& a = _decks.active();
        if (option(config::bgm_option::Autoplay) && !_xf && !a.path.isEmpty() && !a.paused && !a.loading && _level > 0.0 &&
            _playlist.playable(2)) {
            const double xf = std::max(0.0, option(config::bgm_option::Xfade));
            const Analysis rec = _info.get(a.path);
            const double end = rec ? rec->tail : a.dur;
            if (xf > 0.0 && end != 0.0 && a.pos >= end - xf && a.pos > 1.0) {
                QString next = take_next();
                if (!next.isEmpty()) crossfade_to(next, std::min(xf, std::max(0.5, end - a.pos)));
            }
        }
    } else {
        // 13. silent
        for (Deck& d : _decks.all()) {
            if (!d.path.isEmpty() && !d.paused) {
                if (d.player) d.player->set(QStringLiteral("pause"), true);
                d.paused = true;
            }
        }
        for (Deck& d : _decks.all()) {
            if (d.loads >= REFRESH_AFTER && d.player && !d.loading) {
                d.loads = 0;
                d.sent.reset();
                log::info(bgm_log(), QStringLiteral("bgm: refreshing player %1 after a lot of songs").arg(d.n + 1));
                d.player->recycle();
            }
        }
        if (_stop_pending) {
            _stop_pending = false;
            Deck& d = _decks.active();
            if (!d.path.isEmpty() && d.player) {
                const Analysis rec = _info.get(d.path);
                const double lead = rec ? rec->lead : 0.0;
                d.player->command(json::Json::array({"seek", lead, "absolute"}));
                d.pos = lead;
            }
        }
    }

    // 14. volumes
    for (Deck& d : _decks.all()) {
        if (!d.player) continue;
        const double v = text::round_to(d.path.isEmpty() ? 0.0 : _level * d.gain, 1);
        if (!d.sent || *d.sent != v) {
            d.player->set(QStringLiteral("volume"), v);
            d.sent = v;
        }
    }
    Q_EMIT changed();
}

}  // namespace velmora::bgm
