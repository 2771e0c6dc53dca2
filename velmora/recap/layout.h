#pragma once
// The Night Recap picture's layout plan: its height, how many highlight lines stay, and the
// pixel size of the singers' names, chosen so that every name fits above the footer band. The
// plan and the drawing measure the names with the same font, box width and flags.
//
// Any thread: it reads the logo as an image and measures fonts, both of which Qt allows off the
// GUI thread.

#include "velmora/recap/tonight.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>

namespace velmora::recap {

inline constexpr int W = 1080;  // picture width
inline constexpr int H = 1350;  // normal picture height
inline constexpr std::array<int, 4> HEIGHTS = {H, 1500, 1700, 1920};  // heights tried, in order
inline constexpr int NAME_MIN_PX = 24;  // smallest name size below the tallest height

// The face every text of the picture is asked for by name, sized in pixels.
inline constexpr const char* FONT_FAMILY = "Segoe UI";
// Where that face is not installed, have the platform serve a face that is, so that the plan
// measures with the face the picture draws with. Called once at application start.
void register_font_substitute();

// The face at a pixel size (the fraction dropped), bold or regular.
QFont font(double px, bool bold = true);

struct Plan {
    int height = H;
    int keep = 0;     // highlight lines kept
    int name_px = 34;
    bool operator==(const Plan&) const = default;
};

// The names in one text that wraps only between names: each name trimmed, its blanks made
// no-break and kept apart from its neighbours (text::isolate), joined by two no-break spaces, a
// bullet and three blanks.
QString _names_text(const QStringList& singers);
// Height of the names text wrapped into the 940-pixel column at `px`.
int _names_height(const QString& names, int px);
// Room the logo takes (its height inside 420 x 150, plus a 20-pixel gap); 0 without a usable one.
int _logo_height(const QString& logo_path);

Plan plan(const Performances& perf, bool show_names, const QString& logo_path);

}  // namespace velmora::recap
