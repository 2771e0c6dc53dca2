// Reading order: rectangles taken line by line from the top, each line from the left; the Tab
// stops of a widget tree in that order, block by block; and the buttons put back at the end of
// the chain after a page made later.

#include "velmora/ui/widgets/reading_order.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace VELMORA_UNITY_ID {
using namespace velmora;

namespace {

// The Tab stops of `win` in the order Tab reaches them now.
QList<QWidget*> chain_of(QWidget* win) {
    QList<QWidget*> out;
    for (QWidget* w = win->nextInFocusChain(); w && w != win; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(win) && w->isEnabled() &&
            !w->focusProxy() && w->window() == win)
            out << w;
    return out;
}

QPushButton* button(const QString& text, QWidget* parent = nullptr) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(text);
    return b;
}

QStringList names(const QList<QWidget*>& ws) {
    QStringList out;
    for (QWidget* w : ws) out << w->objectName();
    return out;
}

}  // namespace

TEST(ReadingOrder, LinesFromTheTopEachFromTheLeft) {
    const struct {
        const char* what;
        QList<QRect> rects;
        QList<int> order;
    } cases[] = {
        {"nothing", {}, {}},
        {"one line, tops a little apart", {{200, 0, 50, 20}, {0, 0, 50, 20}, {100, 2, 50, 16}}, {1, 2, 0}},
        {"two lines", {{0, 30, 50, 20}, {60, 0, 50, 20}}, {1, 0}},
        {"a tall block and the short ones beside it",
         {{120, 40, 50, 30}, {0, 0, 100, 500}, {120, 0, 50, 30}}, {1, 2, 0}},
        {"a dock a pixel lower than the centre", {{300, 1, 100, 400}, {0, 0, 290, 400}}, {1, 0}},
        // The host window's blocks as they first stand: controls; library, rotation, preview
        // over the queue; waveform; soundboard.
        {"the host window",
         {{0, 645, 1600, 80}, {860, 330, 370, 265}, {0, 0, 1600, 90}, {605, 95, 250, 500}, {0, 95, 600, 500},
          {860, 95, 370, 230}, {0, 600, 1600, 40}},
         {2, 4, 3, 5, 1, 6, 0}},
        // Pads over memes with the stop button spanning both rows at the right.
        {"the soundboard",
         {{0, 38, 90, 28}, {100, 38, 90, 28}, {200, 0, 64, 66}, {0, 0, 90, 34}, {100, 0, 90, 34}},
         {3, 4, 2, 0, 1}},
        {"an empty rectangle still has a place", {{50, 10, 0, 0}, {0, 10, 40, 20}}, {1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::reading_order(c.rects), c.order) << c.what;
}

TEST(ReadingOrder, TabFollowsTheBlocksAndSkipsWhatItCannotReach) {
    // Made right to left and bottom up, as a window that builds its parts out of order.
    QWidget win;
    auto* outer = new QVBoxLayout(&win);
    auto* top = new QHBoxLayout;
    auto* left = new QWidget;
    auto* right = new QWidget;
    auto* left_col = new QVBoxLayout(left);
    auto* right_col = new QVBoxLayout(right);
    QPushButton* r2 = button(QStringLiteral("right 2"));
    QPushButton* r1 = button(QStringLiteral("right 1"));
    QPushButton* l2 = button(QStringLiteral("left 2"));
    auto* l1 = new QLineEdit;
    l1->setObjectName(QStringLiteral("left 1"));
    QPushButton* hidden = button(QStringLiteral("hidden"));
    QPushButton* off = button(QStringLiteral("off"));
    QPushButton* no_tab = button(QStringLiteral("no tab"));
    right_col->addWidget(r1);
    right_col->addWidget(r2);
    right_col->addWidget(off);
    left_col->addWidget(l1);
    left_col->addWidget(hidden);
    left_col->addWidget(l2);
    left_col->addWidget(no_tab);
    QPushButton* bottom = button(QStringLiteral("bottom"));
    outer->addWidget(bottom);
    outer->insertLayout(0, top);
    top->addWidget(right);
    top->insertWidget(0, left);
    hidden->hide();
    off->setEnabled(false);
    no_tab->setFocusPolicy(Qt::ClickFocus);
    // A window of its own inside: its controls are not this window's.
    auto* floating = new QWidget(&win, Qt::Tool);
    button(QStringLiteral("floating"), floating);
    win.resize(400, 300);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    floating->show();

    const QStringList expected{"left 1", "left 2", "right 1", "right 2", "bottom"};
    EXPECT_EQ(names(ui::tab_stops(&win)), expected);
    EXPECT_NE(names(chain_of(&win)), expected) << "the window was meant to be built out of order";
    ui::follow_reading_order(&win);
    EXPECT_EQ(names(chain_of(&win)), expected);
    // A control shown later takes its place at the next linking.
    hidden->show();
    ui::follow_reading_order(&win);
    EXPECT_EQ(names(chain_of(&win)), (QStringList{"left 1", "hidden", "left 2", "right 1", "right 2", "bottom"}));
}

TEST(ReadingOrder, ButtonsGoBackBehindAPageMadeAfterThem) {
    QWidget win;
    auto* lay = new QVBoxLayout(&win);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->addWidget(button(QStringLiteral("Save")));
    row->addWidget(button(QStringLiteral("Cancel")));
    lay->addWidget(button(QStringLiteral("first page")));
    lay->addWidget(buttons);
    // The next page joins the window after the buttons.
    auto* page = new QWidget;
    auto* page_lay = new QVBoxLayout(page);
    page_lay->addWidget(button(QStringLiteral("page 1")));
    page_lay->addWidget(button(QStringLiteral("page 2")));
    lay->insertWidget(1, page);
    EXPECT_EQ(names(chain_of(&win)), (QStringList{"first page", "Save", "Cancel", "page 1", "page 2"}));
    ui::put_last_in_tab_chain(buttons);
    EXPECT_EQ(names(chain_of(&win)), (QStringList{"first page", "page 1", "page 2", "Save", "Cancel"}));
    ui::put_last_in_tab_chain(buttons);  // already last: nothing moves
    EXPECT_EQ(names(chain_of(&win)), (QStringList{"first page", "page 1", "page 2", "Save", "Cancel"}));
    ui::put_last_in_tab_chain(nullptr);
}

}  // namespace VELMORA_UNITY_ID
