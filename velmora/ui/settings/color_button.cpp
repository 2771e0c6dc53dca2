/*
 * Shows a colour string as a button's caption and background, and replaces it when a click ends in
 * a confirmed choice. Construction, set_color and pick all reach refresh_swatch, which draws from
 * the color field, so writing that field directly changes nothing on screen until refresh_swatch
 * runs.
 */
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/guard.h"

#include <QColor>
#include <QColorDialog>

namespace velmora::ui::dialogs {

ColorButton::ColorButton(const QString& c, QWidget* parent) : QPushButton(parent), color(c) {
    // At least 90 pixels, wider when the colour's text needs it (a large text size).
    setMinimumWidth(90);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    window_guard().connect(this, &QPushButton::clicked, this, "pick", [this] { pick(); });
    refresh_swatch();
}

void ColorButton::set_color(const QString& c) {
    color = c;
    refresh_swatch();
}

QString text_color_for(const QString& c) {
    // Lightness runs from 0 to 255: "#808080" has exactly 128, so it gets white text.
    return QColor(c).lightness() > 128 ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
}

void ColorButton::refresh_swatch() {
    setText(color);
    setStyleSheet(QStringLiteral("background:") + color + QStringLiteral("; color:") + text_color_for(color) +
                  QStringLiteral("; border:1px solid #888;"));
}

void ColorButton::pick() {
    const QColor chosen = QColorDialog::getColor(QColor(color), this, QStringLiteral("Pick a color"));
    // A cancelled colour box returns an invalid colour: the old one stays and picked is not
    // emitted.
    if (!chosen.isValid()) return;
    const QString name = chosen.name();
    // The field changes before the signal, because a slot may read color from the button, as the
    // theme preview does.
    set_color(name);
    Q_EMIT picked(name);
}

}  // namespace velmora::ui::dialogs

#include "moc_color_button.cpp"
