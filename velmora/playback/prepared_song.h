#pragma once
// A song read for playing. The reading touches the song's file (its existence, a zip unpacked,
// the CD+G graphics read whole), and the file may lie on a share that stops answering, so a
// song start makes it on a worker (prepare_song) and plays it on the GUI thread
// (PlaybackEngine::play_prepared).

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace velmora::playback {

// Extensions (lower case, with the dot) of songs that have sound only.
inline const QSet<QString> AUDIO_ONLY_EXTS = {
    QStringLiteral(".aac"), QStringLiteral(".flac"), QStringLiteral(".kar"), QStringLiteral(".m4a"),
    QStringLiteral(".mp3"), QStringLiteral(".ogg"),  QStringLiteral(".wav"), QStringLiteral(".wma"),
};

struct PreparedSong {
    // The path asked for, the file the players open (absolute) and its separate sound file.
    QString path;
    QString main_file;
    std::optional<QString> audio_file;
    // "cdg", "audio" or "video".
    QString mode;
    // The CD+G graphics, read whole; none when they could not be read.
    std::optional<QByteArray> cdg;
    // Why the song cannot be played, as the host reads it after "Can't play 'name': "; empty
    // when it can be.
    QString error;
};

// Reads the song at path for play_prepared. Safe on any thread; never throws.
PreparedSong prepare_song(const QString& path);

}  // namespace velmora::playback
