/*
 * Lets the user edit the list of music folders in a modal box and stores the result. The list
 * widget is the working copy: the buttons change only its rows, and the settings are written once,
 * after the box closes. The result of exec() is not looked at, so closing the box by any route
 * stores the rows. The search for an owned song then runs again with the new folders.
 */
#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/base/json.h"
#include "velmora/config/settings.h"
#include "velmora/song_maker/frame.h"
#include "velmora/ui/song_maker/make_dialog_texts.h"
#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/guard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui::song_maker {

namespace sm = velmora::song_maker;

// The box lives on the stack and owns its widgets, so the rows can still be read after exec()
// returns, until the method ends.
void MakeSongDialog::music_folders() {
    config::Settings& settings = host.settings;
    QDialog box(this);
    box.setObjectName(QStringLiteral("music_folders"));
    box.setWindowTitle(QStringLiteral("Your music folders"));
    auto* lay = new QVBoxLayout(&box);
    auto* note = new QLabel(QStringLiteral("The Song Maker checks these for a song you already own (your Music folder is "
                                           "always checked). Add your DJ Music folder here."),
                            &box);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* list = new QListWidget(&box);
    list->setAccessibleName(QStringLiteral("Your music folders"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Empty entries are left out here and so disappear from the setting when it is written back.
    for (const QString& f : settings.get(config::setting::SongmakerMusic))
        if (!f.isEmpty()) list->addItem(f);
    lay->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add folder..."), &box);
    auto* remove = new QPushButton(QStringLiteral("Remove"), &box);
    auto* done_btn = new QPushButton(QStringLiteral("Done"), &box);
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    row->addWidget(done_btn);
    lay->addLayout(row);
    box.resize(560, 300);

    window_guard().connect(add, &QPushButton::clicked, &box, "music_folders", [&box, list] {
        const QString picked = filepick::pick_folder(&box, QStringLiteral("Pick a music folder"), QStringLiteral("music"),
                                                     filepick::place(QStringLiteral("music")));
        if (picked.isEmpty()) return;
        // The duplicate test uses the same converted form that the list holds; comparing the raw
        // pick could miss a match.
        const QString folder = music_folder_form(picked);
        if (list->findItems(folder, Qt::MatchExactly).isEmpty()) list->addItem(folder);
    });
    // Deleting a QListWidgetItem also takes it out of its list; with nothing selected, nothing
    // happens.
    window_guard().connect(remove, &QPushButton::clicked, &box, "qDeleteAll",
                           [list] { qDeleteAll(list->selectedItems()); });
    window_guard().connect(done_btn, &QPushButton::clicked, &box, "accept", &QDialog::accept);
    box.exec();

    QStringList folders;
    for (int i = 0; i < list->count(); ++i) folders << list->item(i)->text();
    settings.set(config::setting::SongmakerMusic, folders);
    settings.save_async();
    // Dropped before searching, since the song may be the same while the folders have changed.
    _owned_key.reset();
    search_owned();
}

}  // namespace velmora::ui::song_maker
