// The host window fits a laptop screen: its first size is no larger than the screen, and the
// control rows wrap onto further lines instead of widening the window, with every control whole
// and inside its block. The font is pinned to DejaVu Sans so the measures are known.

#include "tests/support/probes.h"
#include "tests/support/host_window.h"
#include "tests/support/wait.h"
#include "velmora/base/log.h"
#include "velmora/config/paths.h"
#include "velmora/ui/bgm_window/pill.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/engines/pad_button.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/main_window/frame/window_layout.h"
#include "velmora/ui/widgets/stepper.h"
#include "velmora/ui/widgets/wrap_row.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace VELMORA_UNITY_ID {
using namespace velmora;
using velmora::ui::MainWindow;

namespace {

class HostFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setup_logging(config::LOG_DIR());
        _font = QApplication::font();
        ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    }
    void TearDown() override {
        QApplication::setFont(_font);
        log::shutdown_logging();
    }
    // Lets the window's fitting run out: it goes in chains of zero-delay timers (a width seen,
    // then the block heights, then the layouts they ask for), each hop awaited in turn.
    static void settle() {
        for (int hop = 0; hop < 8; ++hop) ASSERT_TRUE(test::wait_for_zero_timers());
    }
    // The window at `pt`, shown at `width` x `height` once the themed sizes are in. Those sizes
    // are larger than the test screen, and the window pulls itself back inside its screen: once,
    // a while after a fresh layout is made, and then at each periodic on-screen check. On a slow
    // machine either would come after the resize and shrink the window under the checks, so the
    // resize waits for the first and the second is stopped.
    static void show_at(MainWindow& w, int width, int height) {
        bool refit = false;
        w.hooks().on_startup_task = [&refit](const QString& task) {
            if (task == QStringLiteral("_refit_to_screen")) refit = true;
        };
        w.show();
        settle();
        ASSERT_TRUE(test::wait_until([&refit] { return refit; }));
        w.hooks().on_startup_task = nullptr;
        settle();
        QTimer* onscreen = test::probe(w).timer_for(ui::WindowTimer::KeepOnScreen);
        ASSERT_NE(onscreen, nullptr);
        onscreen->stop();
        w.resize(width, height);
        settle();
        ASSERT_EQ(w.size(), QSize(width, height));
    }
    QFont _font;
};

// Every control of the two rows: each must be whole (as wide as its text asks) and inside the
// controls block.
std::vector<QWidget*> row_controls(MainWindow& w) {
    return {test::probe(w).widgets().song.btn_eq,   test::probe(w).music_control().pill(), test::probe(w).widgets().song.lbl_time,   test::probe(w).widgets().transport.btn_restart, test::probe(w).widgets().song.btn_play,
            test::probe(w).widgets().transport.btn_stop, test::probe(w).widgets().song.btn_mute,               test::probe(w).widgets().song.vol,        test::probe(w).widgets().song.lbl_key,     test::probe(w).widgets().song.lbl_tempo,
            test::probe(w).widgets().song.lbl_sync, test::probe(w).widgets().transport.btn_next,               test::probe(w).widgets().screens.btn_display};
}

}  // namespace

TEST_F(HostFitTest, FirstSizeIsNoLargerThanTheScreen) {
    test::HostWindow host;
    MainWindow& w = host.window();
    const QSize avail = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The test screen is smaller than 1500 x 900: the first size stays inside it, frame included.
    ASSERT_TRUE(avail.width() < 1500 || avail.height() < 900);
    EXPECT_LE(w.width(), avail.width() - 16);
    EXPECT_LE(w.height(), avail.height() - 40);
    EXPECT_EQ(w.size(), QSize(1500, 900).boundedTo(avail - QSize(16, 40)));
}

TEST_F(HostFitTest, LeastSizeAndRowsByTextSize) {
    struct Case {
        int pt, width, height, least_height;
        bool one_line;
    };
    // The default text size on a 1366 x 768 laptop, whole (the transport bar takes two lines
    // there) and on a 1920 wide screen (one line each); 14 pt and the largest size, 18 pt, as wide
    // as that laptop. The test screen is short, so at 14 and 18 pt the controls and soundboard
    // blocks take a smaller text size and both fit the laptop's height.
    const Case cases[] = {{10, 1366, 768, 768, false},
                          {10, 1920, 1080, 768, true},
                          {14, 1366, 768, 768, false},
                          {18, 1366, 768, 768, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt << " pt at " << c.width << "x" << c.height);
        test::HostWindow host(QByteArray(R"({"font_size": )") + QByteArray::number(c.pt) + "}");
        MainWindow& w = host.window();
        show_at(w, c.width, c.height);
        const QSize least = w.minimumSizeHint();
        EXPECT_LE(least.width(), c.width);
        EXPECT_LE(least.height(), c.least_height);
        EXPECT_EQ(w.width(), c.width);
        // On one line each the block is as tall as its size hint; wrapped rows make it taller.
        if (c.one_line) {
            EXPECT_EQ(test::probe(w).controls_block()->height(), test::probe(w).controls_block()->sizeHint().height());
        } else {
            EXPECT_GT(test::probe(w).controls_block()->height(), test::probe(w).controls_block()->sizeHint().height());
        }
        const QRect block = test::probe(w).controls_block()->rect();
        for (QWidget* x : row_controls(w)) {
            SCOPED_TRACE(QString::fromLatin1(x->metaObject()->className()).toStdString());
            const QRect r(x->mapTo(test::probe(w).controls_block(), QPoint(0, 0)), x->size());
            EXPECT_TRUE(block.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            if (auto* l = qobject_cast<QLabel*>(x)) {
                // A label's hint may still hold a measure from before the window was themed (the
                // first window of a test program); what matters is that its text fits.
                EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            } else {
                EXPECT_GE(x->width(), x->minimumSizeHint().width());
            }
            if (auto* b = qobject_cast<QPushButton*>(x)) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
        }
        // The two rows keep their order: on one line, or the later blocks on a later line.
        const auto at = [&](QWidget* x) { return x->mapTo(test::probe(w).controls_block(), QPoint(0, 0)); };
        EXPECT_LT(at(test::probe(w).widgets().song.btn_play).x(), at(test::probe(w).widgets().transport.btn_stop).x());
        EXPECT_LE(at(test::probe(w).widgets().song.btn_play).y(), at(test::probe(w).widgets().song.vol).y());
        EXPECT_TRUE(at(test::probe(w).widgets().transport.btn_next).y() > at(test::probe(w).widgets().song.lbl_key).y() || at(test::probe(w).widgets().transport.btn_next).x() > at(test::probe(w).widgets().song.lbl_sync).x());
    }
}

TEST_F(HostFitTest, PanelsWrapInsteadOfWideningTheWindow) {
    // At the largest text size the library tip and the rotation's header no longer set the
    // window's least width: the tip wraps, the singer count goes under the Requests button.
    test::HostWindow host(R"({"font_size": 18})");
    MainWindow& w = host.window();
    show_at(w, 1366, 1080);
    EXPECT_LE(w.centralWidget()->minimumSizeHint().width(), test::probe(w).controls_block()->minimumSizeHint().width() / 2);
    EXPECT_LT(test::probe(w).window_layout().docks().value(QStringLiteral("rotation"))->minimumSizeHint().width(),
              test::probe(w).widgets().requests.btn_requests->minimumWidth() + test::probe(w).widgets().rotation.lbl_rot_count->sizeHint().width());
    EXPECT_LE(w.minimumSizeHint().width(), 1366);
    // The stop-effects button is as wide as its text asks, at this size and at 10 pt.
    EXPECT_GE(w.soundboard().btn_fx_stop()->width(), w.soundboard().btn_fx_stop()->sizeHint().width());
    EXPECT_GT(w.soundboard().btn_fx_stop()->width(), 64);
}

TEST_F(HostFitTest, QueueNoteShowsAtTheRightEndAndGoesFirst) {
    const QString full = QStringLiteral("✓ saved for next time");
    test::HostWindow host(R"({"font_size": 10})");
    MainWindow& w = host.window();
    show_at(w, 1920, 1080);
    auto* row = qobject_cast<QBoxLayout*>(test::probe(w).queue_panel()->layout()->itemAt(2)->layout());
    ASSERT_NE(row, nullptr);
    auto* note = qobject_cast<QLabel*>(row->itemAt(row->count() - 1)->widget());  // the row's last item
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->toolTip(), QStringLiteral("Key and tempo changes are saved for this singer + song"));
    QWidget* faster = row->itemAt(row->count() - 2)->widget();
    ASSERT_NE(faster, nullptr);
    EXPECT_EQ(faster->toolTip(), QStringLiteral("Faster"));
    const int text_w = note->fontMetrics().horizontalAdvance(full);

    // At the first layout the note stands after the tempo controls, inside the panel. The queue
    // dock's first width is narrower than the row's controls and the whole note, so how much of
    // the note shows there (down to nothing) depends on the controls' measures; the cases below
    // give the row its widths.
    EXPECT_TRUE(note->isVisible());
    EXPECT_GE(note->x(), faster->geometry().right());
    EXPECT_LE(note->geometry().right(), test::probe(w).queue_panel()->contentsRect().right());

    // Narrower than the row's controls and the whole note: the note is cut short (with an
    // ellipsis), the controls keep their widths.
    std::vector<std::pair<QWidget*, int>> controls;
    int controls_w = 0;
    for (int i = 0; i < row->count() - 1; ++i) {
        QLayoutItem* it = row->itemAt(i);
        controls_w += it->sizeHint().width() + row->spacing();
        if (it->widget()) controls.emplace_back(it->widget(), it->widget()->width());
    }
    const QRect at = row->geometry();
    // With room for it, whole and at the right end.
    row->setGeometry(QRect(at.topLeft(), QSize(controls_w + text_w + 40, at.height())));
    EXPECT_EQ(note->text(), full);
    EXPECT_GE(note->width(), text_w + 40);
    EXPECT_EQ(note->geometry().right(), row->contentsRect().right());
    for (const auto& [x, before] : controls) EXPECT_EQ(x->width(), before);
    row->setGeometry(QRect(at.topLeft(), QSize(controls_w + text_w / 2, at.height())));
    EXPECT_GT(note->width(), 0);
    EXPECT_LT(note->width(), text_w);
    EXPECT_TRUE(note->text().endsWith(QStringLiteral("…"))) << note->text().toStdString();
    EXPECT_LE(note->fontMetrics().horizontalAdvance(note->text()), note->width());
    for (const auto& [x, before] : controls) EXPECT_EQ(x->width(), before);
}

TEST_F(HostFitTest, PadTextsFitTheirPads) {
    // A named pad and the empty ones, on a laptop at the two larger text sizes and on a big screen
    // at the default size. On the laptop (the test screen is short) the soundboard block takes a
    // smaller text size: the pads have room for one line, the longer meme keys ("Shift+F1") go
    // onto two lines (key, then name); on the big screen every text is on one line, as it reads.
    const QByteArray pads = R"("soundboard": [{"path": "/fx/airhorn.mp3", "label": "Horn"}], )"
                            R"("memes": [{"path": "/fx/boo.mp3", "label": "Boo"}])";
    struct Case {
        int pt, width, height;
        int pad_lines, meme_lines;
    };
    for (const Case& c : {Case{18, 1366, 768, 1, 2}, Case{14, 1366, 768, 1, 2}, Case{10, 1920, 1080, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.pt << " pt at " << c.width);
        test::HostWindow host("{" + pads + R"(, "font_size": )" + QByteArray::number(c.pt) + "}");
        MainWindow& w = host.window();
        show_at(w, c.width, c.height);
        int last_x = -1;
        for (const QList<QPushButton*>* bank : {&w.soundboard().pad_buttons(), &w.soundboard().meme_buttons()}) {
            ASSERT_EQ(bank->size(), 9);
            last_x = -1;
            for (QPushButton* b : *bank) {
                auto* pad = dynamic_cast<ui::PadButton*>(b);
                ASSERT_NE(pad, nullptr);
                SCOPED_TRACE(b->text().toStdString());
                const QString shown = test::probe(*pad).shown_text();
                const QStringList lines = shown.split(QLatin1Char('\n'));
                EXPECT_EQ(lines.size(), bank == &w.soundboard().pad_buttons() ? c.pad_lines : c.meme_lines);
                // Key and name kept whole and in their order.
                EXPECT_EQ(lines.join(QStringLiteral("  ")), b->text());
                // The size hint holds the text as drawn, and the pad is as large as that hint
                // across, and as high as its lines and frame.
                const QFontMetrics fm = b->fontMetrics();
                for (const QString& line : lines) EXPECT_LT(fm.horizontalAdvance(line), pad->sizeHint().width());
                EXPECT_GE(pad->sizeHint().height(), fm.height() * int(lines.size()));
                EXPECT_GE(b->width(), pad->sizeHint().width());
                EXPECT_GE(b->height(), pad->text_height() + 4);
                EXPECT_GT(b->x(), last_x);
                last_x = b->x();
            }
        }
        EXPECT_GT(w.soundboard().btn_fx_stop()->x(), last_x);
    }
}


TEST_F(HostFitTest, PadSizesFollowTextsFontAndStyle) {
    // A pad keeps what it measured; each change it depends on must reach what it answers. After
    // each change the pad answers as a new pad of the same bank would (text, width, font, sheet).
    QWidget bank;
    const auto make = [&bank](const QString& text, int width) {
        auto* p = new ui::PadButton(text, &bank);
        p->setObjectName(QStringLiteral("pad"));
        p->resize(width, 40);
        return p;
    };
    ui::PadButton* pad = make(QStringLiteral("F1  Airhorn"), 220);
    ui::PadButton* other = make(QStringLiteral("F2  Boo"), 220);
    const auto same_as_new = [&](const char* step) {
        SCOPED_TRACE(step);
        const std::unique_ptr<ui::PadButton> twin(make(pad->text(), pad->width()));
        EXPECT_EQ(test::probe(*pad).shown_text(), test::probe(*twin).shown_text());
        EXPECT_EQ(pad->sizeHint(), twin->sizeHint());
        EXPECT_EQ(pad->text_height(), twin->text_height());
    };
    same_as_new("one line");
    EXPECT_FALSE(test::probe(*pad).shown_text().contains(QLatin1Char('\n')));
    const QSize one_line = pad->sizeHint();

    // A neighbour with no room for one line takes the whole bank onto two.
    other->setText(QStringLiteral("F2  A boo that goes on for a good while longer than the pad"));
    same_as_new("neighbour's text");
    EXPECT_TRUE(test::probe(*pad).shown_text().contains(QLatin1Char('\n')));
    other->setText(QStringLiteral("F2  Boo"));
    same_as_new("neighbour's text back");
    EXPECT_EQ(pad->sizeHint(), one_line);

    pad->setText(QStringLiteral("F1  Air horn, long"));
    same_as_new("own text");
    pad->resize(120, 40);
    same_as_new("narrower");

    QFont larger = bank.font();
    larger.setPointSize(larger.pointSize() + 8);
    bank.setFont(larger);
    same_as_new("text size");
    EXPECT_GT(pad->text_height(), QFontMetrics(QApplication::font()).height());

    bank.setStyleSheet(QStringLiteral("QPushButton#pad { padding: 2px 30px; }"));
    same_as_new("style sheet");
}

TEST_F(HostFitTest, WrappedRowFollowsItsBlocks) {
    // The row keeps its measures between layout passes; a block that grows reaches them.
    QWidget holder;
    auto* row = new ui::WrapRow(6);
    holder.setLayout(row);
    auto* first = new QLabel(QStringLiteral("Key"));
    auto* second = new QLabel(QStringLiteral("Tempo"));
    row->add_widget(first);
    row->add_widget(second);
    const int width = first->sizeHint().width() + second->sizeHint().width() + 40;
    const int one_line = row->heightForWidth(width);
    const QSize hint = row->sizeHint();
    EXPECT_EQ(one_line, std::max(first->sizeHint().height(), second->sizeHint().height()));

    second->setText(QStringLiteral("Tempo, a good deal wider now"));
    EXPECT_GT(row->sizeHint().width(), hint.width());
    EXPECT_EQ(row->heightForWidth(width), first->sizeHint().height() + 6 + second->sizeHint().height());
    second->hide();
    holder.layout()->activate();
    EXPECT_EQ(row->heightForWidth(width), first->sizeHint().height());
}

}  // namespace VELMORA_UNITY_ID
