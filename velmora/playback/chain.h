#pragma once
// The master player's audio filter chain as text: the singer's key (a pitch shifter that keeps
// the voice's formants), the house EQ (three biquads inside one FFmpeg graph) and a loudness
// stage. Pure functions and tables; the engine's operations that send them live beside them in
// chain.cpp.
//
// The chain is mpv's filter-list syntax, each stage labelled so that one command can reach it:
//   @rb:rubberband=...                 always
//   ,@eq:lavfi=[bass@low=...,...]      when the EQ is not flat
//   ,@loud:lavfi=[...]                 when the loudness mode has a graph

#include "velmora/base/json.h"
#include "velmora/config/option_rows.h"
#include "velmora/config/setting_rows.h"

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velmora::playback {

// The house EQ map: "low", "mid", "high" gains in whole dB and "mid_f" in Hz, each band a row of
// config::eq_option with its default and range; other keys ride along untouched. Flat is the
// default of the setting `eq`.
inline const json::Json EQ_FLAT = config::setting::Eq.fallback();

// Loudness mode -> the FFmpeg graph of the loudness stage ("" = no stage), in menu order.
// FFmpeg 5's dynaudnorm reads past its buffers when its input ends before one whole frame
// (500 ms) went in, and mpv crashes. mpv builds the stage anew whenever its text changes and for
// every file it opens, so "level" chosen in a song's last half second, a song resumed there or
// a sound shorter than that would end the player. "apad=whole_dur" fills only such a short
// input up to one frame; a longer one passes unchanged.
inline const std::vector<std::pair<QString, QString>> LOUDNESS_FILTERS = {
    {QStringLiteral("off"), QString()},
    {QStringLiteral("limit"), QStringLiteral("alimiter=limit=0.89:attack=5:release=150:level=0")},
    {QStringLiteral("tame"), QStringLiteral("acompressor=threshold=0.25:ratio=3:attack=20:release=250:knee=4,"
                                            "alimiter=limit=0.89:attack=5:release=150:level=0")},
    {QStringLiteral("level"), QStringLiteral("apad=whole_dur=0.5,dynaudnorm=f=500:g=31:p=0.9:m=8")},
};

// Loudness mode -> the label the settings dialog offers, in menu order: the values of the setting
// `loudness_mode`. A test holds them to the modes of LOUDNESS_FILTERS.
inline constexpr std::span<const config::SettingChoice> LOUDNESS_LABELS = config::setting::LoudnessMode.offered;

// The graph of a loudness mode; nothing for a mode that is not in LOUDNESS_FILTERS.
std::optional<QString> loudness_filter(const QString& mode);

// 2^(semitones/12): the pitch factor of a key change.
double pitch_scale(int semitones);
// The factor as the chain and the live command write it: six decimals ("1.059463").
QString pitch_text(int semitones);

// True when the three gains, read as numbers and cut toward zero, are 0 ("mid_f" never
// matters; a missing or empty gain counts as 0). Throws ValueError for a gain that is no number.
bool eq_is_flat(const json::Json& eq);

// A new, complete EQ map: EQ_FLAT overlaid with eq's entries, each band rounded half to even and
// limited to its row's range (config::eq_option; empty gives the band's default). Numbers
// written as text are read as decimals. Throws ValueError for a value that holds no number or
// is not finite; eq itself is never changed.
json::Json clean_eq(const json::Json& eq);

// The FFmpeg graph of the cleaned EQ: "bass@low=g=..,equalizer@mid=..,treble@high=..".
QString eq_graph(const json::Json& eq);

// The chain's first stage, the pitch shifter at a key: "@rb:rubberband=...:pitch-scale=1.000000".
QString pitch_stage(int key);

// The whole chain for a key, an EQ and a loudness mode; with_eq tells whether it holds the
// "eq" stage.
struct Chain {
    QString text;
    bool with_eq = false;
};
Chain af_chain(int key, const json::Json& eq, const QString& loudness);

}  // namespace velmora::playback
