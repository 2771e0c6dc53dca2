// The window's redraw from the engine, in one pass on the GUI thread: the playlist rows and
// their marks, the caption and hint, the decks, the lanes' feeding, the state line, the level
// meter and the Play button. It reads the engine and writes widgets; besides asking for track
// data and forgetting a start point that no longer fits, it commands nothing.
//
// A pass is cheap when nothing changed: a row is touched only when its text changes, the lanes
// get the engine's stored lists (shared, never copied) and repaint only when one of them is
// another list, and the long peak lists move only when the songs or their analysis changed.

#include "velmora/ui/bgm_window/bgm_window.h"
#include "velmora/ui/widgets/tooltip.h"

#include "velmora/bgm/engine.h"
#include "velmora/ui/bgm_window/lanes.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/playlist_list.h"
#include "velmora/ui/bgm_window/window_logic.h"
#include "velmora/ui/widgets/waveform.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidgetItem>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace velmora::ui::bgm_window {

void BgmWindow::fit(QLabel* label, const QString& text) {
    label->setToolTip(plain_tooltip(text));
    const int w = std::max(label->width() - 4, 30);
    set_plain_text(label, label->fontMetrics().elidedText(text, Qt::ElideRight, w));
}

void BgmWindow::refresh(bool force_wave) {
    _dirty = false;
    if (!bgm) {
        // No engine (tests of the frame): an empty playlist.
        if (list && (!_shown || !_shown->isEmpty()) && !list->dragging) _rebuild();
        if (count_lbl) count_lbl->setText(playlist_caption(0, false));
        if (empty) empty->setVisible(true);
        return;
    }
    bgm::BackgroundMusic& m = *bgm;
    sync_clock();
    zoom->singer_on = m.karaoke_active();

    // Rows: rebuilt only when the engine's list changed, and never under the host's own drag.
    if (list && (!_shown || *_shown != m.tracks()) && !list->dragging) _rebuild();

    QFont bold;
    bold.setBold(true);
    const QFont plain;
    const QString cur = m.current();
    const QString up = m.upcoming();
    if (list) {
        // Names of paths long gone from the list are let go now and then.
        if (_row_names.size() > 2 * list->count() + 64) _row_names.clear();
        for (int i = 0, n = list->count(); i < n; ++i) {
            QListWidgetItem* it = list->item(i);
            const QString path = it->data(ROLE).toString();
            auto name = _row_names.constFind(path);
            if (name == _row_names.cend()) name = _row_names.insert(path, row_name(path, bgm::is_video(path)));
            const RowLook look = row_look(*name, m.bad().contains(path), path == cur, path == up);
            if (it->text() == look.text) continue;
            it->setText(look.text);
            it->setFont(look.bold ? bold : plain);
            switch (look.tint) {
            case RowTint::Gray: it->setForeground(QBrush(QColor(128, 128, 128))); break;
            case RowTint::Gold: it->setForeground(QBrush(QColor(bgm_window::palette().GOLD))); break;
            case RowTint::Blue: it->setForeground(QBrush(QColor(bgm_window::palette().BLUE))); break;
            case RowTint::None: it->setForeground(QBrush()); break;
            }
        }
    }

    const qsizetype n = m.tracks().size();
    if (count_lbl) count_lbl->setText(playlist_caption(n, m.scanning()));
    if (empty) empty->setVisible(n == 0);

    if (!cur.isEmpty()) {
        const bgm::TrackTags t = deck_tags(cur);
        fit(now_title, now_line(t.title, t.artist));
    } else {
        fit(now_title, QStringLiteral("—"));
    }
    now_time->setText(now_time_text(m.pos(), m.duration()));
    now_wave->set_position(m.pos(), m.duration());

    if (!up.isEmpty()) {
        const bgm::TrackTags t = deck_tags(up);
        fit(next_title, next_line(t.title, t.artist));
        m.want_analysis(up);
    } else {
        next_title->setText(QString());
        next_title->setToolTip(QString());
    }

    _feed_lanes(cur, up, force_wave);

    if (_clock() > _msg_until) fit(state, m.state_text());
    meter->setValue(meter_value(m.level(), m.option(config::bgm_option::Volume)));
    const bool on = music_on(m.audible_target(), m.level());
    play->setText(on ? QStringLiteral("⏸") : QStringLiteral("▶"));
    play->setAccessibleName(on ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // The style only needs to look again when the property changed.
    if (_play_on != on) {
        _play_on = on;
        play->setProperty("on", on ? QStringLiteral("true") : QStringLiteral("false"));
        play->style()->unpolish(play);
        play->style()->polish(play);
    }
    play->setEnabled(n > 0);
}

void BgmWindow::_feed_lanes(const QString& cur, const QString& up, bool force_wave) {
    bgm::BackgroundMusic& m = *bgm;
    const bool lyrics_on = m.option(config::bgm_option::Lyrics);
    const bool vocals_on = m.option(config::bgm_option::Vocals);
    if (lyrics_on || vocals_on) {
        m.want_lyrics(cur);
        m.want_lyrics(up);
    }
    if (vocals_on) {
        m.want_vocals(cur);
        m.want_vocals(up);
    }

    // Lyric lines and spans: the stored lists themselves, the one empty list for none.
    auto lines_of = [&](const QString& path) {
        bgm::LyricLines l = lyrics_on ? m.lyrics().get(path) : nullptr;
        return l ? l : bgm::empty_lyrics();
    };
    const bgm::LyricLines now_lines = lines_of(cur);
    const bgm::LyricLines next_lines = lines_of(up);
    if (zoom->now_lyrics != now_lines || zoom->next_lyrics != next_lines) {
        zoom->now_lyrics = now_lines;
        zoom->next_lyrics = next_lines;
        zoom->update();
    }
    const bgm::Spans now_sp = vocals_on ? spans(cur) : NO_SPANS();
    const bgm::Spans next_sp = vocals_on ? spans(up) : NO_SPANS();
    if (zoom->now_spans != now_sp || zoom->next_spans != next_sp) {
        zoom->now_spans = now_sp;
        zoom->next_spans = next_sp;
        zoom->update();
    }

    // Peaks: moved only for another pair of songs, a new analysis, or when forced.
    const std::pair<QString, QString> key{cur, up};
    const bgm::Analysis now_info = m.info().get(cur);
    const bgm::Analysis next_info = m.info().get(up);
    const bgm::Peaks now_drawn = now_info ? _drawn(*now_info) : nullptr;
    const bgm::Peaks next_drawn = next_info ? _drawn(*next_info) : nullptr;
    // A late or fresh analysis of either song is drawn without being asked.
    if ((now_drawn && now_drawn != zoom->now_peaks) || (next_drawn && next_drawn != zoom->next_peaks))
        force_wave = true;
    if (force_wave || key != _wave_for) {
        now_wave->set_peaks(now_drawn ? overview(*now_drawn) : QList<double>());
        zoom->now_peaks = now_drawn ? now_drawn : bgm::empty_peaks();
        zoom->next_peaks = next_drawn ? next_drawn : bgm::empty_peaks();
        // Held back while the playing song's analysis is still out, so the hand-over repeats.
        if (now_info || cur.isEmpty()) _wave_for = key;
        zoom->update();
    }

    // A start point picked for a song that is no longer next is forgotten.
    if (!m.cue().isEmpty() && !m.cue().contains(up)) m.forget_cues();

    const bool next_drag = zoom->_drag && zoom->_drag_lane == QLatin1String("next");
    if (!next_drag) {
        const std::optional<double> c = m.cue_for(up);
        const bgm::Analysis info = m.info().get(up);
        const double lead = c ? *c : info ? info->lead : 0.0;
        const bool cued = c.has_value();
        if (lead != zoom->next_lead || cued != zoom->next_cued) {
            zoom->next_lead = lead;
            zoom->next_cued = cued;
            zoom->update();
        }
    }

    // The moving position is the animation's to repaint; a drag keeps the lane's own.
    if (!zoom->_drag) zoom->pos = smooth_pos();
}

}  // namespace velmora::ui::bgm_window
