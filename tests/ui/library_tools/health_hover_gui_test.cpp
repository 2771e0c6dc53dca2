// The hover preview over the real Library Health Check window: the 350 ms wait, loading, a
// result for another file, a cached failure, a file whose run is under way, the limit of two
// runs, and what leaving or pressing does.

#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/ui/library_tools/health_dialog.h"
#include "velmora/ui/main_window/main_window.h"
#include "tests/support/probes.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;
namespace lt = ui::library_tools;
using lt::HealthDialog;

TEST(HealthHover, WaitLoadCacheAndLeave) {
    const QString dir = test::make_temp_dir(QStringLiteral("hover"));
    test::HostWindow host("{\"library_folders\": [\"" + dir.toUtf8() + "/lib\"]}");
    HealthDialog d(host.window().services(), test::probe(host.window()).ffmpeg_path());
    ASSERT_TRUE(test::wait_until([&d] { return !d._running; }));
    const QString a = dir + "/lib/a.mp4", b = dir + "/lib/b.mp4", c = dir + "/lib/c.mp4";  // none exists
    lt::HealthResult res;
    for (const QString& p : {a, b, c}) res.add("tiny", {"", "", p});
    d.show_result(res);
    for (int i = 0; i < lt::HEALTH_GROUPS().size(); ++i)
        if (lt::HEALTH_GROUPS()[i].key == "tiny") d.groups->setCurrentRow(i);
    ASSERT_EQ(d.table->rowCount(), 3);
    auto row_of = [&](const QString& p) {
        for (int r = 0; r < 3; ++r)
            if (d.table->item(r, 2)->text() == p) return r;
        return -1;
    };

    d.hover_cell(row_of(a), 0);
    EXPECT_EQ(d._hover_path, a);
    EXPECT_TRUE(d._hover_timer->isActive());
    EXPECT_EQ(d._hover_timer->interval(), 350);
    EXPECT_FALSE(d._pop->isVisible());

    // Two runs under way already (b and c): a waits, showing "Loading preview...".
    d._in_flight = {b, c};
    d.hover_fire();
    EXPECT_TRUE(d._pop->isVisible());
    EXPECT_EQ(d._pop->text(), "Loading preview...");
    EXPECT_EQ(d._in_flight.size(), 2);
    // A result for another file is kept but changes nothing on screen; the run it frees goes to a.
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    Q_EMIT d.preview_ready(b, red);
    ASSERT_TRUE(test::wait_until([&d, &b] { return d._previews.contains(b); }));
    EXPECT_EQ(d._pop->text(), "Loading preview...");
    EXPECT_TRUE(d._in_flight.contains(a));
    // a's run finds no file: the failure shows and is cached.
    ASSERT_TRUE(test::wait_until([&d, &a] { return d._previews.contains(a); }));
    EXPECT_EQ(d._pop->text(), "No picture for this file");
    EXPECT_FALSE(d._in_flight.contains(a));

    // Firing again for a runs nothing new; b shows its picture at once.
    d.hover_fire();
    EXPECT_FALSE(d._in_flight.contains(a));
    d.hover_cell(row_of(b), 1);
    EXPECT_FALSE(d._pop->isVisible());
    ASSERT_TRUE(test::wait_until([&d] { return d._pop->isVisible(); }));  // the timer fires
    EXPECT_TRUE(d._pop->text().isEmpty());
    EXPECT_FALSE(d._pop->pixmap().isNull());
    // Along the same row the popup is only dragged.
    d.hover_cell(row_of(b), 2);
    EXPECT_TRUE(d._pop->isVisible());
    EXPECT_FALSE(d._hover_timer->isActive());

    // Leaving the cells, or pressing in them, hides it and forgets the file.
    QEvent leave(QEvent::Leave);
    EXPECT_FALSE(d.eventFilter(d._viewport, &leave));
    EXPECT_FALSE(d._pop->isVisible());
    EXPECT_TRUE(d._hover_path.isEmpty());
    d._in_flight.clear();
}

TEST(HealthHover, PopupStaysOnTheScreenAtItsEdges) {
    lt::detail::PreviewPop pop;
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QRect g = QApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(g.center());
    if (QCursor::pos() != g.center()) GTEST_SKIP() << "this platform can't place the mouse";
    pop.show_at(img, QString());
    EXPECT_EQ(pop.pos(), g.center() + QPoint(18, 18));
    const QPoint corner = g.bottomRight() - QPoint(5, 5);
    QCursor::setPos(corner);
    pop.show_at(img, QString());
    EXPECT_EQ(pop.pos(), corner - QPoint(pop.width() + 12, pop.height() + 12));
    pop.show_at(QImage(), QStringLiteral("No picture for this file"));
    EXPECT_EQ(pop.text(), "No picture for this file");
    EXPECT_TRUE(pop.pixmap().isNull());
}
}  // namespace VELMORA_UNITY_ID
