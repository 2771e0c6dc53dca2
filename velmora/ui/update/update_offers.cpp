// Update checks and offers: the window's one update checker, what each result shows, and the
// offer of a found update only between songs, up to starting the installer and closing.

#include "velmora/ui/update/update_offers.h"

#include "velmora/playback/engine.h"
#include "velmora/ui/main_window/show/turn_runner.h"
#include "velmora/ui/main_window/admin/window_close.h"

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/base/version.h"
#include "velmora/config/settings.h"
#include "velmora/update/download.h"
#include "velmora/update/update_checker.h"
#include "velmora/update/installer.h"
#include "velmora/ui/update/update_dialog.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace velmora::ui {

namespace {

VELMORA_LOGGER(lcUpdater, "velmora.updater")

QString version_text(const json::Json& feed) {
    // The same text is shown on the button, stored as the skipped version and compared with it
    // later, so changing its form would make a skipped version be offered again.
    if (!feed.is_object() || !feed.contains("version")) return QString();
    const json::Json& v = feed["version"];
    if (v.is_string()) return json::to_qstring(v);
    return v.is_null() ? QString() : QString::fromStdString(json::dumps(v));
}

}  // namespace

// Connects the checker's four results to their handlers, adds the hidden button to the status bar,
// then starts two independent jobs: reading the last update's result, and the first automatic
// check if the settings allow it.
UpdateOffers::UpdateOffers(Host host) : _host(std::move(host)) {
    config::Settings& settings = _host.ctx.settings;
    QMainWindow* window = &_host.ctx.window;
    updater = new update::UpdateChecker(settings.get(config::setting::UpdateFeed), this);
    _host.ctx.connect(updater, &update::UpdateChecker::update_available, this, "on_update_available",
                      [this](const json::Json& f) { on_update_available(f); });
    _host.ctx.connect(updater, &update::UpdateChecker::up_to_date, this, "on_up_to_date",
                      [this](const QString& c) { on_up_to_date(c); });
    _host.ctx.connect(updater, &update::UpdateChecker::failed, this, "on_update_failed",
                      [this](const QString& m) { on_update_failed(m); });
    _host.ctx.connect(updater, &update::UpdateChecker::no_package, this, "on_no_package",
                      [this](const QString& v, const QString& t) { on_no_package(v, t); });

    btn_update = new QPushButton(QStringLiteral("⬆ Update ready"), window);
    btn_update->setToolTip(
        QStringLiteral("A new version of Velmora Host is ready. Click to see what's new and install (after the show is fine)."));
    btn_update->setStyleSheet(
        QStringLiteral("QPushButton { background:#2e7d32; color:white; font-weight:bold; padding:2px 10px; }"));
    _host.ctx.connect(btn_update, &QPushButton::clicked, this, "update_button_clicked",
                      [this] { update_button_clicked(); });
    btn_update->hide();
    window->statusBar()->addPermanentWidget(btn_update);

    // What the last run's update came to: the host learns it first, before the first check's
    // offer (4 s later; an offer waits while a box is open). The file is read, and dpkg-query
    // asked, on a thread of its own.
    QPointer<UpdateOffers> self(this);
    // The file's path is worked out here, before the thread starts. The worker only carries the
    // guarded pointer along and does not look through it.
    threads::start_thread(QStringLiteral("update-result"), [self, file = update::update_install_places().result_file] {
        const std::optional<update::InstallNews> news = update::take_install_result(file);
        // Back on the window's thread, through the guard.
        window_guard().post(qApp, "_tell_install_result", [self, news] {
            // The window may have closed while the file was read. Posting to qApp does not depend
            // on this object, and the pointer is tested only here, on the thread where the object
            // lives.
            if (self)
                self->_host.ctx.later(0, self.data(), "_tell_install_result",
                                      [o = self.data(), news] { o->_tell_install_result(news); });
        });
    }).detach();

    if (settings.get(config::setting::CheckUpdates))
        _host.ctx.later(4000, this, "check_for_updates", [this] { check_for_updates(false); });
}

// A finished update needs only the status line, while a failed one opens a warning box. With no
// news nothing is shown.
void UpdateOffers::_tell_install_result(const std::optional<update::InstallNews>& news) {
    if (news && news->installed) {
        log::info(lcUpdater(), log::plain(news->message));
        _host.ctx.status(news->message);
    } else if (news) {
        log::warning(lcUpdater(), log::plain(news->message));
        _host.ctx.later(0, this, "_tell_install_result", [this, text = news->message] {
            plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Update"), text);
        });
    }
}

// The button stays with the window's status bar; the checker goes with this object.
UpdateOffers::~UpdateOffers() = default;

void UpdateOffers::check_for_updates(bool manual) {
    if (!updater) return;
    // Stored before the check starts because the result handlers read it when the answer arrives.
    // It decides whether they speak up or stay quiet, and the latest call wins.
    _manual_update_check = manual;
    if (manual) _host.ctx.status(QStringLiteral("Checking for updates..."));
    updater->check();
}

// Opens a waiting offer by itself only before the show begins. After Remind Me Later the snooze
// flag stops it, since the offer is pending again and would otherwise reopen at once; the button
// remains as the way back to it.
void UpdateOffers::offer_before_first_song() {
    if (_pending_update && !_host.ctx.engine.loaded() && !_update_snoozed && !_host.turns.show_started()) _offer_update_when_idle();
}

// Only a check the host asked for gets an answer; an automatic one that finds nothing new stays
// silent, as does a failed one in on_update_failed().
void UpdateOffers::on_up_to_date(const QString& current) {
    if (_manual_update_check)
        plain_box(&_host.ctx.window, QMessageBox::Information, QStringLiteral("Updates"),
                  QStringLiteral("You have the latest version (") + current + QStringLiteral(")."));
}

void UpdateOffers::on_update_failed(const QString& msg) {
    if (_manual_update_check) plain_box(&_host.ctx.window, QMessageBox::Information, QStringLiteral("Updates"), msg);
}

void UpdateOffers::on_no_package(const QString& version, const QString& text) {
    config::Settings& settings = _host.ctx.settings;
    // An automatic check tells of each version once. After 1.6 has been told, it stays quiet until
    // the feed names another version, while a manual check tells it again.
    if (!_manual_update_check && settings.get(config::setting::UpdateNoPackageTold) == version) return;
    log::info(lcUpdater(), log::plain(text));
    settings.set(config::setting::UpdateNoPackageTold, version);
    settings.save_async();
    // A song is never stopped for it: then the status line tells it.
    if (_host.ctx.engine.loaded() || QApplication::activeModalWidget())
        _host.ctx.status(text);
    else
        plain_box(&_host.ctx.window, QMessageBox::Information, QStringLiteral("Updates"), text);
}

void UpdateOffers::on_update_available(const json::Json& feed) {
    const QString version = version_text(feed);
    if (!_manual_update_check) {
        // Skipping matches one exact version: with 1.6 skipped, an automatic check still offers
        // 1.7. A manual check ignores the skip, so the host can change their mind.
        if (_host.ctx.settings.get(config::setting::SkipVersion) == version) return;
    }
    // Must be set before _offer_update_when_idle(), which takes the offer from here and leaves it
    // in place when it cannot open.
    _pending_update = feed;
    btn_update->setText(QStringLiteral("⬆ Update ") + version + QStringLiteral(" ready"));
    // A manual check tries to open the offer even during the show, between songs. An automatic
    // result does so only before the show starts and afterwards just shows the button.
    if (_manual_update_check || !_host.turns.show_started()) {
        _offer_update_when_idle();
        // An offer that could not open once the show has begun would wait unseen (the tick
        // offers only before the first song): the button carries it instead.
        if (_pending_update && _host.turns.show_started()) btn_update->show();
    } else {
        btn_update->show();
    }
}

void UpdateOffers::_offer_update_when_idle() {
    // Returning here keeps the offer pending, so a later call can still open it. A loaded song or
    // another open box is enough to hold it back.
    if (!_pending_update || _host.ctx.engine.loaded() || QApplication::activeModalWidget()) return;
    const json::Json feed = *_pending_update;
    // Taken out before exec(), whose nested event loop keeps timers and clicks running: a call
    // arriving meanwhile must not find this same offer and open it twice. The local copy allows it
    // to be put back.
    _pending_update.reset();
    btn_update->hide();

    QPointer<dialogs::UpdateDialog> dlg =
        new dialogs::UpdateDialog(feed, QString::fromLatin1(APP_VERSION), &_host.ctx.window, update::updates_install_here());
    dlg->exec();
    // The dialog is a child of the window and can be destroyed with it while exec() runs. The
    // pointer is then null, and nothing more may be done with the dialog.
    if (!dlg) return;
    const QString action = dlg->result_action;
    const std::optional<QString> path = dlg->path;
    // The action and path are copied out first, since deleting the dialog destroys both.
    delete dlg;

    // Covers Escape and the close button as well as Remind Me Later. The offer goes back to
    // pending and the button shows it, but the snooze keeps it from opening unasked.
    if (action == QStringLiteral("later")) {
        _pending_update = feed;
        _update_snoozed = true;
        btn_update->show();
    } else if (action == QStringLiteral("skip")) {
        // The offer is not put back, and the stored version silences later automatic checks for
        // it.
        _host.ctx.settings.set(config::setting::SkipVersion, version_text(feed));
        _host.ctx.settings.save_async();
    } else if (action == QStringLiteral("installed") && path && !path->isEmpty()) {
        // Checked again because the test at the top is old by now: a song may have been loaded
        // while the dialog was open, and quitting would cut it off.
        if (_host.ctx.engine.loaded()) {
            plain_box(&_host.ctx.window, QMessageBox::Information, QStringLiteral("Update"),
                      QStringLiteral("A song started - the update will install after the show. Use Help > Check for Updates."));
            return;
        }
        try {
            // If this throws, the program stays open and the box names the downloaded file, so the
            // host can run it by hand.
            update::start_installer(*path, version_text(feed));
        } catch (const std::exception& e) {
            plain_box(&_host.ctx.window, QMessageBox::Warning, QStringLiteral("Update"),
                      QStringLiteral("Couldn't start the installer:\n") + QString::fromUtf8(e.what()) +
                          QStringLiteral("\n\nYou can run it yourself from:\n") + *path);
            return;
        }
        // Reached only once the installer has started without an error, so a failed start never
        // closes the program.
        _host.close.quit_without_asking();
    }
}

void UpdateOffers::update_button_clicked() {
    if (_host.ctx.engine.loaded()) {
        plain_box(&_host.ctx.window, QMessageBox::Information, QStringLiteral("Update"),
                  QStringLiteral("A song is playing. Click this again between songs or after the show to install the update."));
        return;
    }
    // The snooze is not consulted here: a click is the host's own request, so it opens an offer
    // that was put off earlier. An open modal box still holds it back.
    _offer_update_when_idle();
}

}  // namespace velmora::ui
