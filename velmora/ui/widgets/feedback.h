#pragma once
// The "Send Feedback" form: the host writes a suggestion, a problem or praise to the maker's
// support inbox, optionally with an address for replies. The form stores that address in the
// shared settings in memory; whoever opened it saves the settings once it has closed.
//
// Not built yet: the form shows nothing and exec() returns Rejected at once, as when the host
// cancels, so its opener's steps after it run as they will with the real form.

#include <QDialog>
#include <QString>

namespace velmora::config {
class Settings;
}

namespace velmora::ui {

class FeedbackDialog : public QDialog {
    Q_OBJECT
public:
    // topic: the part of the program the message concerns ("General" when not one of the known
    // topics).
    explicit FeedbackDialog(config::Settings& settings, QWidget* parent = nullptr,
                            const QString& topic = QStringLiteral("General"));

    int exec() override;

    // The shared settings, not owned.
    config::Settings& settings;
};

}  // namespace velmora::ui
