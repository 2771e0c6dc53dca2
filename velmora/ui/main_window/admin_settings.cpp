// The Settings dialog from the host window: on Save the host's changes are kept and handed, group
// by group, to the parts of the running show that own them.

#include "velmora/ui/main_window/main_window.h"

#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/db/connection.h"
#include "velmora/bgm/engine.h"
#include "velmora/config/settings.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/library/row_sweeps.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/songbook/publisher.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/audience_screens.h"
#include "velmora/ui/main_window/host_logic_settings.h"
#include "velmora/ui/main_window/library_search.h"
#include "velmora/ui/main_window/music_control.h"
#include "velmora/ui/main_window/soundboard.h"
#include "velmora/ui/settings/settings_dialog.h"

#include <QMessageBox>

#include <SQLiteCpp/Database.h>

#include <functional>

namespace velmora::ui {

VELMORA_LOGGER(lcSettings, "velmora.ui.main_window")

namespace {

// Runs a whole-library statement (a quarter of a million rows take seconds) on a worker thread
// named `name` with a connection of its own, then `then` with the rows it changed on the GUI
// thread, unless the window has gone. A failure is logged and `then` is not called. A database
// without a file (nothing another connection could open) is swept here and now.
void sweep_songs(MainWindow* win, const QString& name, std::function<int(SQLite::Database&)> sweep,
                 std::function<void(int)> then) {
    QString file;
    try {
        file = database_file(win->show_db().con());
    } catch (...) {
        file.clear();
    }
    if (file.isEmpty()) {
        then(sweep(win->show_db().con()));
        return;
    }
    threads::run_then<int>(
        name, win, [file, sweep = std::move(sweep)] { return sweep(*db::connect(file)); }, std::move(then));
}

}  // namespace

void MainWindow::open_settings(const QString& tab) try {
    const json::Json before = settings.data();
    dialogs::SettingsDialog dlg(settings, &library, this, tab, [this] { return _show_playing(); });
    // The rescan button acts at once, whatever the host presses afterwards.
    connect(&dlg, &dialogs::SettingsDialog::rescan_requested, this, [this] { library.rescan_all(); });
    if (dlg.exec() != QDialog::Accepted) return;

    // Only the keys the host changed are written: what other parts stored while the dialog was
    // open (picks, publish hashes, the last backup time) stays.
    const json::Json after = dlg.data;
    const std::vector<std::string> keys = host_logic::changed_keys(before, after);
    settings.edit([&](json::Json& stored) {
        for (const std::string& k : keys) {
            if (after.contains(k))
                stored[k] = after[k];
            else
                stored.erase(k);
        }
    });
    // The settings writer writes the file; its outcome is shown here once it is known. The
    // pointer is read on the GUI thread only.
    auto target = std::make_shared<QPointer<MainWindow>>(this);
    ++_settings_saves_pending;
    settings.save_async([target](bool ok) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [target, ok] {
                threads::run_guarded([&] {
                    MainWindow* w = *target;
                    if (!w) return;
                    --w->_settings_saves_pending;
                    w->_show_settings_saved(ok);
                    if (w->_settings_saves_pending > 0) return;
                    std::vector<std::function<void()>> then;
                    then.swap(w->_when_settings_saved);
                    for (auto& f : then) f();
                });
            },
            Qt::QueuedConnection);
    });
    log::info(lcSettings(), host_logic::settings_saved_log(keys));
    _apply_settings(before, after, std::nullopt);
} catch (...) {
    _report_failure("open_settings", std::current_exception());
}

void MainWindow::_apply_settings(const json::Json& before, const json::Json& after, std::optional<bool> saved) {
    using host_logic::ApplyStep;
    const host_logic::ApplyPlan plan = host_logic::apply_plan(before, after);
    for (ApplyStep step : plan.steps) {
        switch (step) {
        case ApplyStep::SingerPosition:
            show_mgr.set_new_singer_position(json::to_qstring(settings[std::string("new_singer_position")]));
            break;
        case ApplyStep::Loudness:
            if (engine) engine->set_loudness(json::to_qstring(settings[std::string("loudness_mode")]));
            break;
        case ApplyStep::AudioDevices: {
            const auto [main_dev, sfx_dev] = _screens->_audio_devices();
            if (engine) engine->set_audio_devices(main_dev, sfx_dev);
            if (_music->music()) _music->music()->follow_device();
            // Only Vid 1's clip player has sound.
            if (OutputWindow* vid1 = _screens->outputs()[0]; vid1 && vid1->fx)
                vid1->fx->set(QStringLiteral("audio-device"), json::from_qstring(sfx_dev));
            break;
        }
        case ApplyStep::LibraryFolders:
            for (const QString& f : plan.removed_folders) library.remove_root(f);
            for (const QString& f : plan.added_folders) library.add_root(f);
            break;
        case ApplyStep::Reparse:
            library.request_reparse();
            break;
        case ApplyStep::TagRescan:
            sweep_songs(this, QStringLiteral("forget-scan-times"), library::forget_scan_times,
                        [this](int) { library.rescan_all(); });
            break;
        case ApplyStep::PlainAudioOn:
            sweep_songs(this, QStringLiteral("drop-plain-audio"), library::drop_plain_audio_rows, [this](int removed) {
                _after_settings_saved([this, removed] { status(host_logic::plain_audio_status(removed)); });
                Q_EMIT library.changed();
            });
            break;
        case ApplyStep::PlainAudioOff:
            library.rescan_all();
            break;
        case ApplyStep::SoundboardVolume:
            if (!engine || !engine->sfx) break;
            engine->sfx->set(QStringLiteral("volume"), config::clamp_volume(settings[std::string("soundboard_volume")], 90));
            for (const std::optional<PadRef>* pad : {&soundboard().live_sfx(), &soundboard().live_fx()})
                if (*pad) soundboard()._apply_live_pad_volume((*pad)->first, (*pad)->second);
            break;
        case ApplyStep::PadLabels:
            soundboard()._update_pad_labels();
            break;
        case ApplyStep::OutputSet:
            _screens->_sync_output_set();
            break;
        case ApplyStep::Theme:
            apply_theme();
            break;
        case ApplyStep::ScreenContent:
            _screens->_configure_outputs_content();
            break;
        case ApplyStep::RefreshAll:
            refresh_all();
            break;
        case ApplyStep::UpdateOutputs:
            _screens->update_outputs();
            break;
        case ApplyStep::Songbook:
            if (songbook) songbook->publish_now(false);
            break;
        case ApplyStep::SavedStatus:
            if (saved) _show_settings_saved(*saved);
            break;
        }
    }
}

void MainWindow::_after_settings_saved(std::function<void()> then) {
    if (_settings_saves_pending > 0)
        _when_settings_saved.push_back(std::move(then));
    else
        then();
}

void MainWindow::_show_settings_saved(bool saved) {
    if (saved) {
        status(QStringLiteral("Settings saved"));
    } else {
        status(host_logic::settings_unsaved_status());
        QMessageBox::warning(this, QStringLiteral("Settings"), host_logic::settings_unsaved_warning());
    }
}

}  // namespace velmora::ui
