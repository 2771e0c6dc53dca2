#pragma once
// The host window's library panel at work: search while typing (on the "lib-search" worker, with
// the forgiving retry and the refresh that keeps the host's view after a library change), the
// song table's columns and their saved layout, queueing from the table by double-click and by its
// menus, and the library warm-up. The panel's widgets are the window's (made by
// _build_library_panel, before this class); it is handed them with the rest it uses of the
// window (LibraryPanel::Host).
//
// GUI thread only; the searches run on the "lib-search" worker (library_search.h) and answer
// through a queued signal, the warm-up runs on a "lib-warm" thread of its own.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/ui/main_window/host_widgets.h"
#include "velmora/library/song_rows.h"
#include "velmora/ui/main_window/show/library_query.h"
#include "velmora/ui/main_window/song_list.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

class QMenu;
class QModelIndex;
class QPoint;
class QTimer;
class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class LibrarySearch;
class QueueControl;
class ShowSelection;

class LibraryPanel : public HostObject {
    Q_OBJECT
public:
    // What the panel uses of the host window; everything named outlives it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The host's selected singer, whom the table's menu offers first.
        ShowSelection& selection;
        // Its widgets: the panel's search box, table and its model, count line and wanted button.
        const LibraryWidgets& ui;
        // The window's timers of the forgiving retry (450 ms) and of the keep-view refresh after
        // a library change (4000 ms), both single shot (the window's timer table).
        QTimer* fuzzy_timer;
        QTimer* bg_lib_timer;
        // Queueing the table's songs: for a singer, for the selected one (after the question
        // which singer when none is), for a new singer.
        QueueControl& queue;
    };

    explicit LibraryPanel(Host host);
    ~LibraryPanel() override;
    LibraryPanel(const LibraryPanel&) = delete;
    LibraryPanel& operator=(const LibraryPanel&) = delete;

    // Starts one library search of the search box's text: on the "lib-search" worker (the GUI
    // thread searches only for a database without a file); `keep_view` keeps the host's
    // selection and scroll place, `fuzzy_ok` lets the forgiving passes run.
    void refresh_library(bool keep_view = false, bool fuzzy_ok = false);
    // Puts `text` in the search box; its edit starts the search.
    void search_for(const QString& text);
    // The Requests Inbox's hand-over: searches for `text` and brings the window forward with the
    // keyboard in the search box, where the host types next.
    void search_from_inbox(const QString& text);
    // The keyboard goes to the search box with its text selected (Ctrl+F, Escape in the table).
    void focus_search();
    // The keyboard goes to the table with its first song selected (Down in the search box).
    void focus_first_song();
    // The number of songs the table shows.
    int song_count() const;
    // A search result from the worker; dropped when a newer ordinary request was made since.
    void on_lib_found(int gen, const LibFound& payload);
    void show_library(qint64 total, const QList<library::SongRow>& rows, bool fuzzy, const QString& text,
                       bool fuzzy_ok, bool keep_view);
    // The library changed: one keep-view refresh, at most every 4000 ms.
    void library_changed();

    // ---- columns ----
    void header_menu(const QPoint& pos);
    void reset_columns();
    void fit_columns_to_width();
    // Widths that no longer hold their column's title are widened to it.
    void widen_columns_to_titles();
    void save_library_header();

    // ---- queueing from the table ----
    SongList selected_songs();
    // The table's right-click menu for these songs, not yet shown (on_library_menu runs it).
    QMenu* library_menu(const SongList& songs);
    void on_library_double(const QModelIndex& index);
    void on_library_menu(const QPoint& pos);

    // ---- warm-up ----
    // Reads the song table once on a "lib-warm" thread (library_search.h: warm_library), for a
    // database that has a file.
    void warm_library();

Q_SIGNALS:
    // A search worker's result, delivered queued on the GUI thread.
    void lib_found(int gen, const velmora::ui::LibFound& payload);

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<LibraryPanel>;
    // True while the warm-up thread runs.
    bool warming_library() const { return _warm_busy->load(); }
    // The latest ordinary search's generation, and the worker (null until the first search that
    // has a database file).
    int lib_gen() const { return _lib_gen.load(); }
    const LibrarySearch* lib_search() const { return _lib_search.get(); }
    // The header's built-in layout, as the panel's table was built (before any saved layout is
    // brought back); "Reset Columns" returns to it.
    const QByteArray& default_header_state() const { return _default_header_state; }

    // The header's sort section and order, as a request of the search box's current text.
    LibSearchRequest _library_request(bool keep_view, bool fuzzy_ok);

    Host _host;
    const QByteArray _default_header_state;
    // Generation of the latest ordinary library search; the search worker reads it.
    std::atomic<int> _lib_gen{0};
    // The show database file the search worker opens: not looked up yet, or the file (empty for
    // a database without one, which the GUI thread then searches itself).
    std::optional<QString> _lib_db_path;
    // The "lib-search" worker; made by the first search that has a database file. It reads
    // _lib_gen, so it is declared after it and ends before it.
    std::unique_ptr<LibrarySearch> _lib_search;
    // True while the "lib-warm" thread runs (the thread holds its own share).
    std::shared_ptr<std::atomic<bool>> _warm_busy = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace velmora::ui
