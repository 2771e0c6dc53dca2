#pragma once
// The waveform strip of the playing song: one line per pixel column from a list of peaks, the
// played part in a highlight colour and a cursor at the play position; a press or a left-button
// drag asks to jump to that spot. The strip holds no player: its owner feeds it peaks, position
// and length, and acts on seek_requested. GUI thread only.

#include "velmora/config/theme.h"

#include <QList>
#include <QString>
#include <QWidget>

class QPainter;

namespace velmora::ui {

// The strip's colours, as Qt colour names; the built-in theme's until a theme is applied.
struct WaveColors {
    QString bg = config::theme_colour(json::Json(), "wave_bg");
    QString played = config::theme_colour(json::Json(), "wave_played");
    QString unplayed = config::theme_colour(json::Json(), "wave_unplayed");
    QString cursor = config::theme_colour(json::Json(), "wave_cursor");
};

class WaveformWidget : public QWidget {
    Q_OBJECT
public:
    explicit WaveformWidget(QWidget* parent = nullptr);

    // Replaces all four colours (an empty text too) and repaints.
    void set_colors(const QString& bg, const QString& played, const QString& unplayed, const QString& cursor);
    // Shows these peaks (0 to 1, in time order; empty: the flat line). The list is shared, not
    // copied: the giver doesn't change it afterwards.
    void set_peaks(const QList<double>& peaks);
    // No peaks, position and length 0.
    void clear();
    // The play position and the song's length in seconds, stored as given (a length of 0 or
    // less: no cursor and no seeking). Repaints on every call.
    void set_position(double pos, double dur);

    const QList<double>& peaks() const { return _peaks; }
    double pos() const { return _pos; }
    double dur() const { return _dur; }
    const WaveColors& colors() const { return _colors; }

    // Draws the whole strip at the widget's size with p (paintEvent's body).
    void paint_strip(QPainter& p) const;

Q_SIGNALS:
    // The second a press or a drag points at.
    void seek_requested(double seconds);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _seek_from(double x);

    QList<double> _peaks;
    double _pos = 0.0;
    double _dur = 0.0;
    WaveColors _colors;
};

}  // namespace velmora::ui
