#pragma once
// The named widgets of the host window: made once by its build (_build_ui) before any concern
// that uses them (null before) and kept for the window's life. The window's own code reaches them
// as its _ui, everything else (the tour's spots, tests) through MainWindow::widgets(), never a
// field of the window.
//
// Each widget has one owner, the concern that writes what it shows (its text, check, rows, page),
// and stands in that owner's struct below ("writer:"); the waveform strip has two, its peaks and
// its cursor. A concern is handed its own struct and no other, so the compiler keeps it to its
// own widgets: one that wants another's widget to show something else asks its owner (the Singer
// Display button: AudienceScreens::set_display_on; the mute: SongControls::toggle_mute; the
// volume: SongControls::step_volume; the central stack's pages: SectionTabs), and one that only
// watches or reads another's widget gets it as a QObject, a QWidget or a pointer to const. The
// window's building, the layout (it sizes and docks them all, and takes the whole HostWidgets)
// and the theme (it colours them) count as no owner. A check (tests/docs/architecture_page_test.py
// writers) finds a struct handed to another concern and a write from the window's own files.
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

class CdgView;
class LibraryModel;
class LibraryView;
class QueueList;
class RotationList;
class StepVolume;
class VideoSurface;
class WaveformWidget;

// Controls block: the transport bar's Start Over and Stop, and Next Singer.
struct TransportWidgets {  // writer: Transport
    QPushButton* btn_restart = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_next = nullptr;
};

// Controls block: Play/Pause (its caption is the controls' read-out), the mute button, the
// now-playing line, the EQ button, the song-controls row (the clock, the volume and the key,
// tempo and sync read-outs) and the key, tempo and sync steps down and up (a half-step, a tempo
// step, 25 ms).
struct SongControlWidgets {  // writer: SongControls
    QPushButton* btn_play = nullptr;
    QPushButton* btn_mute = nullptr;
    QLabel* lbl_now = nullptr;
    QPushButton* btn_eq = nullptr;
    QLabel* lbl_time = nullptr;
    StepVolume* vol = nullptr;
    QLabel* lbl_key = nullptr;
    QLabel* lbl_tempo = nullptr;
    QLabel* lbl_sync = nullptr;
    QPushButton* btn_key_down = nullptr;
    QPushButton* btn_key_up = nullptr;
    QPushButton* btn_tempo_down = nullptr;
    QPushButton* btn_tempo_up = nullptr;
    QPushButton* btn_sync_down = nullptr;
    QPushButton* btn_sync_up = nullptr;
};

// The Singer Display button (its check and text always the screens' state) and the preview
// panel's pages and idle text (the engine draws into the video surface and the CD+G view).
struct ScreenWidgets {  // writer: AudienceScreens
    QPushButton* btn_display = nullptr;
    QStackedWidget* preview_stack = nullptr;
    QLabel* preview_idle = nullptr;
    VideoSurface* preview_video = nullptr;
    CdgView* preview_cdg = nullptr;
    QLabel* preview_audio = nullptr;
};

// The Requests button and its count.
struct RequestWidgets {  // writer: SheetRequests
    QPushButton* btn_requests = nullptr;
};

// Library panel: the search box, the count line, the wanted button, the table and its model.
struct LibraryWidgets {  // writer: LibraryPanel
    QLineEdit* search = nullptr;
    QLabel* lbl_count = nullptr;
    QPushButton* btn_wanted = nullptr;
    LibraryModel* lib_model = nullptr;
    LibraryView* lib_view = nullptr;
};

// The NEXT UP line under the preview.
struct NextUpWidgets {  // writer: AudienceTexts
    QLabel* lbl_next = nullptr;
};

// Rotation panel.
struct RotationWidgets {  // writer: RotationControl
    QLabel* lbl_rot_count = nullptr;
    RotationList* rotation_list = nullptr;
    QLineEdit* add_singer_edit = nullptr;
    QStringListModel* singer_completer_model = nullptr;
    QPushButton* btn_add_singer = nullptr;
    QPushButton* btn_saved_singers = nullptr;
};

// Queue panel (the history button opens a launcher's window), with the selected queued song's key
// and tempo and their steps down and up.
struct QueueWidgets {  // writer: QueueControl
    QLabel* lbl_queue = nullptr;
    QPushButton* btn_history = nullptr;
    QueueList* queue_list = nullptr;
    QLabel* lbl_item_key = nullptr;
    QLabel* lbl_item_tempo = nullptr;
    QPushButton* btn_item_key_down = nullptr;
    QPushButton* btn_item_key_up = nullptr;
    QPushButton* btn_item_tempo_down = nullptr;
    QPushButton* btn_item_tempo_up = nullptr;
};

// Waveform strip: its peaks are the turns' (each start clears them), its cursor and seek the
// song controls'.
struct WaveWidgets {  // writer: TurnRunner SongControls
    WaveformWidget* wave = nullptr;
};

// The blocks and panels the docks hold, and the View menu's lock entry (its check follows the
// layout's lock; the layout places it in the View menu).
struct LayoutWidgets {  // writer: WindowLayout
    QWidget* controls_block = nullptr;
    QWidget* pads_block = nullptr;
    QFrame* lib_panel = nullptr;
    QWidget* preview_panel = nullptr;
    QFrame* rot_panel = nullptr;
    QFrame* queue_panel = nullptr;
    QAction* act_lock = nullptr;
};

// The central stack (library first), whose page the section tabs switch and which they take the
// Background Music window in and out of (the music room asks them; the layout only sets it in the
// window), and the section tab bar in the menu bar's corner (its last tab is Background Music),
// made only with background music for the run (null without). The music window is theirs too
// (SectionTabs::bgm_win()).
struct SectionWidgets {  // writer: SectionTabs
    QStackedWidget* center = nullptr;
    QTabBar* section_tabs = nullptr;
};

// The Video menu's scaling entry (checked as stored; the menus place and answer it).
struct MenuWidgets {  // writer: HostMenus
    QAction* act_dpi = nullptr;
};

struct HostWidgets {
    TransportWidgets transport;
    SongControlWidgets song;
    ScreenWidgets screens;
    RequestWidgets requests;
    LibraryWidgets library;
    NextUpWidgets next_up;
    RotationWidgets rotation;
    QueueWidgets queue;
    WaveWidgets strip;
    LayoutWidgets layout;
    SectionWidgets sections;
    MenuWidgets menus;
};

}  // namespace velmora::ui
