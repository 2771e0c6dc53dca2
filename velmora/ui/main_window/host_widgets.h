#pragma once
// The named widgets of the host window: made once by its build (_build_ui) before any concern
// that uses them (null before) and kept for the window's life. The window's own code reaches them
// as its _ui, its concerns as the whole struct, read-only (no concern sets a field), everything
// else (the tour's spots, tests) through MainWindow::widgets(), never a field of the window.
//
// Each widget has one owner, named beside it: the concern that writes what it shows (its text,
// check, rows, page). Others only read it or connect to its signals; a concern that wants it to
// show something else asks its owner (the Singer Display button: AudienceScreens::set_display_on;
// the mute: SongControls::toggle_mute). The layout sizes and docks them all, the theme colours
// them; neither counts as an owner.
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
    QPushButton* btn_restart = nullptr;
    QPushButton* btn_play = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_mute = nullptr;
    QLabel* lbl_now = nullptr;
    QPushButton* btn_eq = nullptr;
    // Controls block: the song-controls row, the song controls' (SongControls): the clock, the
    // volume and the key, tempo and sync read-outs.
    QLabel* lbl_time = nullptr;
    StepVolume* vol = nullptr;
    QLabel* lbl_key = nullptr;
    QLabel* lbl_tempo = nullptr;
    QLabel* lbl_sync = nullptr;
    // The key, tempo and sync steps down and up (a half-step, a tempo step, 25 ms); the song
    // controls'.
    QPushButton* btn_key_down = nullptr;
    QPushButton* btn_key_up = nullptr;
    QPushButton* btn_tempo_down = nullptr;
    QPushButton* btn_tempo_up = nullptr;
    QPushButton* btn_sync_down = nullptr;
    QPushButton* btn_sync_up = nullptr;
    // The Singer Display button: the audience screens' (AudienceScreens), its check and text
    // always their state.
    QPushButton* btn_display = nullptr;
    // The Requests button and its count: the sheet requests' (SheetRequests).
    QPushButton* btn_requests = nullptr;
    // Next Singer: the transport's.
    QPushButton* btn_next = nullptr;
    // Library panel: the library panel's (LibraryPanel); the keys read the box and the table.
    QLineEdit* search = nullptr;
    QLabel* lbl_count = nullptr;
    QPushButton* btn_wanted = nullptr;
    LibraryModel* lib_model = nullptr;
    LibraryView* lib_view = nullptr;
    // Preview panel: its pages and idle text are the audience screens' (the engine draws into
    // the video surface and the CD+G view); the NEXT UP line under it is the audience texts'.
    QStackedWidget* preview_stack = nullptr;
    QLabel* preview_idle = nullptr;
    VideoSurface* preview_video = nullptr;
    CdgView* preview_cdg = nullptr;
    QLabel* preview_audio = nullptr;
    QLabel* lbl_next = nullptr;
    // Rotation panel: the rotation's (RotationControl).
    QLabel* lbl_rot_count = nullptr;
    RotationList* rotation_list = nullptr;
    QLineEdit* add_singer_edit = nullptr;
    QStringListModel* singer_completer_model = nullptr;
    QPushButton* btn_add_singer = nullptr;
    QPushButton* btn_saved_singers = nullptr;
    // Queue panel: the queue's (QueueControl); the history button opens a launcher's window.
    QLabel* lbl_queue = nullptr;
    QPushButton* btn_history = nullptr;
    QueueList* queue_list = nullptr;
    // The selected queued song's key and tempo, with their steps down and up; the queue's.
    QLabel* lbl_item_key = nullptr;
    QLabel* lbl_item_tempo = nullptr;
    QPushButton* btn_item_key_down = nullptr;
    QPushButton* btn_item_key_up = nullptr;
    QPushButton* btn_item_tempo_down = nullptr;
    QPushButton* btn_item_tempo_up = nullptr;
    // Waveform strip: its peaks are the turns' (each start clears them), its cursor and seek the
    // song controls'.
    WaveformWidget* wave = nullptr;
    // The blocks and panels the docks hold (the layout's), and the central stack (library first):
    // the section tabs' (SectionTabs), which switch its page and take the Background Music window
    // in and out of it (the music room asks them); the layout only sets it in the window.
    QWidget* controls_block = nullptr;
    QWidget* pads_block = nullptr;
    QFrame* lib_panel = nullptr;
    QWidget* preview_panel = nullptr;
    QFrame* rot_panel = nullptr;
    QFrame* queue_panel = nullptr;
    QStackedWidget* center = nullptr;
    // The View menu's lock entry (its check follows the layout's lock: WindowLayout) and the
    // Video menu's scaling entry (checked as stored; the menus answer it). The menus place both.
    QAction* act_lock = nullptr;
    QAction* act_dpi = nullptr;
    // The section tab bar in the menu bar's corner (its last tab is Background Music), made only
    // with background music for the run (null without); the section tabs' (SectionTabs). The
    // music window is theirs too (SectionTabs::bgm_win()).
    QTabBar* section_tabs = nullptr;
};

}  // namespace velmora::ui
