#pragma once
// The Background Music window's colours: fifteen values that its style sheet, its builders and
// its painting read each time they style or paint, refilled from the host's colour theme. One
// set per process, shared by every music window. GUI thread only.
//
// Also here: the waveform to draw for a track, and seconds written as minutes and seconds.

#include "velmora/config/theme.h"
#include "velmora/base/json.h"
#include "velmora/bgm/track_data.h"

#include <QString>

#include <optional>

namespace velmora::ui::bgm_window {

// Each value is a colour text Qt's colour parser accepts; "#rrggbb" before the first theme and
// wherever the value is computed here.
struct Palette {
    QString BG = QStringLiteral("#16181c");             // window background
    QString PANEL = QStringLiteral("#202329");          // panel frames, list headers
    QString PANEL2 = QStringLiteral("#2a2e35");         // buttons, number-box steps
    QString LINE = QStringLiteral("#353a43");           // borders, separators, lane lines
    QString TEXT = QStringLiteral("#d8dbe0");           // text, arrow pictures
    QString MUTED = QStringLiteral("#8b919b");          // captions, secondary labels
    QString GOLD = config::theme_colour(json::Json(), "accent");  // accent; the playing track
    QString BLUE = QStringLiteral("#39a0ff");           // the next track (Up Next)
    QString WAVE_BG = QStringLiteral("#0d0e11");        // waveform background
    QString WAVE_UNPLAYED = QStringLiteral("#4a5368");  // waveform still to play
    QString ALT = QStringLiteral("#1b1e23");            // alternate row stripe
    QString SEL = QStringLiteral("#34507a");            // selected rows
    QString ACC_TEXT = QStringLiteral("#111111");       // text on the accent colour
    QString CURSOR = QStringLiteral("#ffffff");         // playhead, the lanes' centre line
    QString VOCAL = QStringLiteral("#ff4fc8");          // where someone sings

    friend bool operator==(const Palette&, const Palette&) = default;
};

// The current colours. Inside a widget's members write bgm_window::palette(): the bare name is
// QWidget::palette there.
const Palette& palette();
// Back to the colours before the first theme (for tests).
void reset_palette();

// Takes the colours from a theme map (null or not an object: empty). Each theme-fed colour takes
// the theme's value under its key when Qt can parse it as a colour, stored as given; a missing or
// unparsable value keeps the colour held now. Then, always: ALT is BG moved 6 % toward TEXT; on a
// light BG (lightness above 128) BLUE is the theme's "next_singer" (parsable, else "#1f5fa8") and
// VOCAL "#b0127f", on a dark one "#39a0ff" and "#ff4fc8".
void set_palette(const json::Json& theme);

// Colour a moved the fraction f of the way toward colour b, each channel truncated toward zero,
// as "#rrggbb" in lower case. A text Qt cannot parse counts as black.
QString _mix(const QString& a, const QString& b, double f);

// The waveform to draw for a track: its loudness shape when it has a non-empty one, else its
// peaks (the very list the record holds, so identity tells a change).
bgm::Peaks _drawn(const bgm::AnalysisRecord& info);

// "M:SS": whole minutes without limit, seconds two digits. None, negative or not a number
// gives "0:00"; fractions are cut off.
QString _mmss(std::optional<double> t);

// The Settings dialog's live preview: every top-level Background Music window (a tab inside the
// host window is a child, not top-level) applies its own copy of `colors`; a window whose
// recolouring fails is passed over silently.
void preview_theme(const json::Json& colors);

}  // namespace velmora::ui::bgm_window
