// The section tabs (Karaoke and Background Music) in the menu bar's corner, the music tab's room
// (music_room.h), the music window, its "On the screens" box and the preview surface check.

#include "velmora/ui/main_window/frame/section_tabs.h"
#include "velmora/ui/main_window/host_widgets.h"

#include "velmora/base/log.h"
#include "velmora/bgm/screens.h"
#include "velmora/config/settings.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/main_window/frame/bgm_preview.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/host_logic_sections.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/frame/music_room.h"

#include <QBoxLayout>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>

#include <utility>

namespace velmora::ui {

using bgm_window::BgmWindow;

namespace {
VELMORA_LOGGER(lcSections, "velmora.ui.main_window")
}  // namespace

SectionTabs::SectionTabs(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

SectionTabs::~SectionTabs() = default;

// ---- section tabs ------------------------------------------------------------------------------

// Only with background music for this run; the shortcuts look for the bar.
QTabBar* SectionTabs::make_tab_bar(QMainWindow& window) {
    auto* tabs = new QTabBar;
    tabs->setObjectName(QStringLiteral("sectionTabs"));
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    // A click on a tab never takes the keys from the search box or the lists.
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->addTab(QStringLiteral("🎤  Karaoke"));
    tabs->addTab(QStringLiteral("🎵  Background Music"));
    tabs->setTabToolTip(0, QStringLiteral("The song library and everything for your singers (Ctrl+B switches)"));
    tabs->setTabToolTip(1, QStringLiteral("Background music between singers (beta). The singer rotation stays in view. "
                                          "(Ctrl+B switches)"));
    window.menuBar()->setCornerWidget(tabs, Qt::TopRightCorner);
    return tabs;
}

// The music tab's room comes first, made once, with or without the bar.
void SectionTabs::build_section_tabs() {
    if (!_music_room) {
        _music_room = new MusicRoom(
            MusicRoomHost{.ctx = _host.ctx,
                          .docks = _host.docks,
                          .preview_stack = _host.preview_stack,
                          .preview_panel = _host.preview_panel,
                          .sections = *this}, &_host.ctx.window);
    }
    QTabBar* tabs = _host.ui.section_tabs;
    if (!tabs) return;
    // Karaoke is current and the centre already shows the library: nothing runs now.
    _host.ctx.connect(tabs, &QTabBar::currentChanged, this, "_section_changed", [this](int i) { _section_changed(i); });
    style_section_tabs();
}

// The whole sheet is set again each time (theme changes and the music tab's glow both call this).
void SectionTabs::style_section_tabs() {
    if (!_host.ui.section_tabs) return;
    _host.ui.section_tabs->setStyleSheet(
        host_logic::section_tabs_css(_host.ctx.settings.get(config::setting::Theme), _host.music.tab_glow_css()));
}

// The change itself runs in _section_changed; asking for the current section runs nothing.
void SectionTabs::show_section(int i) {
    if (_host.ui.section_tabs && _host.ui.section_tabs->currentIndex() != i) _host.ui.section_tabs->setCurrentIndex(i);
}

void SectionTabs::_section_changed(int i) {
    if (i != 1) {
        show_library_page();
        _music_room->make_room(false);
        return;
    }
    if (!_host.music.music()) {
        {
            // Back to Karaoke without running this again.
            const QSignalBlocker quiet(_host.ui.section_tabs);
            _host.ui.section_tabs->setCurrentIndex(0);
        }
        QMessageBox::information(&_host.ctx.window, QStringLiteral("Background Music"),
                                 QStringLiteral("Background music isn't running (the video engine didn't start)."));
        return;
    }
    BgmWindow* win = ensure_bgm_win();
    if (!win->_embedded) {
        // In its own window: the tab brings it back (docking in makes the room itself).
        _music_room->dock_in();
        return;
    }
    _music_room->make_room(true);
    take_music_page(true);
    win->refresh(true);
}

void SectionTabs::show_library_page() { _host.ui.center->setCurrentWidget(_host.library_page); }

void SectionTabs::take_music_page(bool shown) {
    if (!_music_window) return;
    if (_host.ui.center->indexOf(_music_window) < 0) _host.ui.center->addWidget(_music_window);
    if (shown) _host.ui.center->setCurrentWidget(_music_window);
}

void SectionTabs::release_music_page() {
    show_library_page();
    if (_music_window) _host.ui.center->removeWidget(_music_window);
}

// ---- the music window: made once, tab or own window -------------------------------------------

void SectionTabs::open_bgm() {
    if (!_host.music.music()) {
        QMessageBox::information(&_host.ctx.window, QStringLiteral("Background Music"),
                                 QStringLiteral("Background music isn't running (the video engine didn't start)."));
        return;
    }
    const bool fresh = _music_window == nullptr;
    BgmWindow* win = ensure_bgm_win();
    if (!win) return;
    if (win->_embedded) {
        QTabBar* tabs = _host.ui.section_tabs;
        show_section(tabs && tabs->currentIndex() == 1 ? 0 : 1);
        return;
    }
    // A click on the button takes the focus from the window first; was_in_front still knows.
    if (!fresh && win->isVisible() && !win->isMinimized() && (win->was_in_front() || !win->covered())) {
        win->hide();
        return;
    }
    win->showNormal();
    win->raise();
    win->activateWindow();
}

BgmWindow* SectionTabs::ensure_bgm_win() {
    if (_music_window) return _music_window;
    // No parent: as its own window it stands beside the host window, not over it.
    auto* win = new BgmWindow(
        _host.music.music(), nullptr, [this](const json::Json& opt) { _host.music.save(opt); },
        _host.ctx.settings.get(config::setting::Theme));
    win->feedback = [this] {
        _host.ctx.guarded("feedback_wanted", [this] { Q_EMIT feedback_wanted(QStringLiteral("Background Music (beta)")); });
    };
    win->on_dock = [this] { _music_room->toggle_dock(); };
    _music_window = win;
    try {
        win->preview_slot->addWidget(_bgm_pv_widget()->box);
    } catch (...) {
        log::exception(lcSections(), QStringLiteral("bgm screens preview"));
    }
    if (_host.ui.section_tabs && !_host.ctx.settings.get(config::setting::BgmOwnWindow)) {
        take_music_page(false);
        win->setWindowFlags(Qt::Widget);
        win->set_embedded(true);
    } else {
        win->setWindowFlag(Qt::Window, true);
        win->set_embedded(false);
    }
    return win;
}

void SectionTabs::close_bgm_window() {
    BgmWindow* win = std::exchange(_music_window, nullptr);
    if (!win) return;
    win->close();
    win->deleteLater();
}

// ---- "On the screens" ----------------------------------------------------------------------------

BgmPreview* SectionTabs::_bgm_pv_widget() {
    if (_bgm_pv) return _bgm_pv.get();
    auto pv = std::make_unique<BgmPreview>();
    pv->box = new QFrame;
    pv->box->setObjectName(QStringLiteral("bgmScreens"));
    auto* col = new QVBoxLayout(pv->box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("ON THE SCREENS"));
    caption->setObjectName(QStringLiteral("muted"));
    caption->setToolTip(QStringLiteral("What your singer screens are showing: the singer's karaoke while someone sings, "
                                       "the music video between singers"));
    col->addWidget(caption);
    pv->stack = new QStackedWidget;
    pv->stack->setFixedSize(256, 144);
    pv->holder = new QWidget;
    auto* hold = new QVBoxLayout(pv->holder);
    hold->setContentsMargins(0, 0, 0, 0);
    pv->hint = new QLabel(QStringLiteral("The video preview is in\nits own window"));
    pv->hint->setAlignment(Qt::AlignCenter);
    pv->hint->setStyleSheet(QStringLiteral("background: black; color: #888;"));
    hold->addWidget(pv->hint);
    pv->surface = new VideoSurface;
    pv->stack->addWidget(pv->holder);
    pv->stack->addWidget(pv->surface);
    col->addWidget(pv->stack);
    col->addStretch(1);
    _bgm_pv = std::move(pv);
    return _bgm_pv.get();
}

// Runs on every pass of the screens' follower (ten times a second): once the player exists it
// only reads flags.
QList<mpvplayer::MpvProcess*> SectionTabs::bgm_pv_list() {
    BgmPreview* pv = _bgm_pv.get();
    BgmWindow* win = _music_window;
    if (!pv || !win || !pv->box) return {};
    const bool in_view = win->isVisible() && !win->isMinimized() && pv->box->isVisible();
    if (in_view) {
        if (!pv->bgmv) {
            const QString hwdec = _host.ctx.settings.get(config::setting::Hwdec);
            const QStringList args{QStringLiteral("--hwdec=") + hwdec, QStringLiteral("--aid=no"),
                                   QStringLiteral("--mute=yes"), QStringLiteral("--audio-exclusive=no"),
                                   QStringLiteral("--keep-open=no")};
            auto* p = new mpvplayer::MpvProcess(QStringLiteral("bgmv-preview"),
                                                _host.ctx.mpv_path.isEmpty() ? QStringLiteral("mpv") : _host.ctx.mpv_path,
                                                args, {QStringLiteral("time-pos")}, &_host.ctx.window);
            _host.ctx.connect(p, &mpvplayer::MpvProcess::crashed, this, "bgm_pv_list",
                              [](const QString& text) { log::warning(lcSections(), text); });
            p->start(static_cast<qint64>(pv->surface->wid()));
            pv->bgmv = p;
        }
        pv->shown = true;
        bgm::BgmScreens* screens = _host.music.music_screens();
        const int page = screens && screens->on && !_host.ctx.engine.loaded() ? 1 : 0;
        if (pv->stack->currentIndex() != page) pv->stack->setCurrentIndex(page);
        return {pv->bgmv.data()};
    }
    if (!pv->shown) return {};
    pv->shown = false;
    // Rested, not ended: coming back into view only needs the follower to load the file again.
    try {
        if (pv->bgmv) {
            pv->bgmv->stop_playback();
            if (bgm::BgmScreens* screens = _host.music.music_screens()) {
                auto it = screens->_screens.find(pv->bgmv.data());
                if (it != screens->_screens.end()) bgm::BgmScreens::reset(*it);
            }
        }
    } catch (...) {
        log::exception(lcSections(), QStringLiteral("bgm preview rest"));
    }
    return {};
}

// The preview dock's surface gets a new native window when the dock floats or docks again (and
// when the preview moves in or out of the music room): the preview player follows it.
void SectionTabs::check_preview_surface() {
    mpvplayer::MpvProcess* player = nullptr;
    for (const auto& [name, p] : _host.ctx.engine.mirrors())
        if (name == QStringLiteral("preview")) player = p;
    if (!player || !player->wid().has_value()) return;
    const auto now = static_cast<qint64>(_host.preview_video->wid());
    if (*player->wid() == now) return;
    qCInfo(lcSections) << "Preview window changed; re-attaching preview player";
    player->move_to_window(now);
}

// The surface's native window changes when the music window moves between tab and own window;
// the player moves over without waiting for its old process to end.
void SectionTabs::bgm_pv_reattach() {
    try {
        BgmPreview* pv = _bgm_pv.get();
        if (!pv || !pv->bgmv || !pv->surface) return;
        pv->bgmv->move_to_window(static_cast<qint64>(pv->surface->wid()));
    } catch (...) {
        log::exception(lcSections(), QStringLiteral("bgm preview reattach"));
    }
}

// View > Video Preview is greyed while the preview sits in "On the screens", so it cannot open a
// second, empty preview.
void SectionTabs::sync_preview_menu() {
    const bool moved = _bgm_pv && _bgm_pv->moved;
    QDockWidget* dock = _host.docks.value(QStringLiteral("preview"));
    if (!dock) return;
    QAction* entry = dock->toggleViewAction();
    entry->setEnabled(!moved);
    entry->setToolTip(moved ? QStringLiteral("Shown in \"On the screens\" on the Background Music tab") : QString());
    if (moved && dock->isVisible() && !dock->isFloating()) dock->hide();
}

}  // namespace velmora::ui
