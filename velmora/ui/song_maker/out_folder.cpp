#include "velmora/ui/song_maker/make_dialog.h"

namespace velmora::ui::song_maker {

QString ensure_out_folder(MainWindow&, QWidget*) { return {}; }

void _make_library_root(MainWindow&, const QString&) {}

bool _ask_on_top(QWidget*, const QString&, const QString&) { return false; }

bool offer_start_studio(QWidget*) { return false; }

}  // namespace velmora::ui::song_maker
