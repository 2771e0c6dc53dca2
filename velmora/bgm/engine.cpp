// The engine object: constants, options, construction, the karaoke state it reads and the target.

#include "velmora/bgm/engine.h"

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/bgm/handover.h"

#include <cmath>
#include <string_view>
#include <variant>

namespace velmora::bgm {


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
    connect(this, &BackgroundMusic::scan_arrived, this, [this](int gen, const QStringList& found, qlonglong at) {
        on_scanned(gen, found, at < 0 ? std::nullopt : std::optional<qsizetype>(qsizetype(at)));
    });
    connect(this, &BackgroundMusic::analysis_arrived, this, &BackgroundMusic::on_analysis);
    connect(this, &BackgroundMusic::vocals_arrived, this, &BackgroundMusic::on_vocals);
    connect(this, &BackgroundMusic::lyrics_arrived, this, &BackgroundMusic::on_lyrics);
    _timer = new QTimer(this);
    _timer->setTimerType(Qt::PreciseTimer);
    _timer->setInterval(TICK_MS);
    connect(_timer, &QTimer::timeout, this, [this] { tick(); });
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
    if (current().isEmpty() && !_playable(1)) return 0.0;
    if (karaoke_active()) return 0.0;
    if (now() < _resume_at) return 0.0;
    return option(config::bgm_option::Volume);
}

BackgroundMusic::Seam BackgroundMusic::seam() {
    return Seam{_engine, _busy, _xf_f, _mpv_path, _ffmpeg, _opt, _stop_karaoke, _decks, _active, _xf, _level, _held, _resume_at, _was_active, _handoff_until, _last_tick, _stop_pending, _swap_on_resume, _fails, _tracks, _bad, _bag, _queued, _last, _scan_gen, _scanning, _cue, _cue_prev, _info, _analyzing, _vocals, _lyrics, _voc_busy, _lyr_busy, _timer, _analyzer, _lyrics_lookup, _active_deck()};
}

}  // namespace velmora::bgm
