#pragma once
// The named widgets of the host window: made once by its building code (null before), and kept
// for the window's life. The window's own code reaches them as its _ui; everything else (the
// tour's spots, tests) reads them through MainWindow::widgets(), never a field of the window.
//
// Main (GUI) thread only.

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QTabBar;

namespace velmora::ui {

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
    // Queue panel.
    QLabel* lbl_queue = nullptr;
    QueueList* queue_list = nullptr;
    QLabel* lbl_item_key = nullptr;
    QLabel* lbl_item_tempo = nullptr;
    // Waveform strip.
    WaveformWidget* wave = nullptr;
    // The View menu's lock entry and the Video menu's scaling entry (made by the menus).
    QAction* act_lock = nullptr;
    QAction* act_dpi = nullptr;
    // The section tab bar (its last tab is Background Music); made with the section tabs.
    QTabBar* section_tabs = nullptr;
};

}  // namespace velmora::ui
