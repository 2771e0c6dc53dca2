#pragma once
// The words of the background songs: each track's sung spans (from its stem file) and timed
// lyrics (its ".lrc" file, the cache or the service), asked for on a "bgm-vocals" or
// "bgm-lyrics" worker once per track not yet known, each result stored on the main thread in its
// bounded cache and announced with `ready`. Part of the background music (engine.h), whose
// options say whether words are wanted and whose mailbox hands the workers' results back.

#include "velmora/bgm/handover.h"
#include "velmora/bgm/track_data.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace velmora::bgm {

class BackgroundMusic;

class TrackLyrics : public QObject {
    Q_OBJECT
public:
    // The lyrics lookup run by the workers (tests replace it): path, title, artist, length,
    // cache folder, further names.
    using LyricsLookup = std::function<std::vector<std::pair<double, QString>>(
        const QString& path, const QString& title, const QString& artist, double dur, const QString& cache_dir,
        const std::vector<std::pair<QString, QString>>& alts)>;

    // The workers' results go back through `mailbox` (the music's, made later than this).
    TrackLyrics(BackgroundMusic& music, const MailboxPtr& mailbox);

    // Sung spans from the song's stem file; a song without a stem file gets an empty entry at once.
    void want_vocals(const QString& path);
    void on_vocals(const QString& path, Spans spans);
    void want_lyrics(const QString& path);
    void on_lyrics(const QString& path, LyricLines lines);

    const TrackCache<Spans>& vocals() const { return _vocals; }
    const TrackCache<LyricLines>& lyrics() const { return _lyrics; }

    // The state by reference, for the music's seam (tests and diagnostics).
    struct Seam {
        TrackCache<Spans>& vocals;
        TrackCache<LyricLines>& lyrics;
        QSet<QString>& voc_busy;
        QSet<QString>& lyr_busy;
        LyricsLookup& lookup;
    };
    Seam seam() { return Seam{_vocals, _lyrics, _voc_busy, _lyr_busy, _lookup}; }

Q_SIGNALS:
    // Words of the track at path are known.
    void ready(const QString& path);

private:
    // Trims a cache that has grown past 300 entries by its oldest 100, sparing the playing and
    // the next song.
    template <class Cache>
    void _trim(Cache& cache);

    BackgroundMusic& _music;
    const MailboxPtr& _mailbox;
    TrackCache<Spans> _vocals;
    TrackCache<LyricLines> _lyrics;
    QSet<QString> _voc_busy;
    QSet<QString> _lyr_busy;
    LyricsLookup _lookup;
};

}  // namespace velmora::bgm
