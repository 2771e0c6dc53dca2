// The Settings dialog from the host window: on Save the host's changes are kept and handed, group
// by group, to the parts of the running show that own them.

#include "velmora/ui/main_window/admin/settings_apply.h"

#include "velmora/base/log.h"
#include "velmora/base/run_then.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/library/row_sweeps.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/audience/output_window.h"
#include "velmora/ui/main_window/frame/audience_screens.h"
#include "velmora/ui/main_window/admin/host_logic_settings.h"
#include "velmora/ui/main_window/show/library_search.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/engines/soundboard.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/host_services.h"
#include "velmora/ui/startup.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <SQLiteCpp/Database.h>

#include <memory>

namespace velmora::ui {

VELMORA_LOGGER(lcSettings, "velmora.ui.main_window")

namespace {

// Runs a whole-library statement (a quarter of a million rows take seconds) on a worker thread
// named `name` with a connection of its own, then `then` with the rows it changed on the GUI
// thread, unless `context` has gone. A failure is logged and `then` is not called. A database
// without a file (nothing another connection could open) is swept here and now.
// `sweep` takes either: a worker's own connection or the show database.
template <typename Sweep>
void sweep_songs(QObject* context, db::ShowDB& sdb, const QString& name, Sweep sweep, std::function<void(int)> then) {
    QString file;
    try {
        file = sdb.file();
    } catch (...) {
        file.clear();
    }
    if (file.isEmpty()) {
        then(sweep(sdb));
        return;
    }
    threads::run_then<int>(
        name, context, [file, sweep = std::move(sweep)] { return sweep(*db::connect(file)); }, std::move(then));
}

}  // namespace

SettingsApply::SettingsApply(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {}

void SettingsApply::open_settings(const QString& tab) {
    _host.ctx.guarded("open_settings", [&] {
        config::Settings& settings = _host.ctx.settings;
        const json::Json before = settings.data();
        dialogs::SettingsDialog dlg(settings, &_host.ctx.library, &_host.ctx.window, tab, _host.ctx.services().playing);
        // The rescan button acts at once, whatever the host presses afterwards.
        _host.ctx.connect(&dlg, &dialogs::SettingsDialog::rescan_requested, this, "rescan_all",
                          [this] { _host.ctx.library.rescan_all(); });
        if (dlg.exec() != QDialog::Accepted) return;

        // Only the keys the host changed are written: what other parts stored while the dialog
        // was open (picks, publish hashes, the last backup time) stays.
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
        auto target = std::make_shared<QPointer<SettingsApply>>(this);
        ++_settings_saves_pending;
        settings.save_async([target](bool ok) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) return;
            window_guard().post(app, "_settings_save_done", [target, ok] {
                if (SettingsApply* apply = *target)
                    apply->_host.ctx.guarded("_settings_save_done", [&] { apply->_settings_save_done(ok); });
            });
        });
        log::info(lcSettings(), host_logic::settings_saved_log(keys));
        apply_settings(before, after, std::nullopt);
    });
}

void SettingsApply::_settings_save_done(bool ok) {
    --_settings_saves_pending;
    _show_settings_saved(ok);
    if (_settings_saves_pending > 0) return;
    std::vector<std::function<void()>> then;
    then.swap(_when_settings_saved);
    for (auto& f : then) f();
}

void SettingsApply::apply_settings(const json::Json& before, const json::Json& after, std::optional<bool> saved) {
    using host_logic::ApplyStep;
    config::Settings& settings = _host.ctx.settings;
    library::LibraryManager& library = _host.ctx.library;
    playback::PlaybackEngine* engine = &_host.ctx.engine;
    const host_logic::ApplyPlan plan = host_logic::apply_plan(before, after);
    for (ApplyStep step : plan.steps) {
        switch (step) {
        case ApplyStep::SingerPosition:
            _host.ctx.show.set_new_singer_position(settings.get(config::setting::NewSingerPosition));
            break;
        case ApplyStep::Loudness:
            if (engine) engine->set_loudness(settings.get(config::setting::LoudnessMode));
            break;
        case ApplyStep::AudioDevices: {
            const auto [main_dev, sfx_dev] = _host.screens.audio_devices();
            if (engine) engine->set_audio_devices(main_dev, sfx_dev);
            if (_host.music.music()) _host.music.music()->follow_device();
            // Only Vid 1's clip player has sound.
            if (OutputWindow* vid1 = _host.screens.outputs()[0]; vid1 && vid1->fx)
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
            sweep_songs(this, _host.ctx.sdb, QStringLiteral("forget-scan-times"),
                        [](auto& where) { return library::forget_scan_times(where); },
                        [this](int) { _host.ctx.library.rescan_all(); });
            break;
        case ApplyStep::PlainAudioOn:
            sweep_songs(this, _host.ctx.sdb, QStringLiteral("drop-plain-audio"),
                        [](auto& where) { return library::drop_plain_audio_rows(where); },
                        [this](int removed) {
                            _after_settings_saved(
                                [this, removed] { _host.ctx.status(host_logic::plain_audio_status(removed)); });
                            Q_EMIT _host.ctx.library.changed();
                        });
            break;
        case ApplyStep::PlainAudioOff:
            library.rescan_all();
            break;
        case ApplyStep::SoundboardVolume: {
            if (!engine || !engine->sfx()) break;
            engine->sfx()->set(QStringLiteral("volume"), settings.get(config::setting::SoundboardVolume));
            Soundboard& pads = _host.soundboard;
            for (const std::optional<PadRef>* pad : {&pads.live_sfx(), &pads.live_fx()})
                if (*pad) pads.apply_live_pad_volume((*pad)->first, (*pad)->second);
            break;
        }
        case ApplyStep::PadLabels:
            _host.soundboard.update_pad_labels();
            break;
        case ApplyStep::OutputSet:
            _host.screens.sync_output_set();
            break;
        case ApplyStep::Theme:
            Q_EMIT theme_changed();
            break;
        case ApplyStep::ScreenContent:
            _host.screens.configure_outputs_content();
            break;
        case ApplyStep::RefreshAll:
            _host.ctx.refresh_wanted();
            break;
        case ApplyStep::UpdateOutputs:
            _host.screens.update_outputs();
            break;
        case ApplyStep::Songbook:
            Q_EMIT songbook_changed();
            break;
        case ApplyStep::SavedStatus:
            if (saved) _show_settings_saved(*saved);
            break;
        }
    }
}

void SettingsApply::_after_settings_saved(std::function<void()> then) {
    if (_settings_saves_pending > 0)
        _when_settings_saved.push_back(std::move(then));
    else
        then();
}

void SettingsApply::_show_settings_saved(bool saved) {
    if (saved) {
        _host.ctx.status(QStringLiteral("Settings saved"));
    } else if (const QString folder = QFileInfo(_host.ctx.settings.path()).absolutePath();
               free_bytes(folder) >= 0 && free_bytes(folder) < DISK_FULL_MARGIN) {
        _host.ctx.status(host_logic::settings_disk_full_status());
        plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Settings"), host_logic::settings_disk_full_warning(folder));
    } else {
        _host.ctx.status(host_logic::settings_unsaved_status());
        QMessageBox::warning(&_host.ctx.window, QStringLiteral("Settings"), host_logic::settings_unsaved_warning());
    }
}

}  // namespace velmora::ui
