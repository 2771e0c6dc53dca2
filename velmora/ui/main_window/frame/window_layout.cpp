// The host window's docks: the six blocks around the library, their first arrangement, the
// layout lock, the block heights and live text widths that follow the text size, and the layout
// reset.

#include "velmora/ui/main_window/frame/window_layout.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/frame/host_logic_layout.h"
#include "velmora/ui/main_window/engines/pad_button.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/widgets/waveform.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace velmora::ui {

VELMORA_LOGGER(lcDocks, "velmora.ui.main_window")

WindowLayout::WindowLayout(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

void WindowLayout::build_docks() {
    QMainWindow& w = _host.ctx.window;
    QWidget* const controls = _host.ui.layout.controls_block;
    QWidget* const pads = _host.ui.layout.pads_block;
    w.setDockNestingEnabled(true);
    w.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    struct Row {
        const char* key;
        const char* title;
        QWidget* widget;
        Qt::DockWidgetArea area;
    };
    const Row rows[] = {
        {"controls", "Controls", controls, Qt::TopDockWidgetArea},
        {"rotation", "Singer Rotation", _host.ui.layout.rot_panel, Qt::RightDockWidgetArea},
        {"preview", "Video Preview", _host.ui.layout.preview_panel, Qt::RightDockWidgetArea},
        {"queue", "Singer Queue", _host.ui.layout.queue_panel, Qt::RightDockWidgetArea},
        {"waveform", "Waveform", _host.ui.strip.wave, Qt::BottomDockWidgetArea},
        {"soundboard", "Soundboard + Memes", pads, Qt::BottomDockWidgetArea},
    };
    _docks.clear();
    for (const Row& r : rows) {
        auto* dock = new QDockWidget(QString::fromUtf8(r.title), &w);
        dock->setObjectName(QStringLiteral("dock_") + QString::fromUtf8(r.key));
        dock->setWidget(r.widget);
        w.addDockWidget(r.area, dock);
        _docks.insert(QString::fromUtf8(r.key), dock);
    }
    _docks[QStringLiteral("waveform")]->setTitleBarWidget(new QWidget);

    w.setCentralWidget(_host.ui.sections.center);

    QDockWidget* rot = _docks[QStringLiteral("rotation")];
    QDockWidget* pre = _docks[QStringLiteral("preview")];
    QDockWidget* que = _docks[QStringLiteral("queue")];
    QDockWidget* wav = _docks[QStringLiteral("waveform")];
    QDockWidget* snd = _docks[QStringLiteral("soundboard")];
    w.splitDockWidget(rot, pre, Qt::Horizontal);
    w.splitDockWidget(pre, que, Qt::Vertical);
    w.splitDockWidget(wav, snd, Qt::Vertical);
    w.resizeDocks({rot, pre}, {340, 480}, Qt::Horizontal);
    w.resizeDocks({pre, que}, {300, 320}, Qt::Vertical);
    w.resizeDocks({wav, snd}, {64, 90}, Qt::Vertical);

    _host.ctx.connect(pre, &QDockWidget::topLevelChanged, this, "build_docks",
                      [this](bool) { _host.ctx.later(300, this, "preview_surface_moved", [this] { Q_EMIT preview_surface_moved(); }); });

    controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pads->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _host.ui.strip.wave->setMinimumHeight(34);
    _host.ui.layout.preview_panel->setMinimumWidth(180);
    apply_block_heights();
    _default_layout = w.saveState();
}

void WindowLayout::set_layout_locked(bool locked) {
    const QDockWidget::DockWidgetFeatures features =
        locked ? QDockWidget::NoDockWidgetFeatures
               : (QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable | QDockWidget::DockWidgetClosable);
    for (auto it = _docks.cbegin(); it != _docks.cend(); ++it) {
        QDockWidget* dock = it.value();
        dock->setFeatures(features);
        if (locked || it.key() == QStringLiteral("waveform")) {
            dock->setTitleBarWidget(new QWidget);
        } else {
            QWidget* old = dock->titleBarWidget();
            dock->setTitleBarWidget(nullptr);
            delete old;
        }
    }
    _host.ctx.settings.set(config::setting::LayoutLocked, locked);
    if (_host.ui.layout.act_lock) _host.ui.layout.act_lock->setChecked(locked);
    if (_host.ui.layout.pads_block) _host.ctx.later(0, this, "apply_block_heights", [this] { apply_block_heights(); });
}

void WindowLayout::place_lock_entry(QMenu* view) {
    _host.ctx.connect(_host.ui.layout.act_lock, &QAction::toggled, &_host.ctx.window, "set_layout_locked",
                      [this](bool on) { set_layout_locked(on); });
    view->addAction(_host.ui.layout.act_lock);
}

// ---- block heights and live text widths ------------------------------------------------------

namespace {

// The width the widest of `texts` needs on `button` in bold (a toggled button's text turns bold).
int widest(QPushButton* button, const QStringList& texts) {
    button->ensurePolished();
    QFont bold = button->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    int w = 0;
    for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t));
    return w + 34;
}

// A dock's slim title bar on a short screen: a grip that the dock is dragged by and
// double-clicked to float (its mouse presses go on to the dock), with the title as its tip.
constexpr int GRIP_HEIGHT = 8;
const QLatin1String GRIP_NAME("dockGrip");

bool is_grip(const QWidget* w) { return w && w->objectName() == GRIP_NAME; }

QWidget* make_grip(const QString& title) {
    auto* grip = new QWidget;
    grip->setObjectName(GRIP_NAME);
    grip->setFixedHeight(GRIP_HEIGHT);
    grip->setToolTip(title);
    grip->setCursor(Qt::SizeAllCursor);
    return grip;
}

// Where the blocks take a smaller text than the window (a large text size on a short screen),
// each dock's own title bar becomes a slim grip too. A locked layout's bare bars and the
// waveform's stay as they are.
void fit_dock_titles(const QHash<QString, QDockWidget*>& docks, bool slim) {
    for (auto it = docks.cbegin(); it != docks.cend(); ++it) {
        QDockWidget* dock = it.value();
        QWidget* bar = dock->titleBarWidget();
        if (bar && !is_grip(bar)) continue;
        if (slim && !bar) {
            dock->setTitleBarWidget(make_grip(dock->windowTitle()));
        } else if (!slim && bar) {
            dock->setTitleBarWidget(nullptr);
            delete bar;
        }
    }
}

}  // namespace

void WindowLayout::apply_block_heights() {
    if (on_block_heights_pass) on_block_heights_pass();
    QWidget* const pads = _host.ui.layout.pads_block;
    QWidget* const controls = _host.ui.layout.controls_block;
    WaveformWidget* const wave = _host.ui.strip.wave;
    const int h = _host.ctx.window.fontMetrics().height();
    // The pads follow their own block's text size (smaller than the window's on a short screen).
    pads->ensurePolished();
    // Then the rotation between the blocks needs every line it can get: the title bars and the
    // waveform give up their room.
    const bool compact = pads->fontMetrics().height() < h;
    fit_dock_titles(_docks, compact);
    const host_logic::BlockHeights b = host_logic::block_heights(pads->fontMetrics().height());
    // Pads whose text takes two lines at the present width (large text, a narrow window) are taller.
    const QList<QPushButton*>& pad_buttons = _host.soundboard.pad_buttons();
    const QList<QPushButton*>& meme_buttons = _host.soundboard.meme_buttons();
    const int pad_h = pad_bank_height(pad_buttons, b.pad);
    const int meme_h = pad_bank_height(meme_buttons, b.meme);
    for (QPushButton* p : pad_buttons) p->setFixedHeight(pad_h);
    for (QPushButton* m : meme_buttons) m->setFixedHeight(meme_h);
    if (QLayout* grid = pads->layout()) grid->setContentsMargins(6, 6, 6, 6);
    pads->setFixedHeight(b.pads_block + (pad_h - b.pad) + (meme_h - b.meme));
    // The stop-effects button is 64 px wide, wider when its text needs more (larger text sizes).
    if (QPushButton* btn_fx_stop = _host.soundboard.btn_fx_stop()) {
        btn_fx_stop->ensurePolished();
        btn_fx_stop->setFixedWidth(std::max(64, btn_fx_stop->sizeHint().width()));
    }
    if (QLayout* l = controls->layout()) {
        l->invalidate();
        l->activate();
    }
    // Its rows wrap when the block is narrower than they are: once shown it is as tall as its
    // lines at its present width (the size hint's height when every row fits on one line).
    int controls_h = controls->sizeHint().height();
    if (controls->isVisible() && controls->hasHeightForWidth())
        controls_h = controls->heightForWidth(controls->width());
    controls->setFixedHeight(controls_h);
    controls->updateGeometry();
    wave->setMaximumHeight(compact ? wave->minimumHeight() : host_logic::block_heights(h).wave_max);
    fix_live_widths();

    // The heights are read after the widths pass: it may have changed the controls block.
    const std::pair<const char*, int> blocks[] = {
        {"controls", controls->height()},
        {"waveform", wave->maximumHeight()},
        {"soundboard", pads->height()},
    };
    for (const auto& [key, height] : blocks) {
        QDockWidget* dock = _docks.value(QString::fromLatin1(key));
        if (!dock) continue;
        // A dock's title bar follows the dock's own text size (smaller on a short screen).
        dock->ensurePolished();
        dock->setMaximumHeight(height + host_logic::dock_top(dock->titleBarWidget() != nullptr,
                                                             dock->fontMetrics().height()));
    }
}

// The blocks whose height follows their width (the controls' wrapped rows, two-line pads) learn
// their width only as the window is shown; their width watches settle them a turn later, which
// would draw the whole window twice as it first appears. Settled here instead, before the window
// is mapped, the first frame is already the final one (the watches then find nothing to do).
void WindowLayout::settle_first_frame() {
    if (_blocks_settled || !_host.ui.layout.pads_block || !_host.ui.layout.controls_block) return;
    _blocks_settled = true;
    _host.ctx.guarded("settle_first_frame", [this] {
        apply_block_heights();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    });
}

void WindowLayout::fix_live_widths() {
    QLabel* const lbl_time = _host.ui.song.lbl_time;
    QPushButton* const btn_restart = _host.ui.transport.btn_restart;
    QPushButton* const btn_play = _host.ui.song.btn_play;
    QPushButton* const btn_stop = _host.ui.transport.btn_stop;
    QPushButton* const btn_mute = _host.ui.song.btn_mute;
    QPushButton* const btn_next = _host.ui.transport.btn_next;
    QPushButton* const btn_display = _host.ui.screens.btn_display;
    QPushButton* const btn_requests = _host.ui.requests.btn_requests;
    try {
        lbl_time->ensurePolished();
        lbl_time->setFixedWidth(lbl_time->fontMetrics().horizontalAdvance(QStringLiteral("88:88 / 88:88  (-88:88)")) +
                                16);
        const QList<QPushButton*> transport = {btn_restart, btn_play, btn_stop, btn_mute};
        for (QPushButton* b : {btn_restart, btn_play, btn_stop, btn_mute, btn_next, btn_display}) b->ensurePolished();
        int wt = 0;
        for (QPushButton* b : transport) wt = std::max(wt, widest(b, {b->text()}));
        const int ws = std::max({widest(btn_display, {host_logic::display_button_text(false), host_logic::display_button_text(true)}),
                                 widest(btn_next, {btn_next->text()}), widest(btn_display, {btn_display->text()})});
        int hb = 0;
        for (QPushButton* b : transport) hb = std::max(hb, b->sizeHint().height());
        for (QPushButton* b : transport) {
            b->setMinimumWidth(wt);
            b->setFixedHeight(hb);
        }
        for (QPushButton* b : {btn_next, btn_display}) {
            b->setMinimumWidth(ws - 8);
            b->setFixedHeight(hb);
        }
        // The controls block again, from the button heights just fixed: one nested pass only.
        if (!_docks.isEmpty() && !_in_block_heights) {
            _in_block_heights = true;
            try {
                apply_block_heights();
            } catch (...) {
                _in_block_heights = false;
                throw;
            }
            _in_block_heights = false;
        }
        btn_requests->setMinimumWidth(widest(btn_requests, {QStringLiteral("📥 Requests (99)")}));
        const std::pair<QLabel*, const char*> pills[] = {
            {_host.ui.song.lbl_key, "-12"},      {_host.ui.song.lbl_tempo, "150%"},      {_host.ui.song.lbl_sync, "-2000ms"},
            {_host.ui.queue.lbl_item_key, "-12"}, {_host.ui.queue.lbl_item_tempo, "150%"},
        };
        for (const auto& [label, sample] : pills) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFixedWidth(QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(sample)) + 16);
        }
    } catch (...) {
        log::exception(lcDocks(), QStringLiteral("fix live widths"));
    }
}

// ---- layout reset ----------------------------------------------------------------------------

void WindowLayout::reset_layout() {
    Q_EMIT section_wanted(0);
    for (const char* key : host_logic::DOCK_KEYS) {
        QDockWidget* dock = _docks.value(QString::fromLatin1(key));
        if (!dock) continue;
        dock->setFloating(false);
        dock->show();
    }
    _host.ctx.window.restoreState(_default_layout);
    refit_to_screen();
    _host.ctx.later(300, this, "reset_layout", [this] { Q_EMIT preview_surface_moved(); });
    _host.ctx.later(350, this, "reset_layout", [this] { _host.ctx.outputs_changed(); });
    _host.ctx.status(QStringLiteral("Layout reset to default"));
}

// ---- the blocks' text size -------------------------------------------------------------------

void WindowLayout::style_blocks(int pt) {
    QScreen* scr = _host.ctx.window.screen();
    const int cap = host_logic::block_text_pt(pt, scr ? scr->availableGeometry().height() : 0);
    const QString sheet = cap < pt ? config::build_qss(_host.ctx.theme, cap) : QString();
    // On the docks, so that their title bars take the smaller size too.
    for (const char* key : {"controls", "soundboard"})
        if (QWidget* dock = _docks.value(QString::fromLatin1(key)); dock && dock->styleSheet() != sheet)
            dock->setStyleSheet(sheet);
}

}  // namespace velmora::ui
