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

QWidget* BgmWindow::_folders() {
    auto* pane = new QWidget;
    auto* box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);

    fs = new QFileSystemModel(this);
    fs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    fs->setRootPath(QString());
    tree = new QTreeView;
    tree->setModel(fs);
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
    connect(tree, &QTreeView::clicked, this,
            threads::guard([this](const QModelIndex& ix) { _open_folder(fs->filePath(ix)); }));
    connect(tree, &QWidget::customContextMenuRequested, this,
            threads::guard([this](const QPoint& pos) { _tree_menu(pos); }));
    connect(pins, &QListWidget::itemClicked, this,
            threads::guard([this](QListWidgetItem* it) { _goto_folder(it->data(ROLE).toString()); }));
    connect(pins, &QWidget::customContextMenuRequested, this,
            threads::guard([this](const QPoint& pos) { _pin_menu(pos); }));
    // Direct: the drop reads the row count for its next folder after this pin's refill.
    connect(pins, &PinList::pinned, this, threads::guard([this](const QString& path, int row) { _pin(path, row); }),
            Qt::DirectConnection);
    connect(pins, &PinList::reordered, this, threads::guard([this] { _pins_reordered(); }));

    _fill_pins();
    return pane;
}

// ---- the tree's menu ---------------------------------------------------------------------

QMenu* BgmWindow::_tree_menu_at(const QPoint& pos) {
    const QModelIndex ix = tree->indexAt(pos);
    if (!ix.isValid()) return nullptr;
    const QString path = fs->filePath(ix);
    if (!QFileInfo(path).isDir()) return nullptr;
    auto* m = new QMenu(this);
    const QStringList pinned = _pin_list();
    const bool is_pinned = std::any_of(pinned.begin(), pinned.end(), [&](const QString& p) { return same_folder(p, path); });
    if (is_pinned) {
        connect(m->addAction(QStringLiteral("Unpin from the top")), &QAction::triggered, this,
                threads::guard([this, path](auto&&...) { _unpin(path); }));
    } else {
        connect(m->addAction(QStringLiteral("📌  Pin to the top")), &QAction::triggered, this,
                threads::guard([this, path](auto&&...) { _pin(path); }));
    }
    return m;
}

void BgmWindow::_tree_menu(const QPoint& pos) {
    QMenu* m = _tree_menu_at(pos);
    if (!m) return;
    m->exec(tree->viewport()->mapToGlobal(pos));
    m->deleteLater();
}

// ---- pins --------------------------------------------------------------------------------

QStringList BgmWindow::_pin_list() const {
    return bgm ? stored_pins(bgm->opt().value(config::bgm_option::Pins.key, json::Json())) : QStringList();
}

namespace {

void store_pins(bgm::BackgroundMusic* m, const QStringList& stored) {
    if (!m) return;
    json::Json out = json::Json::array();
    for (const QString& p : stored) out.push_back(json::from_qstring(p));
    m->remember_option(config::bgm_option::Pins.key, std::move(out));
}

}  // namespace

void BgmWindow::_fill_pins() {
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
        it->setFlags(Qt::NoItemFlags);
        it->setForeground(QColor(muted));
        pins->addItem(it);
    }
    pins->setFixedHeight(pins_height(stored.size(), pins->sizeHintForRow(0)));
}

void BgmWindow::_pin(const QString& path, int row) {
    const QString p = pin_form(path);
    QStringList stored = _pin_list();
    stored.removeIf([&](const QString& q) { return same_folder(q, p); });
    if (row >= 0 && row <= stored.size())
        stored.insert(row, p);
    else
        stored.append(p);
    store_pins(bgm, stored);
    _save();
    _fill_pins();
}

void BgmWindow::_unpin(const QString& path) {
    QStringList stored = _pin_list();
    stored.removeIf([&](const QString& q) { return same_folder(q, path); });
    store_pins(bgm, stored);
    _save();
    _fill_pins();
}

void BgmWindow::_pins_reordered() {
    if (!pins) return;
    QStringList stored;
    for (int i = 0; i < pins->count(); ++i) {
        const QString p = pins->item(i)->data(ROLE).toString();
        if (!p.isEmpty()) stored << p;
    }
    store_pins(bgm, stored);
    _save();
}

QMenu* BgmWindow::_pin_menu_at(const QPoint& pos) {
    const QListWidgetItem* it = pins->itemAt(pos);
    if (!it) return nullptr;
    const QString path = it->data(ROLE).toString();
    if (path.isEmpty()) return nullptr;
    auto* m = new QMenu(this);
    connect(m->addAction(QStringLiteral("Open")), &QAction::triggered, this,
            threads::guard([this, path](auto&&...) { _goto_folder(path); }));
    connect(m->addAction(QStringLiteral("Unpin")), &QAction::triggered, this,
            threads::guard([this, path](auto&&...) { _unpin(path); }));
    return m;
}

void BgmWindow::_pin_menu(const QPoint& pos) {
    QMenu* m = _pin_menu_at(pos);
    if (!m) return;
    m->exec(pins->viewport()->mapToGlobal(pos));
    m->deleteLater();
}

// ---- going to, leading the tree to and opening a folder ----------------------------------

void BgmWindow::_goto_folder(const QString& path) {
    const QString target = !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
    _reveal_path = target;
    _reveal();
    // One connection for the window's life, however often the host goes somewhere.
    if (fs) connect(fs, &QFileSystemModel::directoryLoaded, this, &BgmWindow::_reveal, Qt::UniqueConnection);
    _open_folder(target);
}

void BgmWindow::_reveal() {
    if (_reveal_path.isEmpty() || !fs || !tree) return;
    const QModelIndex ix = fs->index(_reveal_path);
    if (!ix.isValid()) return;  // not read yet: the next folder load tries again
    tree->setCurrentIndex(ix);
    tree->scrollTo(ix, QAbstractItemView::PositionAtCenter);
    if (reveal_key(fs->filePath(ix)) == reveal_key(_reveal_path)) _reveal_path.clear();
}

void BgmWindow::_open_folder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    // The host went elsewhere: the tree is no longer led anywhere.
    if (path != _reveal_path) _reveal_path.clear();
    _folder = path;
    if (bgm) bgm->remember_option(config::bgm_option::Folder.key, json::from_qstring(path));
    _list_folder();
}

// ---- playing from the table ----------------------------------------------------------------

void BgmWindow::_play_from_library(const QModelIndex& ix) {
    if (!table || !ix.isValid()) return;
    // The Title cell of that row, whichever cell was clicked.
    const QTableWidgetItem* cell = table->item(ix.row(), 1);
    if (!cell || !bgm) return;
    bgm->take_song(cell->data(ROLE).toString(), true);
    _save();
}

}  // namespace velmora::ui::bgm_window
