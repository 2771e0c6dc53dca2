#pragma once
// The Night Recap picture: a portrait flyer 1080 pixels wide (1350 to 1920 high, as the layout
// plan chose) with the logo, title, venue and date, count cards, highlight lines, the singers'
// names or a thank-you line, and the footer, in the theme's break-screen colours. No tip or
// payment details: it is posted publicly.
//
// GUI thread only (pixmaps and fonts).

#include "velmora/base/json.h"
#include "velmora/recap/tonight.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace velmora::recap {

// The third card's number: "45m", "2h 05m"; none unless `last` is later than `first`.
std::optional<QString> _duration(const QDateTime& first, const QDateTime& last);
// The line under the title: the trimmed venue and "  •  " when there is one, then the day as
// "Friday, March 7" (English names, no leading zero).
QString _venue_line(const QString& venue, const QDateTime& day);
// The footer: "Hosted with Velmora Host  •  " and the maker's web address.
QString _footer();

// The picture for tonight's performances. `theme` maps colour keys to "#rrggbb" texts; a
// missing key takes the default break-screen colour. Errors reach the caller.
QImage render(const Performances& perf, const QString& venue, bool show_names, const json::Json& theme,
              const QString& logo_path);

}  // namespace velmora::recap
