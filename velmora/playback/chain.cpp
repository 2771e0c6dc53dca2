#include "velmora/playback/chain.h"

#include "velmora/base/errors.h"
#include "velmora/base/text.h"
#include "velmora/playback/engine.h"

#include <algorithm>
#include <cmath>

namespace velmora::playback {
namespace {

// The number a value holds: a number, a truth value as 1 or 0, or a text read as a decimal.
double number_of(const json::Json& v, const char* field) {
    const std::optional<double> n = json::number(v, json::Flags::as_numbers);
    if (!n) throw ValueError(QStringLiteral("EQ %1 is not a number: %2").arg(field, QString::fromStdString(json::dumps(v))));
    const double d = *n;
    if (!std::isfinite(d)) throw ValueError(QStringLiteral("EQ %1 is not a finite number").arg(field));
    return d;
}

json::Json field_of(const json::Json& eq, const char* field) {
    if (!eq.is_object()) return nullptr;
    auto it = eq.find(field);
    return it == eq.end() ? json::Json() : *it;
}

// Rounds half to even and limits to lo..hi; an empty value gives fallback.
int clean_value(const json::Json& v, const char* field, int fallback, int lo, int hi) {
    const double d = !json::truthy(v) ? double(fallback) : number_of(v, field);
    return int(std::clamp(std::nearbyint(d), double(lo), double(hi)));
}

// Rounds half to even and limits to the band's range; an empty value gives its default.
int clean_band(const json::Json& v, const config::WholeSetting<int>& band) {
    return clean_value(v, band.key, band.fallback, band.lo, band.hi);
}

}  // namespace

std::optional<QString> loudness_filter(const QString& mode) {
    for (const auto& [m, graph] : LOUDNESS_FILTERS)
        if (m == mode) return graph;
    return std::nullopt;
}

double pitch_scale(int semitones) { return std::pow(2.0, semitones / 12.0); }

QString pitch_text(int semitones) { return QString::number(pitch_scale(semitones), 'f', 6); }

bool eq_is_flat(const json::Json& eq) {
    for (const auto* gain : config::EQ_GAINS) {
        const json::Json v = field_of(eq, gain->key);
        if (!json::truthy(v)) continue;
        if (std::trunc(number_of(v, gain->key)) != 0.0) return false;
    }
    return true;
}

json::Json clean_eq(const json::Json& eq) {
    json::Json out = EQ_FLAT;
    if (eq.is_object())
        for (const auto& [k, v] : eq.items()) out[k] = v;
    for (const auto* gain : config::EQ_GAINS) out[gain->key] = clean_band(out[gain->key], *gain);
    out[config::eq_option::MidF.key] = clean_band(out[config::eq_option::MidF.key], config::eq_option::MidF);
    return out;
}

QString eq_graph(const json::Json& eq) {
    const json::Json c = clean_eq(eq);
    auto n = [&c](const char* field) { return QString::number(c[field].get<int>()); };
    return QStringLiteral("bass@low=g=") + n("low") + QStringLiteral(":f=100:t=s:w=0.7,equalizer@mid=f=") + n("mid_f") +
           QStringLiteral(":t=o:w=1.4:g=") + n("mid") + QStringLiteral(",treble@high=g=") + n("high") +
           QStringLiteral(":f=8000:t=s:w=0.7");
}

QString pitch_stage(int key) {
    return QStringLiteral("@rb:rubberband=pitch=quality:formant=preserved:pitch-scale=") + pitch_text(key);
}

Chain af_chain(int key, const json::Json& eq, const QString& loudness) {
    Chain chain;
    chain.text = pitch_stage(key);
    chain.with_eq = !eq_is_flat(eq);
    if (chain.with_eq) chain.text += QStringLiteral(",@eq:lavfi=[") + eq_graph(eq) + QLatin1Char(']');
    const QString graph = loudness_filter(loudness).value_or(QString());
    if (!graph.isEmpty()) chain.text += QStringLiteral(",@loud:lavfi=[") + graph + QLatin1Char(']');
    return chain;
}

// ---- the engine's chain ---------------------------------------------------------------------

QString PlaybackEngine::_af_chain() {
    _pitch_sent = pitch_stage(_key);
    return af_chain(_key, _eq, _loudness).text;
}

QString PlaybackEngine::_chain_keeping_pitch() {
    if (_pitch_sent.isEmpty()) return _af_chain();
    return _pitch_sent + af_chain(_key, _eq, _loudness).text.mid(pitch_stage(_key).size());
}

void PlaybackEngine::_rebuild_on_refusal(const json::Json& status) {
    if (!status.is_string()) return;  // no status text: nothing to go by
    const std::string& s = status.get_ref<const std::string&>();
    if (s.empty() || s == "success") return;
    if (_master) _master->set(QStringLiteral("af"), _af_chain().toStdString());
}

void PlaybackEngine::set_eq(const json::Json& new_eq) {
    const json::Json old = _eq;
    _eq = clean_eq(new_eq);  // throws before anything changed
    if (!_master || !_loaded) return;
    // Nothing the singer hears changed (the same values, or a frequency under flat gains).
    if (af_chain(_key, old, _loudness).text == af_chain(_key, _eq, _loudness).text) return;
    // One setting of the chain per change, however many values it moves. mpv makes anew only
    // the stages whose text changed (here the EQ's three biquads) and keeps the pitch shifter
    // running. A live filter command cannot do it on every mpv: mpv 0.35 knows no filter target
    // for "af-command", and a command sent to a whole FFmpeg graph is answered as failed (its
    // sink takes none) even when a filter in it carried it out.
    _master->set(QStringLiteral("af"), _chain_keeping_pitch().toStdString());
}

void PlaybackEngine::set_loudness(const QString& new_mode) {
    _loudness = loudness_filter(new_mode) ? new_mode : QStringLiteral("off");
    if (_master && _loaded) _master->set(QStringLiteral("af"), _chain_keeping_pitch().toStdString());
}

void PlaybackEngine::set_key(double semitones) {
    _key = truncate_int(semitones);
    if (!_loaded || !_master) return;
    _master->command(json::Json::array({"af-command", "rb", "set-pitch", pitch_text(_key).toStdString()}),
                    [this](const json::Json& status, const json::Json&) { _rebuild_on_refusal(status); });
}

}  // namespace velmora::playback
