// The songs of a playlist file's text (.m3u, .m3u8, plain lists of paths or file addresses).

#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/playlist.h"

#include <QDir>
#include <QSet>

namespace velmora::bgm {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_absolute_line(const QString& p) {
    if (p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1Char('\\'))) return true;
    return p.size() >= 3 && p[1] == QLatin1Char(':') && (p[2] == QLatin1Char('/') || p[2] == QLatin1Char('\\'));
}

}  // namespace

QString percent_decode(const QString& s) {
    const QByteArray in = s.toUtf8();
    // Bytes are gathered first and read as UTF-8 at the end, because one character can span
    // several escapes: %C3%A9 is two bytes but one letter. The % in "100%" has no two digits after
    // it and stays.
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() + 0 && hex_value(in[i + 1]) >= 0 && hex_value(in[i + 2]) >= 0) {
            out.append(char(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return QString::fromUtf8(out);  // invalid sequences become U+FFFD
}

QStringList parse_playlist(const QByteArray& data, const QString& folder) {
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString content = QString::fromUtf8(bytes);
    QStringList out;
    QSet<QString> seen;
    qsizetype start = 0;
    const qsizetype n = content.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && content[end] != QLatin1Char('\n') && content[end] != QLatin1Char('\r')) ++end;
        QString line = text::strip(content.mid(start, end - start));
        if (end < n && content[end] == QLatin1Char('\r') && end + 1 < n && content[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QString path = line;
        if (line.left(8).compare(QLatin1String("file:///"), Qt::CaseInsensitive) == 0) {
            path = percent_decode(line.mid(8));
            // A drive letter stands at the start; anything else keeps its root.
            const bool drive = path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter();
            if (!drive) path.prepend(QLatin1Char('/'));
        }
        if (!is_absolute_line(path)) path = QDir::toNativeSeparators(QDir::cleanPath(folder + QLatin1Char('/') + path));
        // Repeats are compared as exact text after the joining above, so two spellings of one file
        // both stay.
        if (!is_music_file(path) || seen.contains(path)) continue;
        seen.insert(path);
        out << path;
    }
    return out;
}

}  // namespace velmora::bgm
