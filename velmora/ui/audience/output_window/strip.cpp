// The base page (what the audience sees while no clip plays) and the marquee strip under the
// page stack: its height and speed follow the window's height and whether a song is on, its
// visibility the text and the host's choice for songs.

#include "velmora/ui/audience/output_window.h"

#include "velmora/ui/audience/marquee_strip.h"
#include "velmora/ui/audience/output_window/screen_logic.h"

#include <QResizeEvent>
#include <QStackedWidget>

namespace velmora::ui {

void OutputWindow::set_base_page(int page) {
    base_page = page;
    // A playing clip keeps the screen; its end shows the base page of that moment.
    if (!fx_playing) stack->setCurrentIndex(page);
    _resize_marquee();
    _update_marquee_visibility();
}

bool OutputWindow::_singing() const { return screen_logic::is_song_page(base_page); }

void OutputWindow::set_marquee(const QString& text, bool during_songs, const std::pair<QString, QString>& colors,
                               double speed, double pct_break, double pct_song) {
    marquee->set_text(text);
    marquee->set_colors(colors.first, colors.second);
    marquee_speed_base = speed;
    marquee_pct_break = pct_break;
    marquee_pct_song = pct_song;
    marquee_on = during_songs;
    _resize_marquee();
    _update_marquee_visibility();
}

void OutputWindow::_resize_marquee() {
    const double pct = _singing() ? marquee_pct_song : marquee_pct_break;
    const int h = height();
    marquee->setFixedHeight(screen_logic::strip_height(h, pct));
    marquee->set_speed(screen_logic::strip_speed(marquee_speed_base, h));
}

void OutputWindow::_update_marquee_visibility() {
    marquee->setVisible(screen_logic::strip_visible(marquee->text, base_page, marquee_on));
}

void OutputWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _resize_marquee();
}

}  // namespace velmora::ui
