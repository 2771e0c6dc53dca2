#pragma once
// The named widgets of the host window: made once by its building code before the concerns that
// use them (null before; the menus' entries, the section tab bar and the music window come
// later, each where it says), and kept for the window's life. The window's own code reaches them
// as its _ui, its concerns as the whole struct, everything else (the tour's spots, tests) through
// MainWindow::widgets(), never a field of the window.
//
// Main (GUI) thread only.

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QTabBar;
class QWidget;

namespace velmora::ui {

namespace bgm_window { class BgmWindow; }

class CdgView;
class LibraryModel;
class LibraryView;
class QueueList;
class RotationList;
class StepVolume;
class VideoSurface;
class WaveformWidget;

struct HostWidgets {
    // Controls block: the transport bar.
    QPushButton* btn_restart = nullptr;
    QPushButton* btn_play = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_mute = nullptr;
    QLabel* lbl_now = nullptr;
    QPushButton* btn_eq = nullptr;
    // Controls block: the song-controls row.
    QLabel* lbl_time = nullptr;
    StepVolume* vol = nullptr;
    QLabel* lbl_key = nullptr;
    QLabel* lbl_tempo = nullptr;
    QLabel* lbl_sync = nullptr;
    // The key, tempo and sync steps down and up (a half-step, a tempo step, 25 ms).
    QPushButton* btn_key_down = nullptr;
    QPushButton* btn_key_up = nullptr;
    QPushButton* btn_tempo_down = nullptr;
    QPushButton* btn_tempo_up = nullptr;
    QPushButton* btn_sync_down = nullptr;
    QPushButton* btn_sync_up = nullptr;
    QPushButton* btn_display = nullptr;
    QPushButton* btn_requests = nullptr;
    QPushButton* btn_next = nullptr;
    // Library panel.
    QLineEdit* search = nullptr;
    QLabel* lbl_count = nullptr;
    QPushButton* btn_wanted = nullptr;
    LibraryModel* lib_model = nullptr;
    LibraryView* lib_view = nullptr;
    // Preview panel, and the NEXT UP line under it.
    QStackedWidget* preview_stack = nullptr;
    QLabel* preview_idle = nullptr;
    VideoSurface* preview_video = nullptr;
    CdgView* preview_cdg = nullptr;
    QLabel* preview_audio = nullptr;
    QLabel* lbl_next = nullptr;
    // Rotation panel.
    QLabel* lbl_rot_count = nullptr;
    RotationList* rotation_list = nullptr;
    QLineEdit* add_singer_edit = nullptr;
    QStringListModel* singer_completer_model = nullptr;
    QPushButton* btn_add_singer = nullptr;
    QPushButton* btn_saved_singers = nullptr;
    // Queue panel.
    QLabel* lbl_queue = nullptr;
    QPushButton* btn_history = nullptr;
    QueueList* queue_list = nullptr;
    // The selected queued song's key and tempo, with their steps down and up.
    QLabel* lbl_item_key = nullptr;
    QLabel* lbl_item_tempo = nullptr;
    QPushButton* btn_item_key_down = nullptr;
    QPushButton* btn_item_key_up = nullptr;
    QPushButton* btn_item_tempo_down = nullptr;
    QPushButton* btn_item_tempo_up = nullptr;
    // Waveform strip.
    WaveformWidget* wave = nullptr;
    // The blocks and panels the docks hold, and the central stack (library first) that the
    // Background Music tab's window joins.
    QWidget* controls_block = nullptr;
    QWidget* pads_block = nullptr;
    QFrame* lib_panel = nullptr;
    QWidget* preview_panel = nullptr;
    QFrame* rot_panel = nullptr;
    QFrame* queue_panel = nullptr;
    QStackedWidget* center = nullptr;
    // The View menu's lock entry and the Video menu's scaling entry (made by the menus).
    QAction* act_lock = nullptr;
    QAction* act_dpi = nullptr;
    // The section tab bar (its last tab is Background Music) and the music window, shown in that
    // tab or as a window of its own; both made by the section tabs (the window the first time it
    // is asked for).
    QTabBar* section_tabs = nullptr;
    bgm_window::BgmWindow* music_window = nullptr;
};

}  // namespace velmora::ui
