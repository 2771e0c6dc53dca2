/*
 * Paints the recap picture in two stages. prepare() settles the plan and scales the logo; draw()
 * then works down the page with a running y, from heading and cards through highlight lines to the
 * names, and places the footer from the bottom edge. render() runs both. The stages must get the
 * same performances and show_names flag, since draw() takes the plan's numbers as they are and
 * does not measure the names again.
 */
#include "velmora/recap/picture.h"
#include "velmora/config/theme.h"

#include "velmora/base/text.h"
#include "velmora/net/service.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

#include <string>

namespace velmora::recap {

namespace {

constexpr int COL_X = 70;
constexpr int COL_W = W - 140;
constexpr int LINE_MIN_PX = 16;


// One line of text in a box, shrunk 2 pixels at a time (not below 16) until it fits the width;
// what still does not fit is clipped by the box.
void line(QPainter& p, qreal y, qreal h, const QString& txt, const QColor& color, int px, bool bold = true,
          Qt::Alignment align = Qt::AlignHCenter, qreal x = COL_X, qreal w = COL_W) {
    QFont f = font(px, bold);
    while (f.pixelSize() > LINE_MIN_PX && QFontMetrics(f).horizontalAdvance(txt) > w)
        f.setPixelSize(f.pixelSize() - 2);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRectF(x, y, w, h), int(align | Qt::AlignVCenter), txt);
}

}  // namespace

// Whole minutes, rounded down: 11,130 seconds count as 185 minutes and read "3h 05m", while 45
// seconds read "0m". An invalid time, or a last not after first, gives nothing, and draw() then
// leaves out the third card.
std::optional<QString> _duration(const QDateTime& first, const QDateTime& last) {
    if (!first.isValid() || !last.isValid() || last <= first) return std::nullopt;
    const qint64 minutes = first.secsTo(last) / 60;
    if (minutes >= 60)
        return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1m").arg(minutes);
}

QString _venue_line(const QString& venue, const QDateTime& day) {
    const QString v = text::strip(venue);
    // The fixed locale keeps day and month names English whatever the system language.
    const QString date = QLocale(QLocale::English, QLocale::UnitedStates).toString(day.date(), QStringLiteral("dddd, MMMM d"));
    return v.isEmpty() ? date : v + QStringLiteral("  \u2022  ") + date;
}

QString _footer() { return QStringLiteral("Hosted with Velmora Host  \u2022  ") + net::WEB_ADDRESS; }

Prepared prepare(const Performances& perf, bool show_names, const QString& logo_path) {
    return prepare(plan(perf, show_names, logo_path), logo_path);
}

// Takes a plan made earlier, perhaps on a worker thread; this step loads a QPixmap and so belongs
// on the GUI thread. A logo that cannot be read leaves the pixmap null, and draw() skips it.
Prepared prepare(Plan made, const QString& logo_path) {
    Prepared out{made, QPixmap()};
    if (!logo_path.isEmpty()) {
        const QPixmap logo(logo_path);
        // The same 420 x 150 box as in _logo_height, so the logo takes the room planned for it.
        if (!logo.isNull()) out.logo = logo.scaled(420, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return out;
}

QImage render(const Performances& perf, const QString& venue, bool show_names, const json::Json& theme,
              const QString& logo_path) {
    return draw(perf, venue, show_names, theme, prepare(perf, show_names, logo_path));
}

QImage draw(const Performances& perf, const QString& venue, bool show_names, const json::Json& theme,
            const Prepared& prepared) {
    const Stats s = stats(perf);
    const Plan& pl = prepared.plan;
    const int height = pl.height;

    QImage img(W, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    const QColor bg = QColor(config::theme_colour(theme, "break_bg"));
    const QColor accent = QColor(config::theme_colour(theme, "break_title"));
    const QColor hi = QColor(config::theme_colour(theme, "break_next"));
    const QColor text_c = QColor(config::theme_colour(theme, "break_text"));

    QLinearGradient grad(0, 0, W, height);
    grad.setColorAt(0, bg.lighter(135));
    grad.setColorAt(1, bg);
    // A new QImage starts with undefined pixels, so this fill has to cover the whole picture
    // before the translucent glow and cards are blended over it.
    p.fillRect(QRectF(0, 0, W, height), grad);

    QColor glow = accent;
    glow.setAlpha(24);
    p.setBrush(glow);
    p.setPen(Qt::NoPen);
    // At height 1350 the circle starts at x 594, y -243 and is 864 wide, so the top and right
    // edges cut it.
    p.drawEllipse(QRectF(0.55 * W, -0.18 * height, 0.8 * W, 0.8 * W));

    qreal y = 60;
    if (!prepared.logo.isNull()) {
        p.drawPixmap(int((W - prepared.logo.width()) / 2.0), int(y), prepared.logo);
        y += prepared.logo.height() + 20;
    }

    // With no performances the picture carries today's date.
    const QDateTime day = s.first ? s.first->at : QDateTime::currentDateTime();
    line(p, y, 90, QStringLiteral("KARAOKE NIGHT RECAP"), accent, 74);
    y += 95;
    line(p, y, 54, _venue_line(venue, day), text_c, 38, false);
    y += 85;

    QList<std::pair<QString, QString>> cards{{QString::number(s.singers.size()), QStringLiteral("SINGERS")},
                                             {QString::number(s.count), QStringLiteral("SONGS")}};
    if (s.first && s.last)
        if (const auto d = _duration(s.first->at, s.last->at)) cards.append({*d, QStringLiteral("OF KARAOKE")});
    // Two or three cards share 940 pixels with gaps of 30: 455 each for two, about 293 for three.
    const qreal bw = (COL_W - 30.0 * (cards.size() - 1)) / cards.size();
    for (int i = 0; i < cards.size(); ++i) {
        const qreal x = COL_X + i * (bw + 30);
        p.setBrush(QColor(255, 255, 255, 18));
        p.setPen(QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(x, y, bw, 200), 26, 26);
        line(p, y + 22, 110, cards[i].first, hi, 96, true, Qt::AlignHCenter, int(x), int(bw));
        line(p, y + 130, 50, cards[i].second, text_c, 30, false, Qt::AlignHCenter, int(x), int(bw));
    }
    y += 245;

    const QList<Fact> facts = _facts(s);
    // Lines are dropped from the end of the list; the step of 108 must equal FACT_HEIGHT in the
    // plan.
    for (int i = 0; i < pl.keep && i < facts.size(); ++i) {
        line(p, y, 40, facts[i].first.toUpper(), accent, 28, true, Qt::AlignLeft);
        line(p, y + 38, 52, facts[i].second, text_c, 40, true, Qt::AlignLeft);
        y += 108;
    }

    y += 10;
    const int bottom = height - 105;
    if (show_names && !s.singers.isEmpty()) {
        line(p, y, 50, QStringLiteral("THANK YOU FOR SINGING!"), hi, 40);
        y += 62;
        p.setFont(font(pl.name_px, false));
        p.setPen(text_c);
        // Width, flags and regular face match _names_height, and the box height equals the room
        // plan() worked out. Changing one side alone would let the names wrap differently from
        // what was measured.
        p.drawText(QRectF(COL_X, y, COL_W, bottom - y - 10), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop,
                   _names_text(s.singers));
    } else {
        line(p, y, 60, QStringLiteral("THANK YOU FOR SINGING!"), hi, 48);
    }

    p.fillRect(QRectF(COL_X, height - 92, COL_W, 2), QColor(255, 255, 255, 50));
    line(p, height - 82, 60, _footer(), QColor(255, 255, 255, 150), 26, false);
    p.end();
    return img;
}

}  // namespace velmora::recap
