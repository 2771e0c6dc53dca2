#pragma once
// Update checks and offers of the host window: the one update checker, what each result shows,
// the status bar's update button, and the offer of a found update only between songs, up to
// starting the installer and closing the window.
//
// GUI thread only; the checker's own "update-check" thread answers here through queued signals.

#include "velmora/ui/main_window/probe.h"
#include "velmora/ui/main_window/host_context.h"
#include "velmora/base/json.h"
#include "velmora/update/installer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QMainWindow;
class QPushButton;

namespace velmora::config { class Settings; }
namespace velmora::update { class UpdateChecker; }

namespace velmora::ui {

class TurnRunner;
class WindowClose;

class UpdateOffers : public HostObject {
    Q_OBJECT
public:
    // What the offers use of the host window. The window itself is the parent of their boxes
    // and the offer, and carries the button in its status bar.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // The turns: whether a start has been tried since the program started.
        TurnRunner& turns;
        // The close: the window closes without the question once the installer has started.
        WindowClose& close;
    };

    // Makes the checker (on the setting "update_feed") and the hidden button in the window's
    // status bar; with "check_updates" on, the first quiet check runs 4 s later. An update the
    // last run left is told first: read on a thread of its own, its sentence logged and shown
    // (_tell_install_result).
    explicit UpdateOffers(Host host);
    ~UpdateOffers() override;

    // Starts a check; a manual one says so on the status line and answers every result in a box.
    void check_for_updates(bool manual = false);
    // The tick's offer before the first song: a found update not snoozed opens once no song is
    // loaded and no box is open.
    void offer_before_first_song();

    // The checker's results.
    void on_update_available(const json::Json& feed);
    void on_up_to_date(const QString& current);
    void on_update_failed(const QString& msg);
    // A newer version with no package for this computer's release: told once for each version
    // (a manual check tells it every time).
    void on_no_package(const QString& version, const QString& text);
    void update_button_clicked();

    // The status bar's update button ("⬆ Update ready"), shown while an update waits for the host.
    QPushButton* button() const { return btn_update; }

private:
    // ---- what tests read and set through their probe (tests/support/probes.h) ----
    friend class test::Probe<UpdateOffers>;
    // The update found and waiting for the host (none: none waits), and whether the host put it
    // off.
    const std::optional<json::Json>& pending_update() const { return _pending_update; }
    bool update_snoozed() const { return _update_snoozed; }
    // Which way the next check result is shown (a manual check's boxes, or quietly).
    void set_manual_update_check(bool manual) { _manual_update_check = manual; }

    // ---- its own steps ----------------------------------------------------------------
    // Opens the offer of the pending update unless a song is loaded or a box is open.
    void _offer_update_when_idle();
    // The last update's result, read at start on the "update-result" thread: an update installed
    // as offered is told on the status line, one that was not in a box (after the event loop
    // runs).
    void _tell_install_result(const std::optional<update::InstallNews>& news);

    Host _host;
    update::UpdateChecker* updater = nullptr;
    QPushButton* btn_update = nullptr;
    // The update found and not yet offered or installed (also while snoozed).
    std::optional<json::Json> _pending_update;
    // The host answered an offer with "later": the tick offers no more, the button does.
    bool _update_snoozed = false;
    bool _manual_update_check = false;
};

}  // namespace velmora::ui
