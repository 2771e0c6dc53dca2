/*
 * Builds folder lists from the home folder and the settings, and feeds two of them to the music
 * index. The watched and own-music lists hold just what is a directory at the moment of the call,
 * whereas library roots go through unchecked, so a root on an unplugged drive is still passed on.
 */
#include "velmora/song_maker/folders.h"

#include "velmora/base/json.h"
#include "velmora/config/settings.h"
#include "velmora/music_index/music_index.h"
#include "velmora/song_maker/frame.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::song_maker {

namespace {

bool is_folder(const QString& path) { return QFileInfo(path).isDir(); }

QString home_folder(const char* name) { return QDir::homePath() + QLatin1Char('/') + QLatin1String(name); }

// Appends the existing folders of a list setting that are not already there (exact texts).
void add_extra(QStringList& out, const config::Settings& settings, const config::TextListSetting& list) {
    // The check runs against the growing list, so a repeat within the setting is caught too, but
    // "/a/Music" and "/a/Music/" count as two folders.
    for (const QString& f : settings.get(list))
        if (!f.isEmpty() && is_folder(f) && !out.contains(f)) out << f;
}

}  // namespace

QStringList watch_folders(const config::Settings& settings) {
    QStringList out;
    for (const char* name : {"Downloads", "Music", "Song Downloads"}) {
        const QString f = home_folder(name);
        if (is_folder(f)) out << f;
    }
    add_extra(out, settings, config::setting::SongmakerWatch);
    return out;
}

QStringList music_folders(const config::Settings& settings) {
    QStringList out;
    const QString music = home_folder("Music");
    if (is_folder(music)) out << music;
    add_extra(out, settings, config::setting::SongmakerMusic);
    return out;
}

QStringList library_roots(const config::Settings& settings) {
    QStringList out;
    for (const QString& f : settings.get(config::setting::LibraryFolders))
        if (!f.isEmpty()) out << f;
    return out;
}

bool index_music_async(const config::Settings& settings, bool force, std::function<void()> then) {
    // Both lists are built on the calling thread, even when the answer turns out to be false.
    return music_index::refresh_async(music_folders(settings), library_roots(settings), force, std::move(then));
}

}  // namespace velmora::song_maker
