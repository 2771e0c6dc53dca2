// The music browser's folder side: the pinned folders over a tree of every folder of the
// machine, going to a folder (the tree led there as the file-system model reads its way down),
// opening a folder, and playing a song of the table at a double-click.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/folder_logic.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/pin_list.h"
#include "velmora/ui/bgm_window/song_table.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListWidgetItem>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui::bgm_window {

QWidget* BgmWindow::folders() {
    auto* pane = new QWidget;
    auto* box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);

    fs = new QFileSystemModel(this);
    fs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    fs->setRootPath(QString());
    tree = new QTreeView;
    tree->setModel(fs);
    // Columns 1 to 3 of the file-system model hold size, type and date; only the name stays
    // visible.
    for (int c = 1; c <= 3; ++c) tree->hideColumn(c);
    tree->setHeaderHidden(true);
    tree->setAnimated(false);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setAccessibleName(QStringLiteral("Music folders"));

    pins_label = _cap(QStringLiteral("📌 PINNED"));
    pins_label->setToolTip(QStringLiteral("Right-click a folder below and choose Pin, or drag a folder up here"));
    pins = new PinList;
    pins->setAccessibleName(QStringLiteral("Pinned folders"));

    box->addWidget(pins_label);
    box->addWidget(pins);
    box->addWidget(tree, 1);

    // Only clicks open a folder: the arrow keys move through the tree without listing.
    window_guard().connect(tree, &QTreeView::clicked, this, "open_folder",
                           [this](const QModelIndex& ix) { open_folder(fs->filePath(ix)); });
    window_guard().connect(tree, &QWidget::customContextMenuRequested, this, "_tree_menu",
                           [this](const QPoint& pos) { _tree_menu(pos); });
    window_guard().connect(pins, &QListWidget::itemClicked, this, "goto_folder",
                           [this](QListWidgetItem* it) { goto_folder(it->data(ROLE).toString()); });
    window_guard().connect(pins, &QWidget::customContextMenuRequested, this, "_pin_menu",
                           [this](const QPoint& pos) { _pin_menu(pos); });
    // Direct: the drop reads the row count for its next folder after this pin's refill.
    window_guard().connect(pins, &PinList::pinned, this, "pin",
                           [this](const QString& path, int row) { pin(path, row); },
                           Qt::DirectConnection);
    window_guard().connect(pins, &PinList::reordered, this, "_pins_reordered", [this] { _pins_reordered(); });

    fill_pins();
    return pane;
}

// ---- the tree's menu ---------------------------------------------------------------------

QMenu* BgmWindow::tree_menu_at(const QPoint& pos) {
    // Gives null over empty space and for a path that is no longer a folder. Otherwise the caller
    // gets a new menu to run and dispose of; its parent, the window, deletes it only if nobody did
    // before.
    const QModelIndex ix = tree->indexAt(pos);
    if (!ix.isValid()) return nullptr;
    const QString path = fs->filePath(ix);
    if (!QFileInfo(path).isDir()) return nullptr;
    auto* m = new QMenu(this);
    const QStringList pinned = _pin_list();
    // Compared with same_folder rather than as text: the tree gives paths with forward slashes,
    // while pins are stored with the platform's separators.
    const bool is_pinned = std::any_of(pinned.begin(), pinned.end(), [&](const QString& p) { return same_folder(p, path); });
    if (is_pinned) {
        window_guard().connect(m->addAction(QStringLiteral("Unpin from the top")), &QAction::triggered, this, "unpin",
                               [this, path](auto&&...) { unpin(path); });
    } else {
        window_guard().connect(m->addAction(QStringLiteral("📌  Pin to the top")), &QAction::triggered, this, "pin",
                               [this, path](auto&&...) { pin(path); });
    }
    return m;
}

void BgmWindow::_tree_menu(const QPoint& pos) {
    QMenu* m = tree_menu_at(pos);
    if (!m) return;
    // exec returns only when the menu has closed. Without the deleteLater after it, each
    // right-click would leave one more menu alive as a child of the window.
    m->exec(tree->viewport()->mapToGlobal(pos));
    m->deleteLater();
}

// ---- pins --------------------------------------------------------------------------------

QStringList BgmWindow::_pin_list() const {
    // Read from the engine's options at each call, with no copy kept here, so a change has to be
    // stored before it shows. Without an engine there are no pins.
    return bgm ? stored_pins(bgm->opt().value(config::bgm_option::Pins.key, json::Json())) : QStringList();
}

namespace {

void store_pins(bgm::BackgroundMusic* m, const QStringList& stored) {
    if (!m) return;
    // Starts as an array, so that removing the last pin stores an empty list rather than a null
    // value.
    json::Json out = json::Json::array();
    for (const QString& p : stored) out.push_back(json::from_qstring(p));
    m->remember_option(config::bgm_option::Pins.key, std::move(out));
}

}  // namespace

void BgmWindow::fill_pins() {
    if (!pins) return;
    pins->clear();
    const QStringList stored = _pin_list();
    const QString muted = bgm_window::palette().MUTED;
    for (const QString& path : stored) {
        const PinRow look = pin_row(path, QFileInfo(path).isDir());
        auto* it = new QListWidgetItem(look.text);
        it->setData(ROLE, path);
        it->setToolTip(plain_tooltip(look.tooltip));
        if (look.missing) it->setForeground(QColor(muted));
        pins->addItem(it);
    }
    if (stored.isEmpty()) {
        auto* it = new QListWidgetItem(QString::fromUtf8(PIN_PLACEHOLDER));
        // No flags, so the row can't be selected or dragged. It also carries no path under ROLE,
        // by which _pins_reordered and pin_menu_at pass over it.
        it->setFlags(Qt::NoItemFlags);
        it->setForeground(QColor(muted));
        pins->addItem(it);
    }
    // The fill leaves at least one row, so row 0 has a height to give. Three pins at 20 px give 3
    // * 20 + 6 = 66 px.
    pins->setFixedHeight(pins_height(stored.size(), pins->sizeHintForRow(0)));
}

void BgmWindow::pin(const QString& path, int row) {
    const QString p = pin_form(path);
    QStringList stored = _pin_list();
    // Any earlier entry of the same folder goes first, so pinning again moves a pin instead of
    // doubling it. The row then counts in the shortened list: with A, B, C stored, A pinned at row
    // 2 gives B, C, A. A negative row, or one past the end, appends.
    stored.removeIf([&](const QString& q) { return same_folder(q, p); });
    if (row >= 0 && row <= stored.size())
        stored.insert(row, p);
    else
        stored.append(p);
    // Stored before the refill, because fill_pins reads the list back from the engine.
    store_pins(bgm, stored);
    save_options();
    fill_pins();
}

void BgmWindow::unpin(const QString& path) {
    QStringList stored = _pin_list();
    stored.removeIf([&](const QString& q) { return same_folder(q, path); });
    store_pins(bgm, stored);
    save_options();
    fill_pins();
}

void BgmWindow::_pins_reordered() {
    if (!pins) return;
    // The rows already stand in their new order, so the list is read from the widget and not
    // filled again.
    QStringList stored;
    for (int i = 0; i < pins->count(); ++i) {
        const QString p = pins->item(i)->data(ROLE).toString();
        if (!p.isEmpty()) stored << p;
    }
    store_pins(bgm, stored);
    save_options();
}

QMenu* BgmWindow::pin_menu_at(const QPoint& pos) {
    const QListWidgetItem* it = pins->itemAt(pos);
    if (!it) return nullptr;
    // The path is copied out of the item, since unpin refills the list and deletes the item while
    // the action still runs.
    const QString path = it->data(ROLE).toString();
    if (path.isEmpty()) return nullptr;
    auto* m = new QMenu(this);
    window_guard().connect(m->addAction(QStringLiteral("Open")), &QAction::triggered, this, "goto_folder",
                           [this, path](auto&&...) { goto_folder(path); });
    window_guard().connect(m->addAction(QStringLiteral("Unpin")), &QAction::triggered, this, "unpin",
                           [this, path](auto&&...) { unpin(path); });
    return m;
}

void BgmWindow::_pin_menu(const QPoint& pos) {
    QMenu* m = pin_menu_at(pos);
    if (!m) return;
    m->exec(pins->viewport()->mapToGlobal(pos));
    m->deleteLater();
}

// ---- going to, leading the tree to and opening a folder ----------------------------------

void BgmWindow::goto_folder(const QString& path) {
    // An empty path, or a folder that can't be found, leads to the home folder.
    const QString target = !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
    // Set before open_folder below, which keeps the target only when it gets the very same path.
    _reveal_path = target;
    reveal();
    // One connection for the window's life, however often the host goes somewhere.
    if (fs && !_reveal_watch)
        _reveal_watch = window_guard().connect(fs, &QFileSystemModel::directoryLoaded, this, "reveal", &BgmWindow::reveal);
    open_folder(target);
}

// Runs once from goto_folder and again at each folder the model has loaded, until the tree's
// folder matches the target: "D:\Music\" and "D:/Music" both compare as "d:/music". Clearing the
// target then ends it, so later loads don't pull the tree away from where the host has moved.
void BgmWindow::reveal() {
    if (_reveal_path.isEmpty() || !fs || !tree) return;
    const QModelIndex ix = fs->index(_reveal_path);
    if (!ix.isValid()) return;  // not read yet: the next folder load tries again
    // This emits no clicked signal, so leading the tree does not open the folder a second time.
    tree->setCurrentIndex(ix);
    tree->scrollTo(ix, QAbstractItemView::PositionAtCenter);
    if (reveal_key(fs->filePath(ix)) == reveal_key(_reveal_path)) _reveal_path.clear();
}

void BgmWindow::open_folder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    // The host went elsewhere: the tree is no longer led anywhere.
    if (path != _reveal_path) _reveal_path.clear();
    _folder = path;
    if (bgm) bgm->remember_option(config::bgm_option::Folder.key, json::from_qstring(path));
    list_folder();
}

// ---- playing from the table ----------------------------------------------------------------

void BgmWindow::_play_from_library(const QModelIndex& ix) {
    if (!table || !ix.isValid()) return;
    // The Title cell of that row, whichever cell was clicked.
    const QTableWidgetItem* cell = table->item(ix.row(), 1);
    if (!cell || !bgm) return;
    // The Title cell holds the song's path under ROLE; true asks for it to play now, as for a drop
    // on the upper lane.
    bgm->take_song(cell->data(ROLE).toString(), true);
    save_options();
}

}  // namespace velmora::ui::bgm_window
