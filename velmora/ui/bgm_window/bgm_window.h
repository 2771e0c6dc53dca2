#pragma once
// The Background Music window: a tab of the host window or a window of its own (say on a second
// monitor), from which the host runs the music between singers: play, pause, stop, seek, pick
// where the next song comes in, drop songs, zoom, volume, timings and options.
//
// Built whole in its constructor (frame.cpp, then options.cpp); every control gets its value
// before its signal is connected, so building the window neither acts on the engine nor saves.
// Every change made in the window goes to the engine's options and then through `_save` to the
// host's `on_save`; the window never writes the settings file itself. GUI thread only.

#include "velmora/base/json.h"
#include "velmora/config/option_rows.h"
#include "velmora/bgm/tags.h"
#include "velmora/bgm/track_data.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/ui/bgm_window/browser.h"
#include "velmora/ui/bgm_window/style.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPoint;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSlider;
class QTimer;
class QTreeView;
class QVBoxLayout;

namespace velmora::bgm {
class BackgroundMusic;
}
namespace velmora::ui {
class WaveformWidget;
}

namespace velmora::ui::bgm_window {

class Bridge;
class PinList;
class Playlist;
class SongTable;
class ZoomWaves;

// The seconds the lanes show when the stored zoom is missing, not a number, or not above 0;
// a stored value above 0 is held within 3 to 180 (the range the wheel keeps).
double stored_zoom(const json::Json& value);
// The volume slider's start value: a number or numeric text held within 0 to 100 (fractions cut
// off, as the engine stores them); anything else 60.
int stored_volume(const json::Json& value);
// A menu option's tick: a missing key counts as on; a flag, a number (not 0) or a non-empty text
// as stored; null and anything else as off.
bool option_on(const json::Json& opt, const config::FlagSetting& option);

class BgmWindow : public QDialog {
    Q_OBJECT
public:
    // Stores the engine's options (a copy); the host window's settings writer.
    using OnSave = std::function<void(const json::Json& opt)>;

    // `bgm`: the engine (null only in tests of the frame: the controls then reach nothing).
    // `theme`: the host theme's colours (null: none). Building calls no engine setter and no
    // `on_save`.
    explicit BgmWindow(bgm::BackgroundMusic* bgm, QWidget* parent = nullptr, OnSave on_save = {},
                       const json::Json& theme = nullptr);

    // The one empty span list every window hands for "no spans".
    static const bgm::Spans& NO_SPANS() { return bgm::empty_spans(); }

    // ---- set at construction ----------------------------------------------------------------
    bgm::BackgroundMusic* bgm;
    // Never empty: a no-op when none was given.
    OnSave on_save;
    // The number boxes' arrow pictures (up, down), made once; none when they could not be
    // written (the boxes then have no arrow pictures).
    std::optional<ArrowFiles> _arrows;

    // ---- set by the host window right after construction -------------------------------------
    // Opens the host's feedback form; may stay empty (the options menu then offers no entry).
    std::function<void()> feedback;
    // Moves the window between the host window and a window of its own; the dock button does
    // nothing while it is empty.
    std::function<void()> on_dock;
    // The window sits inside the host window as a tab (see set_embedded).
    bool _embedded = false;

    // ---- top block: lanes, strip, transport row ----------------------------------------------
    ZoomWaves* zoom = nullptr;
    // Empty column at the right of the lanes for the host window's screens preview.
    QVBoxLayout* preview_slot = nullptr;
    ui::WaveformWidget* now_wave = nullptr;
    QPushButton* play = nullptr;
    QLabel* now_title = nullptr;
    QLabel* now_time = nullptr;
    QLabel* next_title = nullptr;
    QLabel* state = nullptr;
    QProgressBar* meter = nullptr;
    // "Music vol", 0 to 100: the host's own moves set the engine's volume and save the options.
    QSlider* vol = nullptr;

    // ---- option row ------------------------------------------------------------------------
    QCheckBox* auto_ = nullptr;  // "Between singers"
    QCheckBox* autoplay = nullptr;
    QCheckBox* shuffle = nullptr;
    QPushButton* dock_btn = nullptr;
    // Space: Play/Pause while the focus is inside the window.
    QShortcut* space = nullptr;

    // ---- browser and playlist panes ----------------------------------------------------------
    Bridge* bridge = nullptr;
    QString _folder;
    // The browser's "found" line and the playlist's hint line (muted colour).
    QLabel* found = nullptr;
    QLabel* empty = nullptr;

    // ---- refresh state ---------------------------------------------------------------------
    // The playlist order last drawn; none makes the next refresh rebuild the rows.
    std::optional<QStringList> _shown;
    // Until when (monotonic seconds) an engine message holds the state line.
    double _msg_until = 0.0;
    // The playing and the next song whose waves the lanes show.
    std::pair<QString, QString> _wave_for;
    // The engine changed since the last refresh.
    bool _dirty = true;
    QTimer* _rt = nullptr;      // 150 ms: refresh when dirty and visible
    QTimer* _smooth = nullptr;  // 33 ms: the lanes' smooth movement
    // The window's own playhead clock: (position, monotonic time) anchor, its song, and
    // whether the music played at the last tick.
    std::pair<double, double> _pos_at{0.0, 0.0};
    QString _pos_track;
    bool _was_playing = false;

    // ---- front test --------------------------------------------------------------------------
    // The monotonic clock of the front test and the message hold (tests step it).
    mpvplayer::Clock _clock = mpvplayer::monotonic_seconds;
    // When the window last stopped being the active window; none yet.
    std::optional<double> _left_front;

    // ---- tab or own window (embed.cpp) -------------------------------------------------------
    // Adapts the minimum size and the dock button to the mode; moves, shows and hides nothing.
    void set_embedded(bool on);
    // Escape and the close button: nothing in the tab, hides the own window.
    void reject() override;
    // The window is the active window, or stopped being it less than 0.8 s ago.
    virtual bool was_in_front();
    // Mostly hidden behind another window (Windows only; elsewhere it counts as showing).
    virtual bool covered();

    // ---- theme (theme.cpp) -------------------------------------------------------------------
    // Host's theme changed: recolor this window to match. An error passes to the caller.
    virtual void apply_theme(const json::Json& theme);

    // ---- options (options.cpp) ---------------------------------------------------------------
    // A timing number box for option `key`, showing its stored value, wired to the engine.
    QDoubleSpinBox* spin(const char* key, double lo, double hi, double step, const QString& tip);
    // The timing boxes' width at the default text size; it grows with the text (_fit_spins).
    static constexpr int SPIN_W = 64;
private:
    QList<QDoubleSpinBox*> _spins;
    void _fit_spins();
public:
    // The "More options" menu as it stands now (a new menu, parent the window).
    QMenu* options_menu();
private:
    // Pops the options menu up at the mouse pointer and waits until it closes.
    void _more_menu();
    // The lanes zoomed: remembers the span (one decimal) and saves.
    void _on_zoomed(double sec);
public:
    // The 150 ms tick: refresh when the engine changed and the window is visible.
    void throttled_refresh();

    // ---- playlist view (rows.cpp, playlist_panel.cpp) ---------------------------------------
    // Hands a copy of the engine's options to on_save.
    void save_options();
private:
    // The engine changed: the next tick redraws.
    void _mark();
public:
    // Shows a message in the state line for 5 seconds.
    void msg(const QString& text);
private:
    // The playlist pane.
    QWidget* _playlist();
    // Refills the playlist rows from the engine's list, keeping the host's row.
    void _rebuild();

public:
    // ---- playlist pane and saved playlists (playlist_panel.cpp, saved_lists.cpp) -------------
    QComboBox* lists = nullptr;  // the saved playlists
    QLabel* count_lbl = nullptr;  // the caption over the list
    Playlist* list = nullptr;
private:
    // The saved-playlists folder, made first (errors ignored).
    static QString _list_dir();
public:
    // Refills the saved-playlists box and selects `select`, else the remembered list name, else
    // the header. Loads nothing.
    void fill_lists(const QString& select = QString());
private:
    // Loads the saved playlist of row `i` of the box (the header: nothing).
    void _pick_saved(int i);
    // Makes the playlist file the engine's list.
    void _load_file(const QString& path);
public:
    // Asks for any playlist file and loads it.
    void open_list();
    // Saves the engine's list under a name the host types.
    void save_list();

    // ---- live view (refresh.cpp, clock.cpp) -------------------------------------------------
    // Brings rows, caption, decks, lanes, state line, meter and Play button up to date with the
    // engine; `force_wave` hands the waveforms to the lanes again even for the same songs.
    void refresh(bool force_wave = false);
    // The 33 ms tick: moves the Now Playing lane by the window's own playhead clock.
    void animate();
private:
    // The music really moves now (audible, not paused, not still opening).
    bool _playing();
public:
    // Where the playhead is now by the window's own clock.
    double smooth_pos();
    // Steers the clock toward the player's last report; snaps on a new song, a pause or a jump.
    void sync_clock();
    // Puts `text` into one line of `label`, elided at the right, the whole text as tool tip.
    static void fit(QLabel* label, const QString& text);
private:
    // The lanes' share of a refresh: lyrics, spans, peaks, the Up Next start line, the position.
    void _feed_lanes(const QString& cur, const QString& up, bool force_wave);

public:
    // ---- track overlays (overlays.cpp) -----------------------------------------------------
    // Where the singing is: the stem file's spans, else worked out from the lyrics on a worker
    // ("bgm-spans") and kept per song, the window refreshed when they are back; NO_SPANS while
    // neither is known. The same list again while nothing changed.
    bgm::Spans spans(const QString& path);
    // Title, artist and length of a song, read once per path for the whole program.
    static bgm::TrackTags tags(const QString& path);
    // A deck's song: its tags when they were read, else its file name while they are read on a
    // worker ("bgm-deck-tags"); the window refreshes when they arrive.
    bgm::TrackTags deck_tags(const QString& path);
private:
    // The tags of one file, read now (a file that is gone: its name).
    static bgm::TrackTags _read_one(const QString& path);
public:
    QSet<QString> _tags_reading;
    // The loudest value of each of at most `buckets` equal stretches of `peaks`.
    static QList<double> overview(const std::vector<float>& peaks, int buckets = 800);
    // Path -> (the lyric lines the spans were made from, the spans).
    QHash<QString, std::pair<bgm::LyricLines, bgm::Spans>> _span_memo;
    // Path -> the lyric lines whose spans a worker is working out.
    QHash<QString, bgm::LyricLines> _spans_working;
    static QHash<QString, bgm::TrackTags>& tag_cache();
private:
    // The Play button's last "on" state (polished again only when it changes).
    std::optional<bool> _play_on;
    // Playlist rows' names by path (file name and video sign), so a pass works out each once.
    QHash<QString, QString> _row_names;

public:
    // ---- folder side: pins, folder tree, going to folders, playing from the table (folders.cpp)
    // Every folder of the machine (folders only) and the tree showing it.
    QFileSystemModel* fs = nullptr;
    QTreeView* tree = nullptr;
    QLabel* pins_label = nullptr;
    PinList* pins = nullptr;
    // The folder the tree is being led to; empty when it is led nowhere.
    QString _reveal_path;
    // The tree's folder loads run reveal (connected once, while the model lives).
    QMetaObject::Connection _reveal_watch;
    // The folder pane: caption, pins and tree, wired; the pins filled.
    QWidget* folders();
private:
    // The tree's context menu at `pos` (viewport coordinates): pin or unpin the folder there.
    void _tree_menu(const QPoint& pos);
public:
    // The menu `_tree_menu` shows, or none for empty space or a folder that is not there now.
    QMenu* tree_menu_at(const QPoint& pos);
private:
    // The stored pins ("bgm_pins"), cleaned: only text entries, as stored.
    QStringList _pin_list() const;
public:
    // Rebuilds the pin rows and the list's height from the stored pins.
    void fill_pins();
    // Pins `path` at `row` (outside the list: at the end), moving a pin of the same folder.
    void pin(const QString& path, int row = -1);
    // Removes every pin of `path`'s folder.
    void unpin(const QString& path);
private:
    // The host dragged pins into a new order: stores it (the rows already show it).
    void _pins_reordered();
    // A pin's context menu at `pos` (viewport coordinates): Open, Unpin.
    void _pin_menu(const QPoint& pos);
public:
    // The menu `_pin_menu` shows, or none for the placeholder or empty space.
    QMenu* pin_menu_at(const QPoint& pos);
    // Shows `path` in the tree and opens it; an empty or missing folder gives the home folder.
    void goto_folder(const QString& path);
    // Moves the tree one step toward `_reveal_path`; run again after every folder the model
    // reads, until the tree stands on it. Virtual so tests can count its runs.
    virtual void reveal();
    // Makes an existing folder the open one: remembered in "bgm_folder" and listed.
    void open_folder(const QString& path);
private:
    // A double-click in the song table: plays that row's song now.
    void _play_from_library(const QModelIndex& ix);

    // ---- browser (songs.cpp, tags.cpp) -------------------------------------------------------
    QWidget* _songs();
public:
    void on_tagged(int generation, const QVariant& items);
    // Fills the song table: `allrows` counted, `show` (its first SHOW_MAX) shown; `q` the search.
    void show_rows(const Rows& allrows, const Rows& show, const QString& q);
    QLineEdit* search = nullptr;   // the search box
    QComboBox* kind = nullptr;     // all / videos / audio
    QTimer* _search_t = nullptr;   // 250 ms after the last change of the search box

    // ---- song table, column layout and tags of the shown songs (songs.cpp, tags.cpp) --------
    SongTable* table = nullptr;
    QTimer* _cols_t = nullptr;  // 800 ms after the last column resize: _save_cols
    // Where each shown song's Title cell stands (path to table row).
    QHash<QString, int> _row_of;
private:
    // The rows of `_rows` by path, and the listing it was made from (none yet).
    QHash<QString, RowPtr> _by_path;
    RowsPtr _by_rows;
public:
    // Reads one file's tags on the "bgm-tags" thread (tests give their own).
    std::function<bgm::TrackTags(const QString&)> _tag_reader;
private:
    void _remap_rows();
    void _fit_cols();
public:
    void save_cols();
    // A column layout whose save is still waiting on `_cols_t` is saved now (the close).
    void save_pending_cols();
private:
    // Reads the tags of the untagged rows of `rows` on "bgm-tags".
    void _read_tags(const Rows& rows);

public:
    // ---- browser listing and search (browser.cpp) -------------------------------------------
    // The generations and the guarded bridge, shared with the listing and search threads.
    BrowseShared& browse();
    std::shared_ptr<BrowseShared> _shared;
    // The newest accepted listing and whether it holds the subfolders.
    RowsPtr _rows = std::make_shared<const Rows>();
    bool _rows_deep = false;
    // The folder and depth of the listing on its way (none when it arrived).
    std::optional<std::pair<QString, bool>> _pending;
    // The search box held text at the last search.
    bool _deep = false;
    // The last deep listing: its folder, when it was accepted (`_clock`) and its rows.
    struct DeepCache {
        QString folder;
        double at = 0.0;
        RowsPtr rows;
    };
    std::optional<DeepCache> _deep_cache;
    bool _searching = false;     // a search thread runs
    bool _search_again = false;  // asked for again while it ran
private:
    // The walk's stop after this many files, and the search itself (tests swap them).
    int _walk_limit = WALK_LIMIT;
public:
    Matcher _matcher = smart_match;
    // Lists `_folder` (with subfolders while the search box holds text) on "bgm-list".
    void list_folder();
    void on_listed(int generation, const QVariant& payload);
    // Shows the listing or searches it on "bgm-search"; `relist`: list again first when the depth
    // the box asks for differs from the listing's.
    void apply_search(bool relist = true);
    void on_matched(int generation, const QVariant& payload);

protected:
    void changeEvent(QEvent* e) override;
    // Saves a column layout still waiting on its timer, so the host's close keeps it.
    void closeEvent(QCloseEvent* e) override;

private:
    // The two halves of the constructor.
    void _build_top(const json::Json& theme);
    void _build_rest();
};

}  // namespace velmora::ui::bgm_window
