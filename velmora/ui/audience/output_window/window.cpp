// The output window's construction and its own window events: closing, double-clicks, keys and
// the user's maximizing.

#include "velmora/ui/audience/output_window.h"

#include "velmora/base/log.h"
#include "velmora/ui/guard.h"
#include "velmora/ui/audience/output_window/log.h"
#include "velmora/platform/windows/window_owner.h"
#include "velmora/platform/windows/window_system.h"
#include "velmora/ui/audience/break_screen.h"
#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/cdg_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::ui {

namespace {
constexpr int FX_WATCH_MS = 700;
}

OutputWindow::OutputWindow(int index_, cdg::CdgRenderer& renderer, const QString& mpv_path, const QString& hwdec)
    : QWidget(nullptr), index(index_), set_owner(platform::set_window_owner) {
    setWindowTitle(QStringLiteral("Velmora Host - Vid %1").arg(index + 1));
    // The audience's screen: shown, raised or changed, it leaves the keyboard with the host.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setStyleSheet(QStringLiteral("background: black;"));
    resize(960, 540);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    stack = new QStackedWidget(this);
    video = new VideoSurface();
    cdg_view = new CdgView(renderer);
    break_screen = new BreakScreen();
    audio_screen = new BreakScreen();
    fx_surface = new VideoSurface();
    bgm_surface = new VideoSurface();
    // The order makes each page's index its constant.
    for (QWidget* page : {static_cast<QWidget*>(video), static_cast<QWidget*>(cdg_view),
                          static_cast<QWidget*>(break_screen), static_cast<QWidget*>(audio_screen),
                          static_cast<QWidget*>(fx_surface), static_cast<QWidget*>(bgm_surface)})
        stack->addWidget(page);
    // Creating one native child creates its native siblings too: the music-video surface stays
    // without a native window until its player asks for its id (which makes it native again).
    bgm_surface->setAttribute(Qt::WA_NativeWindow, false);
    layout->addWidget(stack, 1);
    marquee = new MarqueeStrip(this);
    layout->addWidget(marquee, 0);

    base_page = PAGE_BREAK;
    stack->setCurrentIndex(PAGE_BREAK);
    screen_index = -1;
    allow_close = false;
    marquee_on = true;
    marquee_pct_break = 10.0;
    marquee_pct_song = 8.0;
    marquee_speed_base = 2.0;

    // Only Vid 1's clips are heard; no clip player decodes in hardware.
    QStringList fx_args{QStringLiteral("--hwdec=no"), QStringLiteral("--audio-exclusive=no")};
    if (index != 0) fx_args << QStringLiteral("--aid=no") << QStringLiteral("--mute=yes");
    fx = new mpvplayer::MpvProcess(QStringLiteral("fx%1").arg(index + 1), mpv_path, fx_args,
                                   index == 0 ? mpvplayer::DEVICE_OBSERVE : QStringList{}, this);
    if (index == 0) fx_device = mpvplayer::DeviceWatch::attach(*fx, QStringLiteral("clips"));
    window_guard().connect(fx, &mpvplayer::MpvProcess::end_file, this, "fx_end", &OutputWindow::fx_end);
    window_guard().connect(fx, &mpvplayer::MpvProcess::crashed, this, "_finish_fx", [this] { _finish_fx(); });

    fx_playing = false;
    _hwdec = hwdec;
    _mpv_path = mpv_path;
    bgmv = nullptr;
    _fx_loading = false;
    _fx_started = 0.0;

    _fx_watch = new QTimer(this);
    _fx_watch->setInterval(FX_WATCH_MS);
    window_guard().connect(_fx_watch, &QTimer::timeout, this, "fx_check", &OutputWindow::fx_check);

    // The players' surfaces get their native windows now, before anything is shown; the
    // music-video surface gets its own when its player first starts.
    (void)video->wid();
    (void)fx_surface->wid();
    // Remembers the top-level native window they were made in.
    _renew_native_surfaces();

    window_guard().connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, "OutputWindow", [this](QWindow* now) {
        if (!now) return;
        QWidget* top = QWidget::find(now->winId());
        if (top && !qobject_cast<OutputWindow*>(top->window())) _keyboard_owner = now;
    });
}

OutputWindow::~OutputWindow() = default;

void OutputWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Not accepting the keyboard is a wish Wayland ignores: the host's window gets it back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && _keyboard_owner &&
        _keyboard_owner->isVisible() && platform::windowing() == platform::Windowing::Wayland) {
        log::info(lcOutput(), QStringLiteral("Vid %1 was given the keyboard; handing it back").arg(index + 1));
        _keyboard_owner->requestActivate();
    }
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) && !_full_mode)
        Q_EMIT maximized();
}

void OutputWindow::closeEvent(QCloseEvent* event) {
    if (allow_close) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

void OutputWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (_full_mode)
        Q_EMIT escape();
    else
        showMaximized();
    event->accept();
}

void OutputWindow::keyPressEvent(QKeyEvent* event) { event->ignore(); }

}  // namespace velmora::ui
