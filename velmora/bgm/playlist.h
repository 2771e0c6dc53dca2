#pragma once
// The background music's playlist: its songs in order, the songs that failed to open, the song
// the host lined up, the shuffle bag and the song loaded last, and the play order they give (the
// song lined up, else the bag, else the song after the one loaded last). Playlist files (.m3u,
// .m3u8) are read into it and written from it. The engine (engine.h) says when the order
// changes and what plays; everything here is plain data and runs on the main thread.

#include "velmora/base/json.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>

namespace velmora::bgm {

// Playlist files (playlist_text.cpp): "%xx" escapes decoded as UTF-8 bytes (a "+" stays; bad UTF-8 gives U+FFFD),
// and the songs of a playlist file's bytes, relative lines joined to `folder`.
QString percent_decode(const QString& s);
QStringList parse_playlist(const QByteArray& data, const QString& folder);

class Playlist {
public:
    const QStringList& tracks() const { return _tracks; }
    // Songs that failed to open.
    const QSet<QString>& bad() const { return _bad; }
    // The song the host lined up ("" for none).
    const QString& queued() const { return _queued; }

    // The songs that did not fail, in order.
    QStringList ok_tracks() const;
    // At least n playable songs (stops at the n-th).
    bool playable(qsizetype n) const;
    // A song in the list that has not failed.
    bool plays(const QString& path) const { return _tracks.contains(path) && !_bad.contains(path); }

    // Puts the files not yet listed in at row `at` (held to the list; the end for none); whether
    // any went in.
    bool insert(const QStringList& files, std::optional<qsizetype> at);
    // Replaces the order; a song lined up that is no longer listed is forgotten.
    void set_order(const QStringList& paths);
    // Takes the saved list as it stands (no bookkeeping: the engine's start).
    void restore(const QStringList& paths) { _tracks = paths; }
    // After a change of the order: the bag keeps only listed songs. The list as its option
    // stores it.
    json::Json changed();

    // The next song without taking it ("" for none), shuffled from the bag when `shuffle` (the
    // song playing, `current`, left out); taking it uses up the line-up or its place in the bag.
    QString upcoming(bool shuffle, const QString& current, std::mt19937& rng);
    QString take_next(bool shuffle, const QString& current, std::mt19937& rng);

    void line_up(const QString& path) { _queued = path; }
    // A song that failed: left out of the order from now on.
    void mark_bad(const QString& path);
    // A song the host asks for is tried again.
    void forgive(const QString& path) { _bad.remove(path); }
    // The song loaded last, which the order goes on from.
    void loaded(const QString& path) { _last = path; }
    // A new shuffle bag is drawn on the next pick.
    void reset_bag() { _bag.clear(); }

    // The songs of the playlist file at path, missing ones included. Throws OSError when the
    // file can't be read.
    static QStringList read_file(const QString& path);
    // A file's list replaces this one: the failed songs it does not hold are forgotten, and the
    // order goes on after `current` when it holds it. Then set_order.
    void keep_marks(const QStringList& list, const QString& current);
    // Writes the list to the file in one step. Throws OSError; a file already there then stays
    // as it was.
    void save(const QString& path) const;

    // The playlist's state by reference, for the engine's seam (tests and diagnostics).
    struct Seam {
        QStringList& tracks;
        QSet<QString>& bad;
        QStringList& bag;
        QString& queued;
        QString& last;
    };
    Seam seam() { return Seam{_tracks, _bad, _bag, _queued, _last}; }

private:
    QStringList _tracks;
    QSet<QString> _bad;
    QStringList _bag;
    QString _queued;
    QString _last;
};

}  // namespace velmora::bgm
