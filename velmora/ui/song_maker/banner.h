#pragma once
// The strip across the top of the host window while the studio makes songs: a turning wheel,
// one line naming the song, for whom, what the studio is doing and for how long, and "Details"
// (the jobs window). Made by the first job that starts; hides itself while no job runs.
// Main thread only.

#include <QColor>
#include <QString>
#include <QToolBar>
#include <QWidget>

class QLabel;
class QTimer;

namespace velmora::song_maker { class Job; class SongMaker; }

namespace velmora::ui::song_maker {

// A small three-quarter ring that turns 30 degrees every 80 ms, shown or not.
class Spinner : public QWidget {
public:
    explicit Spinner(int size = 14, const QString& color = QStringLiteral("#f0b429"), QWidget* parent = nullptr);

    void step();
    int angle() const { return _a; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _a = 0;
    QColor _color;
    QTimer* _t;
};

// What the strip shows for its job: the rich-text line and the plain tool tip.
struct BannerText {
    QString label;
    QString tip;
};
// `busy` is the number of jobs starting or working (the shown one included); `now` and
// `started` in seconds since the epoch.
BannerText banner_text(const QString& label, const QString& status, const QString& singer, double started,
                       double now, int busy);

class SongMakerBanner : public QToolBar {
    Q_OBJECT
public:
    // `win` must be a QMainWindow (ValueError otherwise): the strip goes on a row of its own at
    // the top of it.
    SongMakerBanner(QWidget* win, velmora::song_maker::SongMaker& maker);

    // Text, tool tip and visibility from the jobs as they stand.
    void refresh();

    QWidget* win;
    velmora::song_maker::SongMaker& maker;
    QLabel* lbl;
    QTimer* tick;
};

// The job owner's strip maker (SongMaker::make_banner): the strip on the owner's window, its Qt
// parent; null for an owner without a window, and null, logged, when the strip cannot be made.
QObject* make_banner(velmora::song_maker::SongMaker& maker);

}  // namespace velmora::ui::song_maker
