#pragma once
// The welcome screen: greets a new host and asks how to start (the hands-on tour, the video
// tutorials or neither). It only records the answer in `choice`; the caller acts on it.

#include "velmora/ui/onboarding/style.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace velmora::ui::onboarding {

class OnboardingHost;

class WelcomeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int TOUR = 1;
    static constexpr int VIDEOS = 2;
    static constexpr int SKIP = 3;

    // Over the host's window, in its colours, with the program's icon, its tutorial count and
    // how many of the tutorials' files this copy holds.
    explicit WelcomeDialog(OnboardingHost* win);
    // The same over any parent; `icon_path` may name no readable picture (the header then
    // shows none). `in_copy`: the tutorials whose files are there (-1: all of them).
    WelcomeDialog(QWidget* parent, const Colours& t, const QString& icon_path, int tutorials, int in_copy = -1);

    // Records `c` and closes the dialog (accepted).
    void pick(int c);
    // Escape and the close box: SKIP, closed rejected.
    void reject() override;

    int choice = SKIP;
    QLabel* icon = nullptr;
    QLabel* title = nullptr;
    QPushButton* btn_tour = nullptr;
    QPushButton* btn_videos = nullptr;
    QPushButton* btn_skip = nullptr;
};

// The videos button's label for a table of `count` tutorials of which `in_copy` are there:
// "(5 short videos, no internet needed)" with all of them, "(2 of 5 in this copy)" with some,
// "(not in this copy: a list and their web page)" with none.
QString videos_label(int count, int in_copy);
// How many of the program's tutorials have their file in TUTORIALS_DIR().
int tutorials_in_copy();

}  // namespace velmora::ui::onboarding
