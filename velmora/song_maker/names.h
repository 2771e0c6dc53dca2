#pragma once
// Names of the files the Song Maker saves: a song's label made fit to be a file name, and a free
// path for it in a folder. A name chosen for a download can be held until the download ends, so
// that two jobs saving the same song at the same moment never share one file.
//
// safe_name is pure; unique_path and NameHold may be used from any thread (the held names are
// guarded by one process-wide lock).

#include <QString>

namespace velmora::song_maker {

// `s` fit to be one file name inside a folder: the characters < > : " / \ | ? * and the
// controls U+0000-U+001F are dropped, spaces and full stops trimmed from both ends, white space
// runs made one space, at most 120 code points kept (a surrogate pair is never split); "Song"
// when nothing is left. No separator and no leading dot survive.
QString safe_name(const QString& s);

// The path in `folder` of `stem` + `ext`, or of the first of "stem (2)", "stem (3)", ... + `ext`
// at which nothing exists (no file, folder or link) and which no NameHold holds. Creates nothing.
// The file name, with ".part" added, stays within one file name's bytes: a long stem is cut on a
// code-point boundary, the counter and `ext` kept.
QString unique_path(const QString& folder, const QString& stem, const QString& ext = QStringLiteral(".mp4"));

// Chooses unique_path(folder, stem, ext) and holds it until destroyed: meanwhile unique_path
// passes it over.
class NameHold {
public:
    NameHold(const QString& folder, const QString& stem, const QString& ext = QStringLiteral(".mp4"));
    ~NameHold();
    NameHold(const NameHold&) = delete;
    NameHold& operator=(const NameHold&) = delete;

    const QString& path() const { return _path; }

private:
    QString _path;
};

}  // namespace velmora::song_maker
