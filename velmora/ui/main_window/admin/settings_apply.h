#pragma once
// The host window's Settings dialog and what follows its Save: only the keys the host changed are
// kept, the file is written in the background, and the change is handed, group by group in the
// order of host_logic::apply_plan, to the parts of the running show that own it (the show, the
// players, the library, the soundboard, the audience screens, the theme, the songbook). The
// window makes it in its constructor and hands it only what it uses (SettingsApply::Host).
//
// GUI thread only; the whole-library sweeps a change asks for run on named workers and answer here.

#include "velmora/ui/main_window/host_context.h"
#include "velmora/base/json.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace velmora::config { class Settings; }
namespace velmora::db { class ShowDB; }
namespace velmora::library { class LibraryManager; }
namespace velmora::playback { class PlaybackEngine; }
namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class AudienceScreens;
class MusicControl;
class Soundboard;

class SettingsApply : public HostObject {
    Q_OBJECT
public:
    // What the settings' application uses of the host window. The references name the window's
    // own objects and concerns, which outlive it; the soundboard and the music control are made
    // with the interface, before it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The players and the audience windows, made with the engine.
        AudienceScreens& screens;
        Soundboard& soundboard;
        MusicControl& music;
    };

    explicit SettingsApply(Host host, QObject* parent = nullptr);

    // The Settings dialog on `tab` (empty: the first); on Save, the changed keys are kept, written
    // and applied. Guarded ("open_settings").
    void open_settings(const QString& tab = QString());
    // Hands a saved Settings change to the running show, step by step in the order of
    // host_logic::apply_plan; `saved` tells whether the settings file was written (absent: the
    // write is still under way, and _show_settings_saved tells its outcome once it is known).
    void apply_settings(const json::Json& before, const json::Json& after, std::optional<bool> saved);

Q_SIGNALS:
    // A saved change of the colours: the window's colours and style sheet should be applied
    // afresh.
    void theme_changed();
    // A saved change of the online songbook's settings: the songbook should be published again
    // (once its publisher runs).
    void songbook_changed();

private:
    // ---- its own steps ----------------------------------------------------------------
    void _show_settings_saved(bool saved);
    // Runs `then` once every Settings save still being written has told its outcome, so a status
    // that follows the save (a sweep's count) is never covered by "Settings saved".
    void _after_settings_saved(std::function<void()> then);

    // One Settings save has told its outcome: its status, then what waited for the last one.
    void _settings_save_done(bool ok);

    Host _host;
    int _settings_saves_pending = 0;
    std::vector<std::function<void()>> _when_settings_saved;
};

}  // namespace velmora::ui
