#pragma once
// A push button that shows a colour as its text and background and lets the user pick another.

#include <QPushButton>
#include <QString>

namespace velmora::ui::dialogs {

class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(const QString& color, QWidget* parent = nullptr);

    // Sets the colour and redraws; emits nothing.
    void set_color(const QString& c);

    QString color;

Q_SIGNALS:
    // After the user confirmed a colour in the colour box: its name, "#rrggbb".
    void picked(const QString& name);

public:
    void refresh_swatch();
    void pick();
};

// The text colour drawn on a swatch of `color`: black above lightness 128, else white.
QString text_color_for(const QString& color);

}  // namespace velmora::ui::dialogs
