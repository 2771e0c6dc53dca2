#pragma once
// The marquee strip at the bottom of an audience window: a native child window that hosts one
// scrolling ticker and hands it the strip's text, colours and speed. Here the ticker is drawn
// inside the strip itself; no outside process is started.
//
// GUI thread only.

#include <QString>
#include <QWidget>

namespace velmora::ui {

class MarqueeWidget;

class MarqueeStrip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double speed READ speed WRITE set_speed)
public:
    explicit MarqueeStrip(QWidget* parent = nullptr);
    ~MarqueeStrip() override;

    // Hands a changed text to the ticker.
    void set_text(const QString& new_text);
    // Background and text colours as "#rrggbb"; a changed pair reaches the ticker and repaints.
    void set_colors(const QString& bg_name, const QString& fg_name);
    // The ticker's scroll speed (pixels per 1/60 s); a change beyond 1e-6 is handed on.
    double speed() const { return _speed; }
    void set_speed(double value);

    // The ticker, or null once the application is quitting.
    MarqueeWidget* ticker() const { return _ticker; }

    // The current text (empty when none).
    QString text;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // The application is quitting: the ticker and its clock go now, while the window exists.
    void _shutdown();

    QString _bg = QStringLiteral("#000000");
    QString _fg = QStringLiteral("#ffd54f");
    double _speed = 2.0;
    MarqueeWidget* _ticker = nullptr;
};

}  // namespace velmora::ui
