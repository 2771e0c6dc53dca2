// The host's look at who sings next: the NEXT UP panel and tonight's singer names (the check of
// the next song's file is next_song_check.cpp).

#include "velmora/ui/main_window/main_window.h"

#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/host_logic_look_ahead.h"
#include "velmora/ui/main_window/next_song_check.h"

#include <QLabel>

namespace velmora::ui {

void MainWindow::refresh_next_up() {
    const show::NextUp next = show_mgr.next_up();
    const QString name = next.singer ? sdb.singer_name(*next.singer) : QString();
    const double limit = settings.get_number("long_song_seconds");
    const QString html =
        host_logic::next_up_html(next.singer, name, next.item, _theme, limit, _next_check->next_problem());
    _next_check->next_up_shown(next);
    if (_ui.lbl_next) {
        _ui.lbl_next->setTextFormat(Qt::RichText);
        _ui.lbl_next->setText(html);
    }
}

QStringList MainWindow::singer_names_tonight() {
    QStringList names;
    for (qint64 sid : show_mgr.rotation()) names << sdb.singer_name(sid);
    return names;
}

}  // namespace velmora::ui
