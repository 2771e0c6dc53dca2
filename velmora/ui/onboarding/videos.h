#pragma once
// The video tutorials: a list of the tutorials this copy holds (the missing ones greyed) and
// their player, a small always-on-top mpv window of its own that outlives the dialog and the
// program. A missing video opens the tutorials' web page instead; without mpv the desktop's
// default player takes the file.

#include "velmora/ui/onboarding/onboarding.h"
#include "velmora/ui/onboarding/style.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace velmora::ui::onboarding {

class OnboardingHost;

// The tutorial player's key bindings (mpv input lines), written to KEYS_FILE in the data
// folder at every play.
extern const QStringList TUTORIAL_KEYS;
inline const QString KEYS_FILE = QStringLiteral("tutorial-keys.conf");

// Writes TUTORIAL_KEYS to `path` whole, as UTF-8 text, one line each; false when it could not.
bool write_tutorial_keys(const QString& path);

// The player's command line for tutorial file `fn`: `mpv` first, then one argument per element.
// `video` is the absolute path of the file; `keys` the written key file, or empty for none.
QStringList player_args(const QString& mpv, const QString& fn, const QString& video, const QString& keys);

class VideoTutorialsDialog : public QDialog {
    Q_OBJECT
public:
    // Over the host's window: its colours, its player (read at each play), TUTORIALS.
    explicit VideoTutorialsDialog(OnboardingHost* win);
    // Over any parent with the given colours, player path and table.
    VideoTutorialsDialog(QWidget* parent, const Colours& t, const QString& mpv_path,
                         const QList<Tutorial>& table = TUTORIALS);

    // Plays tutorial file `fn` (a file name of the table): a missing file opens PLAYLIST_URL and
    // the dialog stays; otherwise the player (or the desktop's default player) gets it and the
    // dialog closes.
    void play(const QString& fn);

    OnboardingHost* win = nullptr;
    QListWidget* list = nullptr;
    // "The videos aren't included..." under the list; null while any video is present.
    QLabel* notice = nullptr;
    QPushButton* btn_link = nullptr;
    QPushButton* btn_close = nullptr;
    QPushButton* btn_play = nullptr;

private:
    QString _player() const;
    QString _mpv;
};

}  // namespace velmora::ui::onboarding
