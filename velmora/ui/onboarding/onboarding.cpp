/*
 * Decides when the first-run guides open and what follows each. The welcome screen's choice leads
 * to the tour, the videos or a status-line hint; a completed tour leads to the finish page and, on
 * request, the videos. The dialogs block their caller, while the tour runs on over the live window
 * and reports back through its finished signal. The library folders are read again after the
 * guides, so the advice about adding songs is dropped once there are some.
 */
#include "velmora/ui/onboarding/onboarding.h"

#include "velmora/base/json.h"
#include "velmora/base/threads.h"
#include "velmora/config/settings.h"
#include "velmora/ui/onboarding/finish.h"
#include "velmora/ui/onboarding/onboarding_host.h"
#include "velmora/ui/onboarding/optin.h"
#include "velmora/ui/onboarding/tour.h"
#include "velmora/ui/onboarding/videos.h"
#include "velmora/ui/onboarding/welcome.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/guard.h"

#include <QMessageBox>
#include <QPointer>

namespace velmora::ui {

namespace {

QString& tutorials_dir_override() {
    static QString dir;
    return dir;
}

bool no_song_folders(const config::Settings& settings) { return settings.get(config::setting::LibraryFolders).isEmpty(); }

}  // namespace

QString TUTORIALS_DIR() {
    const QString& dir = tutorials_dir_override();
    return dir.isEmpty() ? config::join(config::ASSETS_DIR(), QStringLiteral("tutorials")) : dir;
}

// The path is used as given: after set_tutorials_dir("/tmp/t") the files are looked for in /tmp/t
// itself, not in a "tutorials" folder under it.
void set_tutorials_dir(const QString& dir) { tutorials_dir_override() = dir; }

// A host who already has folders gets no welcome, even with the flag unset. The flag is set in
// show_welcome, and true comes back only after the welcome has closed.
bool maybe_first_run(OnboardingHost* window) {
    const config::Settings& settings = window->services().settings;
    if (!no_song_folders(settings)) return false;
    if (settings.get(config::setting::OnboardingSeen)) return false;
    show_welcome(window);
    return true;
}

void show_welcome(OnboardingHost* window) {
    const HostServices host = window->services();
    // Saved before anything shows, so the welcome never opens by itself a second time, even
    // when the program ends while it is open. A failed save is logged by the settings.
    host.settings.set(config::setting::OnboardingSeen, true);
    host.settings.save();

    int choice = onboarding::WelcomeDialog::SKIP;
    {
        // The inner block destroys the dialog before a follow-up opens; only the choice is carried
        // out of it.
        onboarding::WelcomeDialog dialog(window);
        dialog.exec();
        choice = dialog.choice;
    }
    // No folder hint here: start_tour returns while the tour is still running, and _finish gives
    // the tip after a completed one.
    if (choice == onboarding::WelcomeDialog::TOUR) {
        start_tour(window);
        return;
    }
    if (choice == onboarding::WelcomeDialog::VIDEOS) {
        show_videos(window);
        if (no_song_folders(host.settings) &&
            QMessageBox::question(host.window, QStringLiteral("Add your songs"),
                                  QStringLiteral("Ready to add your karaoke song folders now?"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            window->open_settings(QStringLiteral("Library"));
        return;
    }
    if (no_song_folders(host.settings))
        host.say(QStringLiteral("Add your song folders from Library → Library Folders & Settings. The tour is "
                                "in Help → Getting Started."));
}

void start_tour(OnboardingHost* window) {
    if (!window) return;
    QWidget* over = window->services().window;
    if (onboarding::running_tour(over)) return;
    // The tour becomes a child of the window, which is how running_tour finds it; no pointer is
    // kept here.
    auto* tour = new onboarding::Tour(window);
    // The end handler runs inside Tour::stop, from the button or key that ended the tour; a
    // stopped tour deletes itself later. The host is its window: alive while that is.
    window_guard().connect(tour, &onboarding::Tour::finished, over, "start_tour",
                           [alive = QPointer<QWidget>(over), window](bool completed) {
                               if (alive && completed) _finish(window);
                           });
    tour->start();
}

void show_videos(OnboardingHost* window) {
    onboarding::VideoTutorialsDialog dialog(window);
    dialog.exec();
}

void _finish(OnboardingHost* window) {
    bool want_videos = false;
    {
        onboarding::FinishDialog page(window);
        page.exec();
        want_videos = page.want_videos;
    }
    if (want_videos) show_videos(window);
    const HostServices host = window->services();
    if (no_song_folders(host.settings))
        host.say(QStringLiteral("Tip: add your song folders any time from Library → Library Folders & Settings"));
}

void retry_pending_optin(config::Settings& settings) { onboarding::retry_pending_optin(settings, nullptr); }

}  // namespace velmora::ui
