#pragma once
// The Night Recap picture: a portrait flyer 1080 pixels wide (1350 to 1920 high, as the layout
// plan chose) with the logo, title, venue and date, count cards, highlight lines, the singers'
// names or a thank-you line, and the footer, in the theme's break-screen colours. No tip or
// payment details: it is posted publicly.
//
// GUI thread only (pixmaps and fonts).

#include "velmora/base/json.h"
#include "velmora/recap/layout.h"
#include "velmora/recap/tonight.h"

#include <QDateTime>
#include <QImage>
#include <QPixmap>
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

// What the venue text never changes: the layout plan and the logo scaled into 420 x 150 (null
// when there is none). Worth keeping while only the venue is edited: the plan measures the
// names up to some 120 times.
struct Prepared {
    Plan plan;
    QPixmap logo;
};
Prepared prepare(const Performances& perf, bool show_names, const QString& logo_path);
// The same from a plan made already (on another thread: the plan is plain values; the logo is a
// pixmap and is made here, on the GUI thread).
Prepared prepare(Plan plan, const QString& logo_path);

// The picture drawn from a prepared plan and logo (made for the same performances and names
// choice).
QImage draw(const Performances& perf, const QString& venue, bool show_names, const json::Json& theme,
            const Prepared& prepared);

// The picture for tonight's performances. `theme` maps colour keys to "#rrggbb" texts; a
// missing key takes the default break-screen colour. Errors reach the caller.
QImage render(const Performances& perf, const QString& venue, bool show_names, const json::Json& theme,
              const QString& logo_path);

}  // namespace velmora::recap
