#pragma once
// The named widgets of the host window: made once by its build (_build_ui) before any concern
// that uses them (null before) and kept for the window's life. The window's own code reaches them
// as its _ui, its concerns as the whole struct, read-only (no concern sets a field), everything
// else (the tour's spots, tests) through MainWindow::widgets(), never a field of the window.
//
// Each widget has one owner, named beside it ("writer:"): the concern that writes what it shows
// (its text, check, rows, page); the waveform strip has two, its peaks and its cursor. Others
// only read it or connect to its signals; a concern that wants it to show something else asks
// its owner (the Singer Display button: AudienceScreens::set_display_on; the mute:
// SongControls::toggle_mute; the volume: SongControls::step_volume; the central stack's pages:
// SectionTabs). The window's building, the layout (it sizes and docks them all) and the theme
// (it colours them) count as no owner. A check (tests/docs/architecture_page_test.py writers)
// finds a call that sets, adds to or clears a widget from another concern's files.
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

struct HostWidgets {
    // Controls block: the transport bar. Start Over, Play/Pause and Stop are the transport's
    // buttons, Play/Pause's caption is the song controls' read-out; the mute button, the
    // now-playing line and the EQ button are the song controls'.
    QPushButton* btn_restart = nullptr;  // writer: Transport
    QPushButton* btn_play = nullptr;  // writer: SongControls
    QPushButton* btn_stop = nullptr;  // writer: Transport
    QPushButton* btn_mute = nullptr;  // writer: SongControls
    QLabel* lbl_now = nullptr;  // writer: SongControls
    QPushButton* btn_eq = nullptr;  // writer: SongControls
    // Controls block: the song-controls row, the song controls' (SongControls): the clock, the
    // volume and the key, tempo and sync read-outs.
    QLabel* lbl_time = nullptr;  // writer: SongControls
    StepVolume* vol = nullptr;  // writer: SongControls
    QLabel* lbl_key = nullptr;  // writer: SongControls
    QLabel* lbl_tempo = nullptr;  // writer: SongControls
    QLabel* lbl_sync = nullptr;  // writer: SongControls
    // The key, tempo and sync steps down and up (a half-step, a tempo step, 25 ms); the song
    // controls'.
    QPushButton* btn_key_down = nullptr;  // writer: SongControls
    QPushButton* btn_key_up = nullptr;  // writer: SongControls
    QPushButton* btn_tempo_down = nullptr;  // writer: SongControls
    QPushButton* btn_tempo_up = nullptr;  // writer: SongControls
    QPushButton* btn_sync_down = nullptr;  // writer: SongControls
    QPushButton* btn_sync_up = nullptr;  // writer: SongControls
    // The Singer Display button: the audience screens' (AudienceScreens), its check and text
    // always their state.
    QPushButton* btn_display = nullptr;  // writer: AudienceScreens
    // The Requests button and its count: the sheet requests' (SheetRequests).
    QPushButton* btn_requests = nullptr;  // writer: SheetRequests
    // Next Singer: the transport's.
    QPushButton* btn_next = nullptr;  // writer: Transport
    // Library panel: the library panel's (LibraryPanel); the keys read the box and the table.
    QLineEdit* search = nullptr;  // writer: LibraryPanel
    QLabel* lbl_count = nullptr;  // writer: LibraryPanel
    QPushButton* btn_wanted = nullptr;  // writer: LibraryPanel
    LibraryModel* lib_model = nullptr;  // writer: LibraryPanel
    LibraryView* lib_view = nullptr;  // writer: LibraryPanel
    // Preview panel: its pages and idle text are the audience screens' (the engine draws into
    // the video surface and the CD+G view); the NEXT UP line under it is the audience texts'.
    QStackedWidget* preview_stack = nullptr;  // writer: AudienceScreens
    QLabel* preview_idle = nullptr;  // writer: AudienceScreens
    VideoSurface* preview_video = nullptr;  // writer: AudienceScreens
    CdgView* preview_cdg = nullptr;  // writer: AudienceScreens
    QLabel* preview_audio = nullptr;  // writer: AudienceScreens
    QLabel* lbl_next = nullptr;  // writer: AudienceTexts
    // Rotation panel: the rotation's (RotationControl).
    QLabel* lbl_rot_count = nullptr;  // writer: RotationControl
    RotationList* rotation_list = nullptr;  // writer: RotationControl
    QLineEdit* add_singer_edit = nullptr;  // writer: RotationControl
    QStringListModel* singer_completer_model = nullptr;  // writer: RotationControl
    QPushButton* btn_add_singer = nullptr;  // writer: RotationControl
    QPushButton* btn_saved_singers = nullptr;  // writer: RotationControl
    // Queue panel: the queue's (QueueControl); the history button opens a launcher's window.
    QLabel* lbl_queue = nullptr;  // writer: QueueControl
    QPushButton* btn_history = nullptr;  // writer: QueueControl
    QueueList* queue_list = nullptr;  // writer: QueueControl
    // The selected queued song's key and tempo, with their steps down and up; the queue's.
    QLabel* lbl_item_key = nullptr;  // writer: QueueControl
    QLabel* lbl_item_tempo = nullptr;  // writer: QueueControl
    QPushButton* btn_item_key_down = nullptr;  // writer: QueueControl
    QPushButton* btn_item_key_up = nullptr;  // writer: QueueControl
    QPushButton* btn_item_tempo_down = nullptr;  // writer: QueueControl
    QPushButton* btn_item_tempo_up = nullptr;  // writer: QueueControl
    // Waveform strip: its peaks are the turns' (each start clears them), its cursor and seek the
    // song controls'.
    WaveformWidget* wave = nullptr;  // writer: TurnRunner SongControls
    // The blocks and panels the docks hold (the layout's), and the central stack (library first):
    // the section tabs' (SectionTabs), which switch its page and take the Background Music window
    // in and out of it (the music room asks them); the layout only sets it in the window.
    QWidget* controls_block = nullptr;  // writer: WindowLayout
    QWidget* pads_block = nullptr;  // writer: WindowLayout
    QFrame* lib_panel = nullptr;  // writer: WindowLayout
    QWidget* preview_panel = nullptr;  // writer: WindowLayout
    QFrame* rot_panel = nullptr;  // writer: WindowLayout
    QFrame* queue_panel = nullptr;  // writer: WindowLayout
    QStackedWidget* center = nullptr;  // writer: SectionTabs
    // The View menu's lock entry (its check follows the layout's lock: WindowLayout) and the
    // Video menu's scaling entry (checked as stored; the menus answer it). The menus place both.
    QAction* act_lock = nullptr;  // writer: WindowLayout
    QAction* act_dpi = nullptr;  // writer: HostMenus
    // The section tab bar in the menu bar's corner (its last tab is Background Music), made only
    // with background music for the run (null without); the section tabs' (SectionTabs). The
    // music window is theirs too (SectionTabs::bgm_win()).
    QTabBar* section_tabs = nullptr;  // writer: SectionTabs
};

}  // namespace velmora::ui
