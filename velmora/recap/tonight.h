#pragma once
// Tonight's show read back from the singer history: the latest run of performances with no gap
// over two hours (cut at the last New Night when that leaves something), their counts, and the
// highlight lines the recap picture shows.
//
// Main thread only for `tonight` (it reads through the main connection); the rest are plain
// functions of their arguments.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace velmora::db { class ShowDB; }

namespace velmora::recap {

// One song sung tonight. `at` is the stored local time as it reads, to the second, held as a
// time without zone (UTC is used only so that differences are plain clock differences).
struct Performance {
    QString singer;  // the singer's stored name; "Someone" for an empty one
    qint64 sid = 0;
    QString artist;  // after clean_song; may be empty
    QString title;   // after clean_song; may be empty
    QDateTime at;
};
using Performances = QList<Performance>;

// A text and how many times it came up.
using Counted = std::pair<QString, int>;

struct Stats {
    QStringList singers;  // distinct names in order of first performance
    int count = 0;
    // The list's own first and last records (not copies); null for an empty list. They point
    // into the list handed to stats(), which must outlive this value.
    const Performance* first = nullptr;
    const Performance* last = nullptr;
    std::optional<Counted> top_song;    // sung at least twice
    std::optional<Counted> top_artist;  // at least two performances
    std::optional<Counted> mvp;         // at least two songs
};

// A highlight line: its label and its text.
using Fact = std::pair<QString, QString>;

// Reads a stored time "yyyy-MM-dd HH:mm:ss"; invalid when the text does not fit.
QDateTime _parse_time(const QString& text);

// Tonight's performances, oldest first (empty when there are none). Database errors reach the
// caller.
Performances tonight(const db::ShowDB& sdb);

// "Title - Artist", either alone, or "a mystery song".
QString _song(const Performance& p);

Stats stats(const Performances& perf);

// At most four highlight lines, in the order they are shown; a singer's name in them is kept
// apart from the text beside it (text::isolate).
QList<Fact> _facts(const Stats& s);

}  // namespace velmora::recap
