/*
 * Shows the running song jobs in a toolbar strip of the host window and keeps it current.
 * make_banner builds the strip on the window that owns the SongMaker; from then on a one-second
 * timer and the maker's progress and finished signals all lead to refresh(), which reads the job
 * list afresh, picks one job to show and hides the strip when none is busy. banner_text turns that
 * job's values into markup for the label and plain text for the tool tip. The strip stores no job
 * between refreshes, so each call starts from the list as it stands.
 */
#include "velmora/ui/song_maker/banner.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/song_maker/jobs.h"
#include "velmora/ui/library_tools/health_groups.h"
#include "velmora/ui/rich_text.h"
#include "velmora/ui/guard.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cmath>

VELMORA_LOGGER(lcBanner, "velmora.ui.song_maker")

namespace velmora::ui::song_maker {

Spinner::Spinner(int size, const QString& color, QWidget* parent) : QWidget(parent), _color(color), _t(new QTimer(this)) {
    setFixedSize(size, size);
    window_guard().connect(_t, &QTimer::timeout, this, "step", [this](auto&&...) { step(); });
    _t->start(80);
}

void Spinner::step() {
    // Wraps from 330 back to 0, so twelve steps make one full turn.
    _a = (_a + 30) % 360;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const int m = 2;
    // Qt counts arc angles in sixteenths of a degree, counterclockwise when positive: 4320 is 270
    // degrees, and the minus sign makes a growing _a turn the ring clockwise. At _a = 30 the arc
    // starts at -480. The margin of 2 leaves room for the outer half of the 2.2-wide pen, which
    // the widget's edge would otherwise cut.
    p.drawArc(m, m, width() - 2 * m, height() - 2 * m, -16 * _a, 4320);
    p.end();
}

BannerText banner_text(const QString& label, const QString& status, const QString& singer, double started,
                       double now, int busy) {
    // Whole minutes, rounded down: 59 seconds give 0 and no time is shown, 125 seconds give "2
    // min".
    const qint64 mins = qint64(std::floor((now - started) / 60.0));
    const QString took = mins != 0 ? QStringLiteral(" · %1 min").arg(mins) : QString();
    // busy includes the shown job, so 3 busy jobs read "(+2 more)" and a single one adds nothing.
    const QString more = busy > 1 ? QStringLiteral(" <span style='color:#c9b27a'>(+%1 more)</span>").arg(busy - 1) : QString();
    BannerText out;
    out.label = QStringLiteral("Making") + (singer.isEmpty() ? QString() : QStringLiteral(" for ") + _esc(singer)) +
                QStringLiteral(": <b style='color:#f0b429'>") + _esc(label) +
                QStringLiteral("</b> <span style='color:#c9b27a'>· ") + _esc(status) + took + QStringLiteral("</span>") + more;
    // Plain text: a name or status from outside never reads as markup here.
    out.tip = QStringLiteral("Making a karaoke track") + (singer.isEmpty() ? QString() : QStringLiteral(" for ") + singer) +
              QStringLiteral(": ") + label + QStringLiteral(" - ") + status + took;
    return out;
}

SongMakerBanner::SongMakerBanner(QWidget* w, velmora::song_maker::SongMaker& m)
    : QToolBar(QStringLiteral("Song Maker"), w), win(w), maker(m) {
    auto* main = qobject_cast<QMainWindow*>(w);
    if (!main) throw ValueError(QStringLiteral("The Song Maker banner needs the host window"));
    setObjectName(QStringLiteral("songmaker_banner"));
    setMovable(false);
    setFloatable(false);
    // A QMainWindow offers its toolbars' toggle actions in its context menu. Hiding this one keeps
    // the strip out of that menu, as refresh() alone decides whether it shows.
    toggleViewAction()->setVisible(false);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("smbox"));
    box->setStyleSheet(QStringLiteral("#smbox{background:#3a2e10;border:1px solid #8a6a1c;border-radius:5px}"
                                      "#smbox QLabel{color:#fff3d6;font-size:12px}"
                                      "#smbox QPushButton{font-size:11px;padding:1px 8px}"));
    box->setFixedHeight(26);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(new Spinner(14, QStringLiteral("#f0b429"), box));
    lbl = new QLabel(box);
    lbl->setTextFormat(Qt::RichText);
    lbl->setWordWrap(false);
    // With an ignored width hint a long song name is cut off at the label's edge instead of
    // forcing the window wider.
    lbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(lbl, 1);
    auto* b = new QPushButton(QStringLiteral("Details"), box);
    b->setToolTip(QStringLiteral("See the songs being made and how far along they are"));
    window_guard().connect(b, &QPushButton::clicked, this, "SongMakerBanner", [this](bool) {
                if (maker.open_details) maker.open_details();
            });
    row->addWidget(b);
    addWidget(box);

    // The break has to come before the toolbar is added: it starts the new row that the strip then
    // lands on.
    main->addToolBarBreak(Qt::TopToolBarArea);
    main->addToolBar(Qt::TopToolBarArea, this);

    tick = new QTimer(this);
    window_guard().connect(tick, &QTimer::timeout, this, "refresh", [this](auto&&...) { refresh(); });
    // The minutes must advance even when no job reports progress. The timer also runs while the
    // strip is hidden.
    tick->start(1000);
    window_guard().connect(&maker, &velmora::song_maker::SongMaker::progress, this, "refresh",
                           [this](int) { refresh(); });
    window_guard().connect(&maker, &velmora::song_maker::SongMaker::finished, this, "refresh",
                           [this](int) { refresh(); });
    refresh();
}

void SongMakerBanner::refresh() {
    std::shared_ptr<velmora::song_maker::Job> shown;
    int busy = 0;
    for (const auto& j : maker.jobs) {
        const QString state = j->state();
        if (state != QLatin1String("starting") && state != QLatin1String("working")) continue;
        // The first busy job in list order is the one shown; the loop goes on only to count the
        // others.
        if (!shown) shown = j;
        ++busy;
    }
    if (!shown) {
        hide();
        return;
    }
    const BannerText t = banner_text(shown->label(), shown->text(), shown->singer(), shown->started,
                                     double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, busy);
    lbl->setText(t.label);
    setToolTip(library_tools::plain_tooltip(t.tip));
    // Also brings the strip back after an idle spell, since the hide above leaves the timer and
    // signals connected.
    if (!isVisible()) show();
}

QObject* make_banner(velmora::song_maker::SongMaker& maker) {
    // The owner's window is its Qt parent; an owner without one (no window at all) has no strip.
    auto* win = qobject_cast<QWidget*>(maker.parent());
    if (!win) return nullptr;
    try {
        // The window is the strip's Qt parent and deletes it. A window that isn't a QMainWindow
        // makes the constructor throw, which ends below as a logged null.
        return new SongMakerBanner(win, maker);
    } catch (...) {
        log::exception(lcBanner(), QStringLiteral("couldn't add the Song Maker banner"));
        return nullptr;
    }
}

}  // namespace velmora::ui::song_maker

#include "moc_banner.cpp"
