#pragma once
// Tags of audio files (artist, title, genre, stream length) and the audio partner of a CD+G
// graphics file.
//
// Plain functions with no state: safe on any thread at once.

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmora::library {

// What the tags of a file gave; a field is absent when the file has no such value.
struct TagRecord {
    std::optional<double> duration;  // stream length in seconds, only when non-zero
    std::optional<QString> artist;   // texts trimmed of white space at both ends
    std::optional<QString> title;
    std::optional<QString> genre;
};

// The tags of the audio file at path. Never fails: what cannot be read is absent.
TagRecord read_tags(const QString& path);
// The tags of audio bytes held in memory; path names them (its extension helps tell the format)
// and is not opened.
TagRecord read_tags(const QString& path, const QByteArray& data);

// The audio file that carries the sound of a .cdg file: a file of the same name with an audio
// extension beside it, or nothing.
std::optional<QString> sibling_audio(const QString& cdg_path);

}  // namespace velmora::library
