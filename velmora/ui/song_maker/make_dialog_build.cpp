#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/ui/main_window/main_window.h"

namespace velmora::ui::song_maker {

MakeSongDialog::MakeSongDialog(MainWindow* w, const QString&, const QString&, const QString&, QWidget* parent)
    : QDialog(parent ? parent : static_cast<QWidget*>(w)), win(w) {}

QLabel* MakeSongDialog::_head(const QString&, const QString&) { return nullptr; }

std::pair<QString, QString> MakeSongDialog::_song() const { return {}; }

void MakeSongDialog::_open(const QString&) {}

}  // namespace velmora::ui::song_maker

#include "moc_make_dialog.cpp"
