#pragma once
// The host's dialogs module: file-box filters, the theme colour labels, the one open-file box
// for sounds, videos and pictures, and the places an audience screen can go.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QWidget;

namespace velmora::ui::dialogs {

inline const QString AUDIO_EXTS = QStringLiteral("*.mp3 *.wav *.ogg *.oga *.opus *.flac *.m4a *.aac *.wma *.aif *.aiff");
inline const QString VIDEO_EXTS =
    QStringLiteral("*.mp4 *.m4v *.mov *.webm *.mkv *.avi *.wmv *.flv *.mpg *.mpeg *.ts *.3gp *.gif");
inline const QString MEDIA_FILTER = QStringLiteral("All files (*);;Sounds and videos (") + AUDIO_EXTS +
                                    QStringLiteral(" ") + VIDEO_EXTS + QStringLiteral(");;Sounds only (") +
                                    AUDIO_EXTS + QStringLiteral(");;Videos only (") + VIDEO_EXTS +
                                    QStringLiteral(")");
inline const QString AUDIO_FILTER = QStringLiteral("Audio (") + AUDIO_EXTS + QStringLiteral(");;All files (*)");
inline const QString PAD_FILTER = MEDIA_FILTER;
inline const QString VIDEO_FILTER = MEDIA_FILTER;

// Theme colour key -> the label the Colors page shows, in the order of DEFAULT_THEME.
inline const std::vector<std::pair<QString, QString>> THEME_LABELS = {
    {QStringLiteral("window_bg"), QStringLiteral("Window background")},
    {QStringLiteral("panel_bg"), QStringLiteral("Panels")},
    {QStringLiteral("input_bg"), QStringLiteral("Inputs / buttons")},
    {QStringLiteral("text"), QStringLiteral("Text")},
    {QStringLiteral("muted_text"), QStringLiteral("Dim text")},
    {QStringLiteral("accent"), QStringLiteral("Accent")},
    {QStringLiteral("accent_text"), QStringLiteral("Text on accent")},
    {QStringLiteral("selection"), QStringLiteral("Selection / borders")},
    {QStringLiteral("current_singer"), QStringLiteral("Rotation: singing now")},
    {QStringLiteral("next_singer"), QStringLiteral("Rotation: next up")},
    {QStringLiteral("long_song"), QStringLiteral("Long song warning")},
    {QStringLiteral("wave_bg"), QStringLiteral("Waveform background")},
    {QStringLiteral("wave_played"), QStringLiteral("Waveform played")},
    {QStringLiteral("wave_unplayed"), QStringLiteral("Waveform unplayed")},
    {QStringLiteral("wave_cursor"), QStringLiteral("Waveform playhead")},
    {QStringLiteral("marquee_bg"), QStringLiteral("Marquee background")},
    {QStringLiteral("marquee_text"), QStringLiteral("Marquee text")},
    {QStringLiteral("break_bg"), QStringLiteral("Singer display background")},
    {QStringLiteral("break_title"), QStringLiteral("Singer display title")},
    {QStringLiteral("break_text"), QStringLiteral("Singer display names")},
    {QStringLiteral("break_next"), QStringLiteral("Singer display next-up name")},
};

// The folder of the last file chosen in pick_media_file during this run ("" at start).
// GUI thread only; never saved.
extern QString _last_media_dir;

// Qt's own open-file box (never the native one): one existing file, detail view, 900x560,
// opening in `start`, else _last_media_dir, else Qt's default. The chosen path, or "".
QString pick_media_file(QWidget* parent, const QString& title, const QString& filt, const QString& start = QString());

// One place an audience screen can go: a label and -1 (a movable window) or a monitor index.
using ScreenChoice = QPair<QString, int>;

// ("Window (movable)", -1), then one pair per screen Qt reports, in its order.
QList<ScreenChoice> screen_choices();

}  // namespace velmora::ui::dialogs
