// Show administration, the night: the New Night offer (at the start, and at the first Next Singer
// after the show lay idle), New Night, bringing the cleared rotation back, putting the last sung
// song back and the Night Recap.

#include "velmora/ui/main_window/admin/night_admin.h"

#include "velmora/base/log.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/main_window/admin/host_logic_admin.h"
#include "velmora/ui/main_window/show/host_logic_show.h"
#include "velmora/ui/main_window/admin/show_backups.h"
#include "velmora/ui/main_window/show_selection.h"
#include "velmora/ui/recap/recap_dialog.h"

#include <QDateTime>
#include <QMessageBox>

namespace velmora::ui {

VELMORA_LOGGER(lcNight, "velmora.ui.main_window")

namespace {
// Idle seconds below which the Next Singer offer surely asks nothing (an hour of summer time
// and more short of its hours).
constexpr double SURELY_NOT_IDLE_S = (host_logic::NEW_NIGHT_IDLE_HOURS - 2.0) * 3600.0;
}  // namespace

NightAdmin::NightAdmin(Host host) : _host(std::move(host)), _song_loaded_at(_host.ctx.wall_now()) {}

void NightAdmin::maybe_new_night() {
    std::optional<QString> question;
    try {
        question = host_logic::new_night_offer(_host.ctx.show.rotation().size(), _host.ctx.show.last_activity(),
                                               QDateTime::currentDateTime());
    } catch (...) {
        log::exception(lcNight(), QStringLiteral("new night check"));
        return;
    }
    if (question) _ask_new_night(*question);
}

void NightAdmin::note_song_loaded() { _song_loaded_at = _host.ctx.wall_now(); }

bool NightAdmin::offer_at_next_singer() {
    // The show's own changes (singers added, songs queued, phone sign-ups) don't count as its use:
    // a host back for tonight's show adds singers before the first Next Singer.
    if (_host.ctx.engine.loaded() || _asked_about == _song_loaded_at) return false;
    const double now = _host.ctx.wall_now();
    // The offer's idle hours are read between local times, which a change to or from summer
    // time moves by one: well short of them nothing is asked, and Next Singer reads no more.
    if (now - _song_loaded_at < SURELY_NOT_IDLE_S) return false;
    const auto at = [](double seconds) { return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0)); };
    const std::optional<QString> question = host_logic::new_night_offer(
        _host.ctx.show.rotation().size(), at(_song_loaded_at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        at(now));
    if (!question) return false;
    _asked_about = _song_loaded_at;
    return _ask_new_night(*question);
}

bool NightAdmin::_ask_new_night(const QString& question) {
    if (QMessageBox::question(&_host.ctx.window, QStringLiteral("New night?"), question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return false;
    new_night_steps();
    return true;
}

void NightAdmin::new_night_steps() {
    // The archive is written on a worker while the show goes on; the rotation is cleared only
    // once it holds tonight's.
    _host.backups.auto_backup(QStringLiteral("before New Night"), [this] { _clear_night(); });
}

bool NightAdmin::_song_loaded() {
    const playback::PlaybackEngine* engine = &_host.ctx.engine;
    if (!engine || !engine->loaded()) return false;
    QMessageBox::information(&_host.ctx.window, QStringLiteral("New night"), QStringLiteral("Stop the current song first."));
    return true;
}

void NightAdmin::_clear_night() {
    // A song started while the archive was written stays the host's to stop first.
    if (_song_loaded()) return;
    _host.ctx.show.new_night();
    _host.selection.clear();
    _host.ctx.status(QStringLiteral("New night started. Cleared it by mistake? Show > Bring Back Last Rotation."));
}

void NightAdmin::on_new_night() {
    if (_song_loaded()) return;
    if (QMessageBox::question(&_host.ctx.window, QStringLiteral("New night"),
                              QStringLiteral("Clear tonight's rotation and all queued songs?\n(Saved singers, history "
                                             "and key settings are kept.)"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        new_night_steps();
}

void NightAdmin::on_bring_back_rotation() {
    if (!_host.ctx.show.has_prev_night()) {
        QMessageBox::information(&_host.ctx.window, QStringLiteral("Bring Back Last Rotation"),
                                 QStringLiteral("There's no cleared rotation to bring back yet.\n\n(Older backups: "
                                                "Show > Backups > Restore From Backup.)"));
        return;
    }
    _host.ctx.status(host_logic::bring_back_line(_host.ctx.show.restore_prev_night()));
}

void NightAdmin::on_undo_last() { _host.ctx.status(host_logic::undo_line(_host.ctx.show.undo_last())); }

void NightAdmin::on_night_recap() {
    recap::RecapDialog dlg(_host.ctx.services());
    dlg.exec();
}

}  // namespace velmora::ui
