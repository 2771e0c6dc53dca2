// The playlist pane: the saved-playlists box with Save, Open... and Clear, the caption line, the
// list and its hint. Every change the host makes here goes to the engine, then to the settings
// through _save; the rows themselves are redrawn from the engine's list by the refresh.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/playlist_list.h"
#include "velmora/ui/guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace velmora::ui::bgm_window {

// Builds the pane and stores its widgets in the window's members, which the refresh then writes
// to. The widgets are created without a parent: the layouts hand them to the pane, and the pane
// goes unparented to the caller, who must place it.
QWidget* BgmWindow::_playlist() {
    auto* pane = new QWidget;
    auto* box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    lists = new QComboBox;
    lists->setToolTip(QStringLiteral("Your saved background playlists: pick one to load it"));
    lists->setMinimumWidth(120);
    // The activated signal comes from the host's own choice only, so fill_lists can set the
    // current row without loading a playlist. Picking the row already shown loads it again.
    window_guard().connect(lists, &QComboBox::activated, this, "_pick_saved", &BgmWindow::_pick_saved);
    top->addWidget(lists, 1);

    const struct {
        const char* text;
        const char* tip;
        std::function<void()> run;
    } buttons[] = {
        {"Save", "Save this list (name it)", [this] { save_list(); }},
        {"Open...", "Open a playlist file (.m3u / .m3u8, e.g. exported from your DJ software)",
         [this] { open_list(); }},
        {"Clear", "Empty the list (the song playing finishes)",
         [this] {
             if (!bgm) return;
             // An empty order drops every row. No widget is touched here, because the next refresh
             // finds the engine's list different from _shown and rebuilds.
             bgm->set_order({});
             save_options();
         }},
    };
    for (const auto& b : buttons) {
        auto* btn = new QPushButton(QString::fromUtf8(b.text));
        btn->setToolTip(QString::fromUtf8(b.tip));
        btn->setStyleSheet(QStringLiteral("padding: 2px 8px;"));
        window_guard().connect(btn, &QPushButton::clicked, this, "_playlist", b.run);
        top->addWidget(btn);
    }
    box->addLayout(top);

    count_lbl = new QLabel;
    count_lbl->setTextFormat(Qt::PlainText);
    count_lbl->setObjectName(QStringLiteral("cap"));
    box->addWidget(count_lbl);

    // Needs the drop-down to exist already. With no name passed, it selects the list name kept in
    // the engine's options.
    fill_lists();

    list = new Playlist;
    list->setAccessibleName(QStringLiteral("Background music playlist"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    list->setToolTip(QStringLiteral("Drag to change the order. Double-click to play now. Delete removes."));
    // The row is where the songs were dropped and goes straight to the engine as the insert
    // position.
    window_guard().connect(list, &Playlist::dropped, this, "_playlist", [this](const QStringList& paths, int row) {
        if (!bgm) return;
        bgm->add_paths(paths, row);
        save_options();
    });
    // By now the widget already shows the new order, so its paths are read back as the engine's
    // new list.
    window_guard().connect(list, &Playlist::reordered, this, "_playlist", [this] {
        if (!bgm) return;
        bgm->set_order(list->paths());
        save_options();
    });
    // The path comes from ROLE because the refresh rewrites the row's text with marks. This starts
    // a song and changes no list, so nothing is saved.
    window_guard().connect(list, &QListWidget::itemDoubleClicked, this, "_playlist", [this](QListWidgetItem* it) {
        if (bgm && it) bgm->play_now(it->data(ROLE).toString());
    });
    box->addWidget(list, 1);

    empty = new QLabel(QStringLiteral("Drag songs or folders here"));
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(bgm_window::palette().MUTED));
    empty->setAlignment(Qt::AlignCenter);
    box->addWidget(empty);
    return pane;
}

}  // namespace velmora::ui::bgm_window
