/*
 * Shows a titled window with a single plain-text notice; passing the host window to QDialog as
 * parent makes it the owner, which deletes the dialog with itself.
 */
#include "velmora/ui/health/health_dialog.h"

#include "velmora/ui/main_window/main_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui::health {

HealthDialog::HealthDialog(MainWindow* win) : QDialog(win) {
    setWindowTitle(QStringLiteral("Library Health Check"));
    auto* lay = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("The library check is not available in this build."), this);
    note->setTextFormat(Qt::PlainText);
    lay->addWidget(note);
    resize(640, 420);
}

}  // namespace velmora::ui::health
