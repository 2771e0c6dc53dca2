// The library panel: search while typing, the song table and its menus, the warm-up.

#include "velmora/ui/main_window/show/library_panel.h"

#include "velmora/base/json.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/show/host_logic_library.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show_selection.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace velmora::ui {

LibraryPanel::LibraryPanel(Host host)
    : _host(std::move(host)), _default_header_state(_host.ui.lib_view->horizontalHeader()->saveState()) {
    // The search worker answers from its thread: the panel is the context object, so the
    // handler runs on the GUI thread.
    qRegisterMetaType<LibFound>();
    _host.ctx.connect(this, &LibraryPanel::lib_found, this, "on_lib_found",
                      [this](int gen, const LibFound& payload) { on_lib_found(gen, payload); });
    // The search worker stops cleanly at quit (the process ends without destroying the window).
    _host.ctx.connect(qApp, &QCoreApplication::aboutToQuit, this, "LibraryPanel", [this] { _lib_search.reset(); });
    // The worker's rows come without paths: the table reads them on the window's connection for
    // the rows the host looks at or acts on.
    _host.ui.lib_model->read_paths_from(_host.ctx.sdb);
}

// The search worker reads _lib_gen and emits through this panel: it ends first.
LibraryPanel::~LibraryPanel() { _lib_search.reset(); }

// ---- search ----------------------------------------------------------------------------

LibSearchRequest LibraryPanel::_library_request(bool keep_view, bool fuzzy_ok) {
    const QHeaderView* header = _host.ui.lib_view->horizontalHeader();
    LibSearchRequest req;
    req.text = _host.ui.search->text();
    req.sort_col = header->sortIndicatorSection();
    req.desc = header->sortIndicatorOrder() == Qt::DescendingOrder;
    req.fuzzy_ok = fuzzy_ok;
    req.keep_view = keep_view;
    return req;
}

void LibraryPanel::refresh_library(bool keep_view, bool fuzzy_ok) try {
    LibSearchRequest req = _library_request(keep_view, fuzzy_ok);
    // A keep-view refresh carries the current generation: any ordinary request made after it
    // overtakes it.
    req.gen = keep_view ? _lib_gen.load() : ++_lib_gen;
    if (!_lib_db_path) {
        try {
            _lib_db_path = _host.ctx.sdb.file();
        } catch (...) {
            _lib_db_path = QString();
        }
    }
    if (!_lib_db_path->isEmpty()) {
        if (!_lib_search) {
            _lib_search = std::make_unique<LibrarySearch>(*_lib_db_path, _lib_gen);
            // Emitted on the worker thread: delivered queued, on this thread.
            _host.ctx.connect(_lib_search.get(), &LibrarySearch::found, this, "lib_found", &LibraryPanel::lib_found);
        }
        _lib_search->post(req);
        return;
    }
    // A database without a file: nothing another connection could open.
    const library::SearchResult r = run_library_search(_host.ctx.sdb, req);
    show_library(r.total, r.rows, r.fuzzy, req.text, fuzzy_ok, keep_view);
} catch (...) {
    _host.ctx.report_failure("refresh_library", std::current_exception());
}

void LibraryPanel::search_for(const QString& text) { _host.ui.search->setText(text); }

void LibraryPanel::search_from_inbox(const QString& text) {
    search_for(text);
    _host.ctx.window.activateWindow();
    _host.ui.search->setFocus();
}

void LibraryPanel::focus_search() {
    _host.ui.search->setFocus();
    _host.ui.search->selectAll();
}

int LibraryPanel::song_count() const { return _host.ui.lib_model->rowCount(); }

void LibraryPanel::focus_first_song() {
    _host.ui.lib_view->setFocus();
    _host.ui.lib_view->selectRow(0);
}

void LibraryPanel::on_lib_found(int gen, const LibFound& payload) {
    if (gen != _lib_gen.load()) return;
    library::SearchResult r;
    if (payload.result) {
        r = *payload.result;
    } else {
        // The worker failed (and logged it): search here, this once.
        LibSearchRequest req = _library_request(payload.keep_view, payload.fuzzy_ok);
        req.text = payload.text;
        r = run_library_search(_host.ctx.sdb, req);
    }
    show_library(r.total, r.rows, r.fuzzy, payload.text, payload.fuzzy_ok, payload.keep_view);
}

void LibraryPanel::show_library(qint64 total, const QList<library::SongRow>& rows, bool fuzzy, const QString& text,
                                 bool fuzzy_ok, bool keep_view) {
    // An exact search that found nothing for what is still typed: try forgivingly once the host
    // pauses; the empty result shows meanwhile.
    if (total == 0 && !fuzzy_ok && !velmora::text::strip(text).isEmpty() && text == _host.ui.search->text())
        _host.fuzzy_timer->start();
    // Never pull the table from under a drag: the refresh comes again later.
    if (keep_view && _host.ui.lib_view->dragging()) {
        _host.bg_lib_timer->start();
        return;
    }
    int scroll = 0;
    QSet<qint64> selected;
    if (keep_view) {
        scroll = _host.ui.lib_view->verticalScrollBar()->value();
        // The selection's ranges, read once: asking row by row whether each is selected costs
        // the square of the selected rows (tens of ms for a few hundred).
        const QList<library::SongRow>& before = _host.ui.lib_model->rows();
        for (const QItemSelectionRange& range : _host.ui.lib_view->selectionModel()->selection())
            for (int row = range.top(); row <= range.bottom(); ++row)
                if (row >= 0 && row < before.size()) selected.insert(before.at(row).id);
    }
    _host.ui.lib_model->set_rows(rows);
    if (keep_view) {
        if (!selected.isEmpty()) {
            QItemSelectionModel* sel = _host.ui.lib_view->selectionModel();
            const QList<library::SongRow>& now = _host.ui.lib_model->rows();
            // Neighbouring rows go in one range.
            QItemSelection keep;
            for (int i = 0; i < now.size(); ++i) {
                if (!selected.contains(now.at(i).id)) continue;
                int last = i;
                while (last + 1 < now.size() && selected.contains(now.at(last + 1).id)) ++last;
                keep.select(_host.ui.lib_model->index(i, 0), _host.ui.lib_model->index(last, 0));
                i = last;
            }
            sel->select(keep, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        _host.ui.lib_view->verticalScrollBar()->setValue(scroll);
    }
    _host.ui.btn_wanted->setVisible(host_logic::show_wanted(_host.ui.search->text(), total, fuzzy));
    _host.ui.lbl_count->setText(host_logic::count_line(total, rows.size(), fuzzy));
}

void LibraryPanel::library_changed() {
    if (!_host.bg_lib_timer->isActive()) _host.bg_lib_timer->start();
}

// ---- columns -----------------------------------------------------------------------------

void LibraryPanel::save_library_header() {
    const QByteArray state = _host.ui.lib_view->horizontalHeader()->saveState();
    _host.ctx.settings.set(config::setting::LibraryHeader, QString::fromLatin1(state.toBase64()));
}

void LibraryPanel::header_menu(const QPoint& pos) {
    QMenu menu(&_host.ctx.window);
    _host.ctx.add_action(&menu, QStringLiteral("Fit Columns to Width"), this, "fit_columns_to_width", [this] { fit_columns_to_width(); });
    _host.ctx.add_action(&menu, QStringLiteral("Fit Columns to Content"), this, "resizeColumnsToContents",
              [this] { _host.ui.lib_view->resizeColumnsToContents(); });
    _host.ctx.add_action(&menu, QStringLiteral("Reset Columns"), this, "reset_columns", [this] { reset_columns(); });
    menu.exec(_host.ui.lib_view->horizontalHeader()->mapToGlobal(pos));
}

void LibraryPanel::fit_columns_to_width() {
    _host.ui.lib_view->setColumnHidden(LibraryModel::HIDDEN_SECTION, true);
    const auto widths = host_logic::fit_widths(_host.ui.lib_view->viewport()->width());
    if (!widths) return;
    // A share of the width, but never narrower than the column's title at the sheet's text size
    // (at a large text size the small columns' shares showed only "...").
    QHeaderView* header = _host.ui.lib_view->horizontalHeader();
    header->ensurePolished();
    for (int i = 0; i < library::LIBRARY_COLUMN_COUNT; ++i)
        _host.ui.lib_view->setColumnWidth(i, std::max((*widths)[std::size_t(i)], header->sectionSizeHint(i)));
}

// Widths that no longer hold their column's title (saved, or left, at a smaller text size) are
// widened to it; wider ones stay as the host left them.
void LibraryPanel::widen_columns_to_titles() {
    QHeaderView* header = _host.ui.lib_view->horizontalHeader();
    header->ensurePolished();
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i) && header->sectionSize(i) < header->sectionSizeHint(i))
            header->resizeSection(i, header->sectionSizeHint(i));
}

void LibraryPanel::reset_columns() {
    _host.ui.lib_view->horizontalHeader()->restoreState(_default_header_state);
    _host.ui.lib_view->setColumnHidden(LibraryModel::HIDDEN_SECTION, true);
    fit_columns_to_width();
}

// ---- queueing from the table ---------------------------------------------------------------

void LibraryPanel::on_library_double(const QModelIndex& index) {
    if (!index.isValid() || index.row() >= _host.ui.lib_model->rowCount()) return;
    const library::SongRow& row = _host.ui.lib_model->row_with_path(index.row());
    if (row.path.isNull()) return;  // gone from the library since it was found
    _host.queue.queue_for_selected(SongList{song_record(row)});
}

SongList LibraryPanel::selected_songs() {
    QList<int> picked;
    for (const QModelIndex& i : _host.ui.lib_view->selectionModel()->selectedRows()) picked << i.row();
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    SongList out;
    for (const library::SongRow& row : _host.ui.lib_model->rows_with_paths(picked))
        if (!row.path.isNull()) out << song_record(row);  // else gone from the library since
    return out;
}

QMenu* LibraryPanel::library_menu(const SongList& songs) {
    auto* menu = new QMenu(&_host.ctx.window);
    if (_host.selection.singer()) {
        _host.ctx.add_action(menu, QStringLiteral("Add to ") + _host.ctx.sdb.singer_name(*_host.selection.singer()), this,
                  "queue_songs",
                  [this, songs] {
                      if (_host.selection.singer()) _host.queue.queue_songs(*_host.selection.singer(), songs);
                  });
    }
    QMenu* to = menu->addMenu(QStringLiteral("Add to singer"));
    for (qint64 sid : _host.ctx.show.rotation())
        _host.ctx.add_action(to, _host.ctx.sdb.singer_name(sid), this, "queue_songs",
                  [this, sid, songs] { _host.queue.queue_songs(sid, songs); });
    _host.ctx.add_action(menu, QStringLiteral("Add to new singer..."), this, "queue_new_singer", [this, songs] { _host.queue.queue_new_singer(songs); });
    menu->addSeparator();
    const QString first = songs.isEmpty() ? QString() : songs.first().path;
    _host.ctx.add_action(menu, QStringLiteral("Open file location"), this, "open_path",
              [this, first] { _host.ctx.open_path(QFileInfo(first).path()); });
    return menu;
}

void LibraryPanel::on_library_menu(const QPoint& pos) {
    const SongList songs = selected_songs();
    if (songs.isEmpty()) return;
    QMenu* menu = library_menu(songs);
    menu->exec(_host.ui.lib_view->viewport()->mapToGlobal(pos));
    menu->deleteLater();
}

// ---- warm-up ---------------------------------------------------------------------------------

void LibraryPanel::warm_library() {
    QString file;
    try {
        file = _host.ctx.sdb.file();
    } catch (...) {
        return;
    }
    if (file.isEmpty()) return;
    const QString mpv = _host.ctx.settings.get(config::setting::MpvPath);
    auto busy = _warm_busy;
    busy->store(true);
    threads::start_thread(QStringLiteral("lib-warm"), [file, mpv, busy] {
        ui::warm_library(file, mpv);
        busy->store(false);
    }).detach();
}

}  // namespace velmora::ui

#include "moc_library_panel.cpp"
