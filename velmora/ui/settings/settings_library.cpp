// The Library page: song folders, file-name format, tags, plain audio, category source.

#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/config/setting_rows.h"
#include "velmora/ui/settings/page_widgets.h"

#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::ui::dialogs {

// Builds the Library page and handles its folder list. The list widget itself holds the folders
// while the dialog is open: add_folder and remove_folder change only its rows, and a binding reads
// them back when Save runs. add_folder gets its path from _ask_folder, whose box opens where
// folder_box_start says, and appends it, so the last row is the folder added latest.
QWidget* SettingsDialog::_library_tab() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(new QLabel(QStringLiteral(
        "Song folders (sub-folders are included automatically). New songs copied into these folders show up "
        "within a couple of seconds.")));

    folder_list = new QListWidget;
    folder_list->setAccessibleName(QStringLiteral("Song folders"));
    folder_list->addItems(config::read_in(data, config::setting::LibraryFolders));
    const auto folders = [this] {
        QStringList listed;
        for (int i = 0; i < folder_list->count(); ++i) listed << folder_list->item(i)->text();
        return listed;
    };
    // The binding keeps its own copy of `folders`, which holds only `this`, so it still works
    // after this method returns. It reads the rows at Save and keeps their order.
    _controls.bind([folders](json::Json& d) { config::store_in(d, config::setting::LibraryFolders, folders()); });
    lay->addWidget(folder_list);

    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add Folder..."));
    auto* remove = new QPushButton(QStringLiteral("Remove Selected"));
    auto* rescan = new QPushButton(QStringLiteral("Rescan Everything Now"));
    window_guard().connect(add, &QPushButton::clicked, this, "add_folder", [this] { add_folder(); });
    window_guard().connect(remove, &QPushButton::clicked, this, "remove_folder", [this] { remove_folder(); });
    // Signal to signal: a click goes straight out as the dialog's own rescan_requested, and
    // nothing is written to `data` first.
    window_guard().connect(rescan, &QPushButton::clicked, this, "rescan_requested", &SettingsDialog::rescan_requested);
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(rescan);
    row->addStretch();
    lay->addLayout(row);

    auto* form = new QFormLayout;
    using namespace config::setting;
    pattern = _controls.choice_box(FilenamePattern);
    form->addRow(QStringLiteral("File name format:"), pattern);

    prefer_tags =
        _controls.check_box(PreferTags, QStringLiteral("Use artist/title tags inside files when present (slower scan)"));
    form->addRow(QString(), prefer_tags);

    skip_plain = _controls.check_box(
        SkipPlainAudio, QStringLiteral("Leave plain audio files (MP3s with no lyrics) out of the karaoke library"));
    skip_plain->setToolTip(QStringLiteral(
        "MP3+G songs (an MP3 with its .cdg), zips and videos stay. Lone MP3, WAV and other audio files with no "
        "lyrics are left out of karaoke search. They still play on the Background Music tab."));
    form->addRow(QString(), skip_plain);

    cat_src = _controls.choice_box(CategorySource);
    form->addRow(QStringLiteral("Category comes from:"), cat_src);
    lay->addLayout(form);

    // At 79 characters this is over LONG_LABEL (70), so _scrolling turns on its word wrap when the
    // page goes into its tab.
    lay->addWidget(new QLabel(QStringLiteral("Changing the file name format or tags option re-reads the library after saving.")));
    return page;
}

namespace {

// Where the folder box opens: in the folder chosen last (the list's last entry) while it is
// there, else in the host's Music folder if there is one, else in the home folder; never in the
// program's working folder.
QString folder_box_start(const QListWidget* listed) {
    if (listed->count() > 0) {
        const QString last = listed->item(listed->count() - 1)->text();
        // A listed folder can be gone, for example on a drive that is not plugged in; then the
        // next choice is tried.
        if (QFileInfo(last).isDir()) return last;
    }
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Qt may give an empty path, or name a folder that does not exist, so both are checked.
    if (!music.isEmpty() && QFileInfo(music).isDir()) return music;
    return QDir::homePath();
}

}  // namespace

QString SettingsDialog::_ask_folder() {
    QFileDialog box(this, QStringLiteral("Choose a karaoke song folder"), folder_box_start(folder_list));
    // Set before the rest because the sidebar entries below work only in Qt's own file box, not in
    // the system's.
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    box.setOption(QFileDialog::ShowDirsOnly, true);
    box.setFileMode(QFileDialog::Directory);
    box.setSidebarUrls(filepick::_sidebar());  // the usual places, home and the drives
    const QStringList chosen = filepick::exec_for_files(&box);
    return chosen.isEmpty() ? QString() : chosen.first();
}

void SettingsDialog::add_folder() {
    const QString chosen = _ask_folder();
    if (chosen.isEmpty()) return;
    // The check for duplicates compares exact text, so the path must be normalised first. A folder
    // already listed is dropped without a message.
    const QString path = normalise_folder(chosen);
    for (int i = 0; i < folder_list->count(); ++i)
        if (folder_list->item(i)->text() == path) return;
    folder_list->addItem(path);
}

void SettingsDialog::remove_folder() {
    const QList<QListWidgetItem*> chosen = folder_list->selectedItems();
    // The row is looked up afresh for each item because removals shift the rest: with rows 1 and 3
    // selected, taking row 1 moves the other to row 2. takeItem hands the item over to the caller,
    // hence the delete. An empty selection does nothing.
    for (QListWidgetItem* item : chosen) delete folder_list->takeItem(folder_list->row(item));
}

}  // namespace velmora::ui::dialogs
