#pragma once
// First-run onboarding: the welcome screen for a new host, the hands-on tour, the offline video
// tutorials and the finish page after a completed tour. Everything here runs on the GUI thread
// and catches nothing: the caller (the start-up, a menu command's guard) sees the errors.

#include "velmora/config/paths.h"

#include <QList>
#include <QString>

namespace velmora::config {
class Settings;
}

namespace velmora::ui::onboarding {
class OnboardingHost;
}

namespace velmora::ui {

using onboarding::OnboardingHost;

// One offline tutorial video. The number and the length are display text only; the file name's
// tenth character is the tutorial's one-digit number.
struct Tutorial {
    QString number;
    QString title;
    QString file;    // in TUTORIALS_DIR()
    QString length;  // "m:ss"
};

// The tutorials, in display order. A row stays listed whether or not its file is in this copy.
inline const QList<Tutorial> TUTORIALS = {
    {QStringLiteral("1"), QStringLiteral("Load your songs"), QStringLiteral("tutorial-1.mp4"), QStringLiteral("0:50")},
    {QStringLiteral("2"), QStringLiteral("Run your first show (fair rotation)"), QStringLiteral("tutorial-2.mp4"),
     QStringLiteral("1:35")},
    {QStringLiteral("3"), QStringLiteral("Save every singer's key, tempo and history"), QStringLiteral("tutorial-3.mp4"),
     QStringLiteral("1:15")},
    {QStringLiteral("4"), QStringLiteral("Soundboard and meme pads"), QStringLiteral("tutorial-4.mp4"),
     QStringLiteral("1:08")},
    {QStringLiteral("5"), QStringLiteral("Karaoke sign-ups, start to finish (form, QR, songbook)"),
     QStringLiteral("tutorial-5.mp4"), QStringLiteral("14:19")},
};

// The tutorials' page on the maker's site, which leads to the newest versions of the videos.
// Only ever handed to the desktop's web browser.
inline const QString PLAYLIST_URL = config::SITE_URL + QStringLiteral("tutorials");

// The folder the tutorial files are looked for in: "tutorials" in the assets folder, unless
// set_tutorials_dir pointed it elsewhere (tests; an empty path goes back to the default).
QString TUTORIALS_DIR();
void set_tutorials_dir(const QString& dir);

// Shows the welcome screen and returns true when the host has no library folder yet and has
// not seen it; otherwise shows nothing, writes nothing and returns false.
bool maybe_first_run(OnboardingHost* window);

// The guides, also brought back from the Help menu at any time: the welcome screen with its
// follow-ups (sets and saves "onboarding_seen" before it shows), the hands-on spotlight tour over
// the live window (returns at once; a second call while one runs changes nothing) and the
// offline video tutorials (modal).
void show_welcome(OnboardingHost* window);
void start_tour(OnboardingHost* window);
void show_videos(OnboardingHost* window);

// After a completed tour: the finish page, the tutorials when asked for there, and a tip about
// song folders while there are none.
void _finish(OnboardingHost* window);

// Sends a mailing-list sign-up that could not be sent earlier, when one is pending.
void retry_pending_optin(config::Settings& settings);

}  // namespace velmora::ui
