// The two wheel filters fed synthetic wheel events: notches gathered from small deltas, turns
// back, several notches at once, what passes through to the widget or view.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/widgets/one_row_wheel.h"
#include "velmora/ui/widgets/stepper.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"

#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using ui::OneRowWheel;
using ui::WheelStep;

namespace {

// Sends hand-made wheel turns through the two filters and checks what they did, what remainder
// they kept and what they let through. A turn is an angle delta, where 120 makes one notch, plus
// modifiers. The counting filter has to be installed before the filter under test, because Qt runs
// the newest filter first and the counter then sees only what was not consumed. The scrolling
// tests build a real view with a long model and read the result from its scroll bar.
struct Turn {
    int dx, dy;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// Sends one wheel event to `to`; true when something consumed it before the widget's own handling.
bool send_wheel(QWidget* to, Turn t) {
    const QPointF at(5, 5);
    // The pixel delta is left empty, so the whole turn is in the angle delta.
    QWheelEvent ev(at, to->mapToGlobal(at), QPoint(), QPoint(t.dx, t.dy), Qt::NoButton, t.mods, Qt::NoScrollPhase,
                   false);
    return QCoreApplication::sendEvent(to, &ev);
}

// Counts the events of some types that reach it (installed first, so it runs after later filters).
class Reached : public QObject {
public:
    explicit Reached(QObject* watched) { watched->installEventFilter(this); }
    // Only presses are counted, so a key click adds one and not two. Returning false lets the
    // event go on to the widget.
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::Wheel) ++wheels;
        if (ev->type() == QEvent::KeyPress || ev->type() == QEvent::MouseButtonPress) ++others;
        return false;
    }
    int wheels = 0, others = 0;
};

TEST(WheelStep, NotchesBecomeClicks) {
    struct Case {
        const char* name;
        std::vector<Turn> turns;
        // Expected calls of the two actions and the signed remainder, always smaller than one
        // notch.
        int plus, minus, acc;
    };
    // Deltas are summed and whole notches taken out, cut towards zero: 100 + 40 = 140 gives one
    // click and leaves 20, and -130 gives one click the other way and leaves -10.
    const Case cases[] = {
        {"one notch away", {{0, 120}}, 1, 0, 0},
        {"one notch towards", {{0, -120}}, 0, 1, 0},
        {"touchpad deltas add up", {{0, 30}, {0, 30}, {0, 30}, {0, 30}}, 1, 0, 0},
        {"a turn back cancels", {{0, 100}, {0, -100}}, 0, 0, 0},
        {"the rest waits", {{0, 100}, {0, 40}}, 1, 0, 20},
        {"three notches in one event", {{0, -360}}, 0, 3, 0},
        {"horizontal only", {{120, 0}}, 0, 0, 0},
        {"modifiers are not looked at", {{0, 120, Qt::ControlModifier}}, 1, 0, 0},
        {"a negative rest keeps its sign", {{0, -130}}, 0, 1, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        Reached reached(&w);
        int plus = 0, minus = 0;
        // Takes the minus action before the plus action. The filter is a child of the first
        // widget, so it is deleted together with w.
        auto* f = new WheelStep({&w}, [&] { ++minus; }, [&] { ++plus; });
        for (const Turn& t : c.turns) EXPECT_TRUE(send_wheel(&w, t));
        EXPECT_EQ(plus, c.plus);
        EXPECT_EQ(minus, c.minus);
        EXPECT_EQ(f->acc(), c.acc);
        EXPECT_EQ(reached.wheels, 0);  // every wheel event is consumed
    }
}

TEST(WheelStep, OtherEventsPassAndAGroupSharesOneCount) {
    QWidget a, b;
    Reached ra(&a);
    int plus = 0;
    // Filters on the stack are declared after their widgets and so are destroyed first; the widget
    // then has no child left to delete twice.
    WheelStep f({&a, &b}, [] {}, [&] { ++plus; }, nullptr, false);
    send_wheel(&a, {0, 60});
    send_wheel(&b, {0, 60});
    // 60 on each widget makes one notch of 120 only if the group shares its sum; separate sums
    // would give no click.
    EXPECT_EQ(plus, 1);
    QTest::keyClick(&a, Qt::Key_A);
    QTest::mousePress(&a, Qt::LeftButton);
    EXPECT_EQ(ra.others, 2);
}

TEST(WheelStep, AFailingActionLetsTheNextNotchRun) {
    log::setup_logging(config::LOG_DIR());
    QWidget w;
    int calls = 0;
    WheelStep f(
        {&w}, [] {},
        [&] {
            // Only the first call throws. The single event of 240 holds two notches, so a count of
            // 2 shows that the exception neither ended the loop nor escaped through the event
            // delivery.
            if (++calls == 1) throw std::runtime_error("pill gone");
        },
        nullptr, false);
    EXPECT_TRUE(send_wheel(&w, {0, 240}));
    EXPECT_EQ(calls, 2);
    // Logging is shut down before the file is read back.
    log::shutdown_logging();
    const QString log = test::read_log();
    // The newline right after the message pins that the exception's own text comes on a later
    // line.
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR [MainThread] velmora.ui.stepper: wheel step failed\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("pill gone")));
}

TEST(WheelStep, TooltipHintIsAddedOnce) {
    const QString hint = QStringLiteral("(mouse wheel works here too)");
    struct Case {
        QString before;
        bool tip;
        QString after;
    };
    // An empty tooltip becomes the hint without a leading line break, and one that already ends in
    // the hint stays as it is.
    const Case cases[] = {
        {QStringLiteral("Volume"), true, QStringLiteral("Volume\n") + hint},
        {QString(), true, hint},
        {QStringLiteral("Volume\n") + hint, true, QStringLiteral("Volume\n") + hint},
        {QStringLiteral("Volume"), false, QStringLiteral("Volume")},
    };
    for (const Case& c : cases) {
        QWidget w;
        w.setToolTip(c.before);
        WheelStep first({&w}, [] {}, [] {}, nullptr, c.tip);
        // The second filter on the same widget finds the hint in place and must not add it again.
        WheelStep second({&w}, [] {}, [] {}, nullptr, c.tip);
        EXPECT_EQ(w.toolTip(), c.after) << c.before.toStdString();
    }
}

TEST(WheelStep, LivesWithItsFirstWidgetAndNeedsOne) {
    auto* w = new QWidget;
    // QPointer turns null when its object is deleted, which makes the deletion through the parent
    // visible below.
    QPointer<WheelStep> f = new WheelStep({w}, [] {}, [] {});
    EXPECT_EQ(f->parent(), w);
    delete w;
    EXPECT_TRUE(f.isNull());
    // With no widget there is nothing to watch or to belong to, so the constructor throws.
    EXPECT_THROW(WheelStep({}, [] {}, [] {}), ValueError);
}

// A view whose size hint for row 0 is set by the test (0 or less: no usable hint).
template <class View>
class Hinted : public View {
public:
    // -1 passes the question on to the real view; any other number is returned as the height, with
    // 0 standing for no usable hint.
    int hint = -1;
    int sizeHintForRow(int row) const override { return hint == -1 ? View::sizeHintForRow(row) : hint; }
};

// Combines the scroll unit with where a row's height can come from: 22 from the items, the table
// header's size, or nowhere.
enum class Kind { ListPerItem, ListPerPixel22, TablePerPixelNoHint, ListPerPixelNoHint };

// A view does not take ownership of its model, so the two are handed over together.
struct ViewSetup {
    std::unique_ptr<QAbstractItemView> view;
    std::unique_ptr<QStandardItemModel> model;
};

ViewSetup make_view(Kind kind) {
    ViewSetup s;
    s.model = std::make_unique<QStandardItemModel>();
    // 300 rows of 22 pixels in a view 160 high leave a scroll range well beyond the start values
    // used below.
    for (int i = 0; i < 300; ++i) {
        auto* item = new QStandardItem(QStringLiteral("row %1").arg(i));
        item->setSizeHint(QSize(100, 22));
        s.model->appendRow(item);
    }
    if (kind == Kind::TablePerPixelNoHint) {
        auto* t = new Hinted<QTableView>;
        t->hint = 0;
        // Differs from the items' 22, so a move by 37 can only come from the header.
        t->verticalHeader()->setDefaultSectionSize(37);
        s.view.reset(t);
    } else {
        auto* l = new Hinted<QListView>;
        if (kind == Kind::ListPerPixelNoHint) l->hint = 0;
        s.view.reset(l);
    }
    s.view->setModel(s.model.get());
    s.view->setVerticalScrollMode(kind == Kind::ListPerItem ? QAbstractItemView::ScrollPerItem
                                                            : QAbstractItemView::ScrollPerPixel);
    s.view->resize(240, 160);
    // The scroll bar gets its real range once the view is shown and laid out.
    s.view->show();
    return s;
}

TEST(OneRowWheel, OneNotchIsOneRow) {
    struct Case {
        const char* name;
        Kind kind;
        int start;
        std::vector<Turn> turns;
        int value;   // -1: the view's own handling decides
        int accum;
        int passed;  // wheel events that reached the view
    };
    // A turn away from the user lowers the scroll value. Per item, 250 from row 50 gives two rows
    // up, 48, and leaves 10. Per pixel, two notches down from 400 give 400 + 2 * 22 = 444. Turns
    // with ctrl or without a vertical part go to the view and leave the sum at 40.
    const Case cases[] = {
        {"away is one row up", Kind::ListPerItem, 50, {{0, 120}}, 49, 0, 0},
        {"towards is one row down", Kind::ListPerItem, 50, {{0, -120}}, 51, 0, 0},
        {"small deltas add up", Kind::ListPerItem, 50, {{0, 40}, {0, 40}, {0, 40}}, 49, 0, 0},
        {"just short of a notch", Kind::ListPerItem, 50, {{0, -119}}, 50, -119, 0},
        {"then the last bit", Kind::ListPerItem, 50, {{0, -119}, {0, -1}}, 51, 0, 0},
        {"two notches and a rest", Kind::ListPerItem, 50, {{0, 250}}, 48, 10, 0},
        {"cut towards zero", Kind::ListPerItem, 50, {{0, -250}}, 52, -10, 0},
        {"a turn back", Kind::ListPerItem, 50, {{0, 100}, {0, -100}}, 50, 0, 0},
        {"at the top", Kind::ListPerItem, 0, {{0, 120}, {0, 120}}, 0, 0, 0},
        {"ctrl is the view's own", Kind::ListPerItem, 50, {{0, 40}, {0, 120, Qt::ControlModifier}}, -1, 40, 1},
        {"horizontal is the view's own", Kind::ListPerItem, 50, {{0, 40}, {120, 0}}, 50, 40, 1},
        {"shift is not looked at", Kind::ListPerItem, 50, {{0, 120, Qt::ShiftModifier}}, 49, 0, 0},
        {"per pixel moves a row's height", Kind::ListPerPixel22, 400, {{0, 120}}, 378, 0, 0},
        {"per pixel, two notches down", Kind::ListPerPixel22, 400, {{0, -240}}, 444, 0, 0},
        {"no row hint: the header's size", Kind::TablePerPixelNoHint, 400, {{0, -120}}, 437, 0, 0},
        {"no row hint in a list: one pixel", Kind::ListPerPixelNoHint, 400, {{0, 120}}, 399, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewSetup s = make_view(c.kind);
        QScrollBar* sb = s.view->verticalScrollBar();
        // setValue clamps to the current maximum, so the range must have grown first; per item it
        // counts rows and never reaches the 500 asked of pixel scrolling.
        ASSERT_TRUE(test::wait_until([&] { return sb->maximum() > 500 || (c.kind == Kind::ListPerItem && sb->maximum() > 100); }, 10000));
        sb->setValue(c.start);
        // Wheel events go to the viewport and not to the view itself, so the counter is installed
        // there, ahead of the filter under test.
        Reached reached(s.view->viewport());
        auto* f = new OneRowWheel(s.view.get());
        EXPECT_EQ(f->parent(), s.view.get());
        for (const Turn& t : c.turns) send_wheel(s.view->viewport(), t);
        // With ctrl the resulting position is up to the view; only the sum and the passed event
        // are checked then.
        if (c.value >= 0) {
            EXPECT_EQ(sb->value(), c.value);
        }
        EXPECT_EQ(f->accum, c.accum);
        EXPECT_EQ(reached.wheels, c.passed);
    }
}

}  // namespace
}  // namespace VELMORA_UNITY_ID
