/*
 * Finds a layout by trial: plan() counts the highlight lines, measures the joined names through
 * _names_text and _names_height, and takes the first mix of picture height, lines kept and name
 * size that leaves enough room. The fixed heights repeat the vertical steps of draw(), so the two
 * have to change together.
 */
#include "velmora/recap/layout.h"

#include "velmora/base/text.h"

#include <QFontMetrics>
#include <QImage>
#include <QRect>

#include <algorithm>

namespace velmora::recap {

namespace {

constexpr int NAME_START_PX = 34;
constexpr int NAME_STEP_PX = 2;
constexpr int NAME_LAST_MIN_PX = 16;  // on the tallest height, and in the fallback
// Top margin, title, venue line, cards, gap and thank-you heading, 557 in all: the amounts draw()
// adds to its y.
constexpr int HEAD_FIXED = 60 + 95 + 85 + 245 + 10 + 62;
constexpr int FACT_HEIGHT = 108;
constexpr int BOTTOM_BAND = 105;
constexpr int NAMES_GAP = 10;

}  // namespace

void register_font_substitute() {
    QFont::insertSubstitution(QString::fromLatin1(FONT_FAMILY), QStringLiteral("DejaVu Sans"));
}

QFont font(double px, bool bold) {
    QFont f(QString::fromLatin1(FONT_FAMILY));
    f.setPixelSize(std::max(1, int(px)));
    f.setBold(bold);
    return f;
}

QString _names_text(const QStringList& singers) {
    static const QString nbsp(QChar(0x00A0));
    // The blanks before the bullet do not break, so a wrapped line can end with a bullet but not
    // start with one.
    static const QString sep = nbsp + nbsp + QChar(0x2022) + QStringLiteral("   ");
    QStringList out;
    out.reserve(singers.size());
    for (const QString& name : singers) {
        QString n = text::strip(name);
        n.replace(QChar(u' '), QChar(0x00A0));
        out << text::isolate(n);
    }
    return out.join(sep);
}

int _names_height(const QString& names, int px) {
    const QFontMetrics fm(font(px, false));
    return fm.boundingRect(QRect(0, 0, W - 140, 100000), Qt::TextWordWrap | Qt::AlignHCenter, names).height();
}

int _logo_height(const QString& logo_path) {
    if (logo_path.isEmpty()) return 0;
    // An image, not a pixmap: the plan may be made on a worker thread.
    const QImage pm(logo_path);
    if (pm.isNull()) return 0;
    return pm.size().scaled(420, 150, Qt::KeepAspectRatio).height() + 20;
}

Plan plan(const Performances& perf, bool show_names, const QString& logo_path) {
    const Stats s = stats(perf);
    const int n_facts = int(_facts(s).size());
    if (!show_names || s.singers.isEmpty()) return {H, n_facts, NAME_START_PX};
    const QString names = _names_text(s.singers);
    const int head = HEAD_FIXED + _logo_height(logo_path);
    QList<int> counts{n_facts};
    // Five facts give 5, 3 and 2 to try; two facts give only 2.
    for (int c : {std::min(n_facts, 3), std::min(n_facts, 2)})
        if (!counts.contains(c)) counts << c;
    // Names shrink first, then highlight lines go, and only then does the picture grow. At height
    // 1350 with 3 lines and no logo, the room is 1245 - (557 + 324) - 10 = 354 pixels.
    for (int h : HEIGHTS) {
        const int bottom = h - BOTTOM_BAND;
        const int floor = h == HEIGHTS.back() ? NAME_LAST_MIN_PX : NAME_MIN_PX;
        for (int keep : counts) {
            const int room = bottom - (head + keep * FACT_HEIGHT) - NAMES_GAP;
            for (int px = NAME_START_PX; px >= floor; px -= NAME_STEP_PX)
                if (_names_height(names, px) <= room) return {h, keep, px};
        }
    }
    return {HEIGHTS.back(), std::min(n_facts, 2), NAME_LAST_MIN_PX};
}

}  // namespace velmora::recap
