/*
 * Builds the text of a song's audio filter chain: the pitch stage, then an equalizer if a gain is
 * set, then a loudness filter if the mode has one. Equalizer settings arrive as loose JSON and are
 * turned into whole numbers within each band's range before they enter the text. A gain that is
 * neither empty nor a finite number raises ValueError, which passes up through af_chain.
 */
#include "velmora/playback/chain.h"

#include "velmora/base/errors.h"
#include "velmora/base/text.h"

#include <algorithm>
#include <cmath>

namespace velmora::playback {
namespace {

// The number a value holds: a number, a truth value as 1 or 0, or a text read as a decimal.
double number_of(const json::Json& v, const char* field) {
    const std::optional<double> n = json::number(v, json::Flags::as_numbers);
    if (!n) throw ValueError(QStringLiteral("EQ %1 is not a number: %2").arg(field, QString::fromStdString(json::dumps(v))));
    const double d = *n;
    // A NaN would pass through the clamp in clean_value, and its conversion to int would be
    // undefined.
    if (!std::isfinite(d)) throw ValueError(QStringLiteral("EQ %1 is not a finite number").arg(field));
    return d;
}

// A missing field and settings that are no object both give null, which the callers take as empty.
json::Json field_of(const json::Json& eq, const char* field) {
    if (!eq.is_object()) return nullptr;
    auto it = eq.find(field);
    return it == eq.end() ? json::Json() : *it;
}

// Rounds half to even and limits to lo..hi; an empty value gives fallback.
int clean_value(const json::Json& v, const char* field, int fallback, int lo, int hi) {
    const double d = !json::truthy(v) ? double(fallback) : number_of(v, field);
    // Limited while still a double, so a huge number can't overflow the int. 2.5 rounds to 2 and
    // 3.5 to 4.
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

// Twelve semitones double the frequency: 12 gives 2.0, -12 gives 0.5 and 0 gives 1.0.
double pitch_scale(int semitones) { return std::pow(2.0, semitones / 12.0); }

QString pitch_text(int semitones) { return QString::number(pitch_scale(semitones), 'f', 6); }

bool eq_is_flat(const json::Json& eq) {
    for (const auto* gain : config::EQ_GAINS) {
        const json::Json v = field_of(eq, gain->key);
        if (!json::truthy(v)) continue;
        // Cuts toward zero, so a gain of 0.9 or -0.9 still counts as flat.
        if (std::trunc(number_of(v, gain->key)) != 0.0) return false;
    }
    return true;
}

json::Json clean_eq(const json::Json& eq) {
    // Starts from the flat settings so that each band has a value; keys that are no band are
    // carried over unchanged.
    json::Json out = EQ_FLAT;
    if (eq.is_object())
        for (const auto& [k, v] : eq.items()) out[k] = v;
    for (const auto* gain : config::EQ_GAINS) out[gain->key] = clean_band(out[gain->key], *gain);
    out[config::eq_option::MidF.key] = clean_band(out[config::eq_option::MidF.key], config::eq_option::MidF);
    return out;
}

QString eq_graph(const json::Json& eq) {
    const json::Json c = clean_eq(eq);
    auto n = [&c](const config::WholeSetting<int>& band) { return QString::number(c[band.key].get<int>()); };
    using namespace config::eq_option;
    // The names after @ tell the three filters apart within the graph. A Low of 3 begins it with
    // "bass@low=g=3:f=100".
    return QStringLiteral("bass@low=g=") + n(Low) + QStringLiteral(":f=100:t=s:w=0.7,equalizer@mid=f=") + n(MidF) +
           QStringLiteral(":t=o:w=1.4:g=") + n(Mid) + QStringLiteral(",treble@high=g=") + n(High) +
           QStringLiteral(":f=8000:t=s:w=0.7");
}

QString pitch_stage(int key) {
    return QStringLiteral("@rb:rubberband=pitch=quality:formant=preserved:pitch-scale=") + pitch_text(key);
}

Chain af_chain(int key, const json::Json& eq, const QString& loudness) {
    Chain chain;
    // The pitch stage is there for key 0 too, with a scale of 1.000000.
    chain.text = pitch_stage(key);
    chain.with_eq = !eq_is_flat(eq);
    // The brackets keep the commas inside the graph from being read as breaks between stages.
    if (chain.with_eq) chain.text += QStringLiteral(",@eq:lavfi=[") + eq_graph(eq) + QLatin1Char(']');
    // An unknown mode and a mode with an empty graph both leave the stage out.
    const QString graph = loudness_filter(loudness).value_or(QString());
    if (!graph.isEmpty()) chain.text += QStringLiteral(",@loud:lavfi=[") + graph + QLatin1Char(']');
    return chain;
}

}  // namespace velmora::playback
