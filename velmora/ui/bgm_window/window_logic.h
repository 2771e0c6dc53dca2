#pragma once
// The texts and small decisions of the Background Music window's live view, as pure functions:
// a playlist row's mark, the playlist caption, the deck lines, the time, the level meter and
// whether the music counts as on. The refresh (refresh.cpp) applies them to the widgets.

#include <QString>
#include <QStringList>

namespace velmora::ui::bgm_window {

// The colour a playlist row's text takes.
enum class RowTint {
    None,  // the list's own text colour
    Gray,  // a song that would not play
    Gold,  // the playing song
    Blue,  // the song up next
};

struct RowLook {
    QString text;
    bool bold = false;
    RowTint tint = RowTint::None;

    friend bool operator==(const RowLook&, const RowLook&) = default;
};

// The name a row shows: the file name without folder and extension, after "🎬 " for a video.
QString row_name(const QString& path, bool video);
// How a row with `name` looks: a bad song first, then the playing one, then the next one.
RowLook row_look(const QString& name, bool bad, bool playing, bool next);

// "PLAYLIST · n SONG(S)", or "READING FOLDER..." while dropped folders are read.
QString playlist_caption(qsizetype n, bool scanning);
// The Now Playing deck's name: "title  –  artist", the title alone without an artist.
QString now_line(const QString& title, const QString& artist);
// The Up Next line: "Next: title – artist", "Next: title" without an artist.
QString next_line(const QString& title, const QString& artist);
// "M:SS  -M:SS" (position and time left, never below 0:00); empty while the length is 0.
QString now_time_text(double pos, double duration);
// The level as a percentage of the set volume (at least 1), cut toward zero; may pass 100.
int meter_value(double level, double volume);
// The music counts as on: it should be heard now or is still heard.
bool music_on(double audible_target, double level);

}  // namespace velmora::ui::bgm_window
