#pragma once
// The waveform strip of the playing song: its peaks with the played part highlighted; a press
// or a drag asks to jump to that spot.

#include <QList>
#include <QWidget>

namespace velmora::ui {

class WaveformWidget : public QWidget {
    Q_OBJECT
public:
    explicit WaveformWidget(QWidget* parent = nullptr);

    void set_peaks(const QList<double>& peaks);
    void set_position(double t, double duration);

Q_SIGNALS:
    void seek_requested(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void _seek_at(double x);

    QList<double> _peaks;
    double _pos = 0.0;
    double _dur = 0.0;
};

}  // namespace velmora::ui
