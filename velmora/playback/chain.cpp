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

const char* const GAINS[] = {"low", "mid", "high"};

}  // namespace

std::optional<QString> loudness_filter(const QString& mode) {
    for (const auto& [m, graph] : LOUDNESS_FILTERS)
        if (m == mode) return graph;
    return std::nullopt;
}

double pitch_scale(int semitones) { return std::pow(2.0, semitones / 12.0); }

QString pitch_text(int semitones) { return QString::number(pitch_scale(semitones), 'f', 6); }

bool eq_is_flat(const json::Json& eq) {
    for (const char* field : GAINS) {
        const json::Json v = field_of(eq, field);
        if (!json::truthy(v)) continue;
        if (std::trunc(number_of(v, field)) != 0.0) return false;
    }
    return true;
}

json::Json clean_eq(const json::Json& eq) {
    json::Json out = EQ_FLAT;
    if (eq.is_object())
        for (const auto& [k, v] : eq.items()) out[k] = v;
    for (const char* field : GAINS) out[field] = clean_value(out[field], field, 0, -EQ_RANGE, EQ_RANGE);
    out["mid_f"] = clean_value(out["mid_f"], "mid_f", 1000, EQ_MID_F_MIN, EQ_MID_F_MAX);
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

}  // namespace velmora::playback
