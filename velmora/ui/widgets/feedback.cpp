// The "Send Feedback" form (not built yet: it closes at once as cancelled).

#include "velmora/ui/widgets/feedback.h"

namespace velmora::ui {

FeedbackDialog::FeedbackDialog(config::Settings& settings_in, QWidget* parent, const QString& topic)
    : QDialog(parent), settings(settings_in) {
    setWindowTitle(QStringLiteral("Send Feedback"));
    Q_UNUSED(topic);
}

int FeedbackDialog::exec() {
    setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

}  // namespace velmora::ui

#include "moc_feedback.cpp"
