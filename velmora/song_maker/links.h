#pragma once
// Web addresses the make-a-song dialog opens: three music stores already searched for the song,
// and a web search for its lyrics. Pure; any thread.

#include <QList>
#include <QPair>
#include <QString>

namespace velmora::song_maker {

// Form encoding for a web query: blanks as "+", letters, digits and "-._~" kept, everything else
// as upper-case percent escapes of its UTF-8 bytes.
QString form_encode(const QString& text);

// ("iTunes", address), ("Amazon", address), ("Bandcamp", address), in this order, each searching
// for "artist title" trimmed.
QList<QPair<QString, QString>> store_links(const QString& artist, const QString& title);
// A web search for "artist title lyrics" (nothing trimmed).
QString lyrics_link(const QString& artist, const QString& title);

}  // namespace velmora::song_maker
