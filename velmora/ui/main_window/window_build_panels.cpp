// Building the host window's library, preview, rotation and queue panels.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/playback/engine.h"
#include "velmora/ui/audience/video_surface.h"
#include "velmora/ui/cdg_view.h"
#include "velmora/ui/main_window/song_files.h"
#include "velmora/ui/main_window/show/library_model.h"
#include "velmora/ui/main_window/show/library_panel.h"
#include "velmora/ui/main_window/show/lists.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/admin/window_launchers.h"
#include "velmora/ui/widgets/blocks.h"
#include "velmora/ui/widgets/elided_text.h"
#include "velmora/ui/widgets/wrap_row.h"
#include "velmora/ui/widgets/tooltip.h"

#include <QBoxLayout>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>

namespace velmora::ui {

// Builds the library, preview, rotation and queue panels, each a parentless widget whose layout
// takes over the children, and leaves the finished panel in _ui.layout for the window to place.
// The library panel connects its own signals here, through lambdas that look up _library_panel
// only when they run; the buttons of the rotation and queue panels are connected later by
// _wire_widgets(). The engine must exist before the preview is built, and the Requests button
// before the rotation panel. Labels and lists start with neutral contents.
void MainWindow::_build_library_panel() {
    QFrame* panel = _panel();
    auto* lay = new QVBoxLayout(panel);
    auto* row = new QHBoxLayout;

    _ui.library.search = new QLineEdit;
    _ui.library.search->setObjectName(QStringLiteral("search"));
    _ui.library.search->setPlaceholderText(QStringLiteral("🔍  Search artist, title, disc ID...   (Ctrl+F)"));
    _ui.library.search->setClearButtonEnabled(true);
    _ui.library.search->setAccessibleName(QStringLiteral("Search the library"));
    _ctx.connect(_ui.library.search, &QLineEdit::textChanged, this, "_build_library_panel", [this](const QString&) {
        // Starting a timer that is already running begins its wait again, so steady typing keeps
        // putting off the library timeout. The fuzzy timer is stopped because its pending run
        // would belong to the earlier text.
        _lib_timer->start();
        _fuzzy_timer->stop();
    });
    // Enter refreshes at once instead of waiting for the timer.
    _ctx.connect(_ui.library.search, &QLineEdit::returnPressed, this, "refresh_library",
                 [this] { _library_panel->refresh_library(); });
    row->addWidget(_ui.library.search, 1);

    _ui.library.lbl_count = new QLabel(QStringLiteral("0 songs"));
    _ui.library.lbl_count->setStyleSheet(QStringLiteral("font-weight:bold;"));
    row->addWidget(_ui.library.lbl_count);

    _ui.library.btn_wanted = new QPushButton(QStringLiteral("+ Didn't have it"));
    _ui.library.btn_wanted->setToolTip(QStringLiteral("Log this as a song someone asked for that isn't in your library "
                                          "(Library > Songs We Didn't Have)"));
    // An explicit hide() lasts when the panel around it is shown, so the button stays out of sight
    // until something calls show() on it.
    _ui.library.btn_wanted->hide();
    row->addWidget(_ui.library.btn_wanted);
    lay->addLayout(row);

    // A view does not take ownership of its model, so the window is made its parent and deletes
    // it.
    _ui.library.lib_model = new LibraryModel(settings, _theme, this);
    _ui.library.lib_view = new LibraryView;
    _ui.library.lib_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Tab goes on to the next control (the arrows move between the rows).
    _ui.library.lib_view->setTabKeyNavigation(false);
    _ui.library.lib_view->setAccessibleName(QStringLiteral("Library songs"));
    // The header has no sections until a model with columns is set, so this must come before the
    // column widths below, which would otherwise be dropped without a word.
    _ui.library.lib_view->setModel(_ui.library.lib_model);
    _ui.library.lib_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    _ui.library.lib_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _ui.library.lib_view->setDragEnabled(true);
    // Rows can be dragged out to other lists, but nothing can be dropped on the library.
    _ui.library.lib_view->setDragDropMode(QAbstractItemView::DragOnly);
    _ui.library.lib_view->setAlternatingRowColors(true);
    // With the view's own sorting on, a header click would make the view call sort() on the model.
    // Here the click only moves the indicator, and refresh_library() is called in answer.
    _ui.library.lib_view->setSortingEnabled(false);
    _ui.library.lib_view->verticalHeader()->setVisible(false);
    _ui.library.lib_view->verticalHeader()->setDefaultSectionSize(24);
    _ui.library.lib_view->setWordWrap(false);

    QHeaderView* header = _ui.library.lib_view->horizontalHeader();
    // Because the view's sorting is off, clickable sections and a visible indicator are both
    // needed for a click to change the sort column or direction.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Set before the connection that follows, so the starting order (first column, ascending) does
    // not call refresh_library() while the window is still being built.
    header->setSortIndicator(0, Qt::AscendingOrder);
    _ctx.connect(header, &QHeaderView::sortIndicatorChanged, this, "refresh_library",
                 [this](int, Qt::SortOrder) { _library_panel->refresh_library(); });
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Moving a header changes only its place on screen. Logical indexes stay the same, so code
    // that uses a column's number still means the same column.
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    // The six widths add up to 940 pixels. As the last section does not stretch, a wider view
    // leaves empty space on the right and a narrower one scrolls.
    const auto widths = library::per_column<int>(240, 320, 120, 120, 70, 70);
    // The index is the logical column, so column 0 starts at 240 pixels and column 1 at 320. They
    // are starting sizes only, which the user can drag down to the minimum of 40.
    for (size_t c = 0; c < widths.size(); ++c) header->resizeSection(int(c), widths[c]);
    header->setToolTip(QStringLiteral("Drag a column edge to resize, drag a header to move it. Right-click to reset."));
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    _ctx.connect(header, &QHeaderView::customContextMenuRequested, this, "header_menu",
                 [this](const QPoint& p) { _library_panel->header_menu(p); });
    _ctx.connect(_ui.library.lib_view, &QTableView::doubleClicked, this, "on_library_double",
                 [this](const QModelIndex& i) { _library_panel->on_library_double(i); });
    // The table needs this policy as well as the header: each emits its own request signal, and
    // the two open different menus.
    _ui.library.lib_view->setContextMenuPolicy(Qt::CustomContextMenu);
    _ctx.connect(_ui.library.lib_view, &QTableView::customContextMenuRequested, this, "on_library_menu",
                 [this](const QPoint& p) { _library_panel->on_library_menu(p); });

    lay->addWidget(_ui.library.lib_view, 1);
    auto* tip = new QLabel(
        QStringLiteral("Tip: drag songs onto a singer's name to queue them • double-click adds to the selected singer"));
    tip->setObjectName(QStringLiteral("muted"));
    // A narrow library panel takes the tip on two lines rather than widening the window.
    tip->setWordWrap(true);
    lay->addWidget(tip);
    _ui.layout.lib_panel = panel;
}

// The preview pages and the next-up text share one row. The pages are made once and kept in a
// stack, so switching the preview means choosing a page and not building a widget.
void MainWindow::_build_preview_panel() {
    _ui.layout.preview_panel = new QWidget;
    auto* row = new QHBoxLayout(_ui.layout.preview_panel);
    row->setContentsMargins(0, 0, 0, 0);

    _ui.screens.preview_stack = new QStackedWidget;
    // 128 by 72 keeps a 16:9 shape at the smallest size.
    _ui.screens.preview_stack->setMinimumSize(128, 72);
    _ui.screens.preview_stack->setToolTip(QStringLiteral("Preview of what the singer sees"));
    _ui.screens.preview_idle = new QLabel(QStringLiteral("Nothing playing"));
    _ui.screens.preview_idle->setAlignment(Qt::AlignCenter);
    // Plain text shows characters such as "<" as they are; by default a label guesses, and would
    // treat text that looks like markup as markup.
    _ui.screens.preview_idle->setTextFormat(Qt::PlainText);
    _ui.screens.preview_idle->setStyleSheet(QStringLiteral("background:black; color:#888;"));
    _ui.screens.preview_video = new VideoSurface;
    // The view is given the engine's own CDG object by dereferencing the pointer, so cdg() must
    // not be null here.
    _ui.screens.preview_cdg = new CdgView(*engine->cdg());
    _ui.screens.preview_audio = new QLabel(QStringLiteral("♫ Audio-only track"));
    _ui.screens.preview_audio->setAlignment(Qt::AlignCenter);
    _ui.screens.preview_audio->setStyleSheet(QStringLiteral("background:black; color:#ccc;"));
    // The first page added to a stack becomes the current one, so the preview opens on "Nothing
    // playing".
    _ui.screens.preview_stack->addWidget(_ui.screens.preview_idle);
    _ui.screens.preview_stack->addWidget(_ui.screens.preview_video);
    _ui.screens.preview_stack->addWidget(_ui.screens.preview_cdg);
    _ui.screens.preview_stack->addWidget(_ui.screens.preview_audio);

    _ui.next_up.lbl_next = new QLabel(QStringLiteral("NEXT UP<br>-"));
    _ui.next_up.lbl_next->setObjectName(QStringLiteral("nextUp"));
    // The "<br>" in the text needs rich text. It also means that a name or title put into this
    // label has to be escaped first, or a "<" in it would be read as a tag.
    _ui.next_up.lbl_next->setTextFormat(Qt::RichText);
    _ui.next_up.lbl_next->setWordWrap(true);
    _ui.next_up.lbl_next->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _ui.next_up.lbl_next->setMinimumWidth(170);
    // The wrapped text asks for several lines; it does not set the dock's least height (that is the
    // preview's): on a short dock the lines at the top stay, the last ones are cut.
    _ui.next_up.lbl_next->setSizePolicy(_ui.next_up.lbl_next->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);

    // Spare width is shared 3 to 2, so about 300 pixels go to the preview and 200 to the text out
    // of 500, as long as the minimum widths of both allow it.
    row->addWidget(_ui.screens.preview_stack, 3);
    row->addWidget(_ui.next_up.lbl_next, 2);
}

// Must run after build_controls(), because the head row takes in the Requests button made there.
// The list gets all spare height, while the name field and the buttons keep their own.
void MainWindow::_build_rotation_panel() {
    QFrame* panel = _panel();
    auto* lay = new QVBoxLayout(panel);
    // The count goes under the Requests button when the panel is too narrow for both.
    auto* head = new WrapRow(6);
    // Adding the button here gives it its place and, through the panel's layout, its parent.
    head->add_widget(_ui.requests.btn_requests, WrapRow::Stretch);
    _ui.rotation.lbl_rot_count = new QLabel;
    _ui.rotation.lbl_rot_count->setObjectName(QStringLiteral("muted"));
    _ui.rotation.lbl_rot_count->setTextFormat(Qt::PlainText);
    head->add_widget(_ui.rotation.lbl_rot_count);
    lay->addLayout(head);

    _ui.rotation.rotation_list = new RotationList;
    _ui.rotation.rotation_list->setMinimumHeight(60);
    _ui.rotation.rotation_list->setAccessibleName(QStringLiteral("Singer rotation"));
    lay->addWidget(_ui.rotation.rotation_list, 1);

    auto* buttons = new QHBoxLayout;
    _ui.rotation.add_singer_edit = new QLineEdit;
    _ui.rotation.add_singer_edit->setPlaceholderText(QStringLiteral("Add singer - type a name, press Enter"));
    _ui.rotation.add_singer_edit->setAccessibleName(QStringLiteral("Add singer"));
    // The model starts empty and is kept in _ui, so the suggestions can be replaced by setting a
    // new string list on it, without touching the completer.
    _ui.rotation.singer_completer_model = new QStringListModel(this);
    auto* completer = new QCompleter(_ui.rotation.singer_completer_model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the name and ignores case, so typing "ann" offers "Joanne" as well as
    // "Anna"; the default would match beginnings only.
    completer->setFilterMode(Qt::MatchContains);
    _ui.rotation.add_singer_edit->setCompleter(completer);
    _ui.rotation.btn_add_singer = new QPushButton(QStringLiteral("Add"));
    _ui.rotation.btn_saved_singers = new QPushButton(QStringLiteral("Saved Singers..."));
    lay->addWidget(_ui.rotation.add_singer_edit);
    buttons->addWidget(_ui.rotation.btn_add_singer, 1);
    buttons->addWidget(_ui.rotation.btn_saved_singers, 1);
    lay->addLayout(buttons);
    _ui.layout.rot_panel = panel;
}

// Three rows: the header with History, the list, and the key and tempo controls for the selected
// song. Only the list has a vertical stretch, so extra height goes to it.
void MainWindow::_build_queue_panel() {
    QFrame* panel = _panel();
    auto* lay = new QVBoxLayout(panel);
    auto* top = new QHBoxLayout;
    // The singer's name changes all night: the header takes the row's free width and cuts a long
    // name short rather than widening the panel.
    _ui.queue.lbl_queue = new QLabel;
    _ui.queue.lbl_queue->setStyleSheet(QStringLiteral("font-weight:bold;"));
    set_elided_text(_ui.queue.lbl_queue, QStringLiteral("QUEUE"));
    top->addWidget(_ui.queue.lbl_queue, 1);
    _ui.queue.btn_history = new QPushButton(QStringLiteral("History"));
    top->addWidget(_ui.queue.btn_history);
    lay->addLayout(top);

    _ui.queue.queue_list = new QueueList;
    _ui.queue.queue_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The queue control, made with the list, answers the list's own signals.
    _ui.queue.queue_list->setMinimumHeight(30);
    _ui.queue.queue_list->setAccessibleName(QStringLiteral("Singer queue"));
    lay->addWidget(_ui.queue.queue_list, 1);

    auto* items = new QHBoxLayout;
    // Makes a caption in the muted style. The label has no parent until the row takes it in, so
    // each result must be added to a layout.
    auto caption = [](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text));
        l->setObjectName(QStringLiteral("muted"));
        return l;
    };
    items->addWidget(caption("KEY"));
    // The button carries no amount itself; the step of -1 or 1 is set where it is connected to
    // adjust_item().
    _ui.queue.btn_item_key_down = _small_btn(this, QStringLiteral("−"), QStringLiteral("Lower key for the selected queued song"), {});
    // Their signs say nothing to a screen reader: each has a name.
    _ui.queue.btn_item_key_down->setAccessibleName(QStringLiteral("Queued song key down"));
    items->addWidget(_ui.queue.btn_item_key_down);
    _ui.queue.lbl_item_key = new QLabel(QStringLiteral("0"));
    _value_pill(_ui.queue.lbl_item_key, QStringLiteral("-12"));
    items->addWidget(_ui.queue.lbl_item_key);
    _ui.queue.btn_item_key_up = _small_btn(this, QStringLiteral("+"), QStringLiteral("Raise key for the selected queued song"), {});
    _ui.queue.btn_item_key_up->setAccessibleName(QStringLiteral("Queued song key up"));
    items->addWidget(_ui.queue.btn_item_key_up);
    items->addSpacing(8);
    items->addWidget(_vdiv(22));
    items->addSpacing(8);
    items->addWidget(caption("TEMPO"));
    _ui.queue.btn_item_tempo_down = _small_btn(this, QStringLiteral("−"), QStringLiteral("Slower"), {});
    _ui.queue.btn_item_tempo_down->setAccessibleName(QStringLiteral("Queued song slower"));
    items->addWidget(_ui.queue.btn_item_tempo_down);
    // Tempo is shown as a percentage, with 100% as normal speed, whereas the key pill starts at 0
    // for no change.
    _ui.queue.lbl_item_tempo = new QLabel(QStringLiteral("100%"));
    // "150%" is given as the widest text, so going from "95%" to "105%" does not push the buttons
    // beside it.
    _value_pill(_ui.queue.lbl_item_tempo, QStringLiteral("150%"));
    items->addWidget(_ui.queue.lbl_item_tempo);
    _ui.queue.btn_item_tempo_up = _small_btn(this, QStringLiteral("+"), QStringLiteral("Faster"), {});
    _ui.queue.btn_item_tempo_up->setAccessibleName(QStringLiteral("Queued song faster"));
    items->addWidget(_ui.queue.btn_item_tempo_up);
    // The note takes the row's free width itself (a stretch beside it would take all of it: an
    // ignored-width label asks for none) and keeps its text at the right end; on a narrow dock it
    // is cut short before the controls.
    auto* note = new QLabel;
    note->setObjectName(QStringLiteral("muted"));
    note->setToolTip(QStringLiteral("Key and tempo changes are saved for this singer + song"));
    set_elided_text(note, QStringLiteral("✓ saved for next time"));
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch of 1 is the only one in this row, so the key and tempo controls keep their
    // natural widths and the note gets what is left.
    items->addWidget(note, 1);
    lay->addLayout(items);
    _ui.layout.queue_panel = panel;
}

}  // namespace velmora::ui
