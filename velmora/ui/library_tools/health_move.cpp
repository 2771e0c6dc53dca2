/*
 * Works out which files a move takes, what they are called below the target folder and what the
 * user reads about it, while the moving itself happens elsewhere. move_choice turns a group and
 * the table selection into candidates, present_candidates drops what is gone, and with_partners
 * adds the files that belong together. For one file at a time, relative_name then gives the place
 * below the target and free_name steps aside from names in use. Path comparisons against library
 * folders go through comparison_form, so differences in separators or ".." do not matter. No state
 * is kept between calls.
 */
#include "velmora/ui/library_tools/health_move.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"
#include "velmora/ui/library_tools/health_preview.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmora::ui::library_tools {

namespace {

QString strip_trailing(QString p) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

QString with_sep(const QString& p) { return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'); }

QString plural(qsizetype n, const QString& word) {
    return text::group_thousands(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

QStringList library_folder_list(const QStringList& setting) {
    QStringList out;
    for (const QString& f : setting)
        if (!f.isEmpty()) out << comparison_form(f);
    return out;
}

QString comparison_form(const QString& path) {
    return strip_trailing(QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

bool inside_library(const QString& folder, const QStringList& roots) {
    // Both sides end in "/" before the prefix test, so "/music2" is not taken for a folder inside
    // "/music", while "/music" itself still counts as inside.
    const QString d = with_sep(comparison_form(folder));
    // canonicalFilePath() is empty for a path that does not exist. The test on resolved links is
    // then skipped, because an empty root would be a prefix of everything.
    const QString real = QFileInfo(folder).canonicalFilePath();
    const QString dr = real.isEmpty() ? QString() : with_sep(real);
    for (const QString& root : roots) {
        if (d.startsWith(with_sep(comparison_form(root)))) return true;
        const QString rr = QFileInfo(root).canonicalFilePath();
        if (!rr.isEmpty() && !dr.isEmpty() && dr.startsWith(with_sep(rr))) return true;
    }
    return false;
}

QStringList dupes_candidates(const QList<HealthRecord>& items, const QStringList& selected) {
    // QHash has no dependable order, so this list remembers the order in which songs were first
    // seen and the result follows it.
    QStringList order;
    QHash<QString, QStringList> songs;
    for (const HealthRecord& r : items) {
        const QFileInfo fi(r.path);
        if (!fi.exists() || !fi.isFile()) continue;
        // The size is part of the key, so two recordings of one title with different sizes count
        // as different songs and neither is offered as an extra copy.
        const QString key = text::normalize_text(r.artist + QStringLiteral(" | ") + r.title) + QLatin1Char('|') +
                            QString::number(fi.size());
        auto it = songs.find(key);
        if (it == songs.end()) {
            order << key;
            it = songs.insert(key, {});
        }
        // A path listed twice must count once. Otherwise a single file would look like two copies
        // and be moved as its own duplicate.
        if (!it->contains(r.path)) it->append(r.path);
    }
    const QSet<QString> chosen(selected.begin(), selected.end());
    QStringList out;
    for (const QString& key : order) {
        QStringList paths = songs.value(key);
        if (paths.size() < 2) continue;
        // The copy that stays ends up first: the shortest path, then the alphabetically first one
        // ignoring case. Paths that still tie keep their order from the records.
        std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
            if (a.size() != b.size()) return a.size() < b.size();
            return a.toLower() < b.toLower();
        });
        if (chosen.isEmpty()) {
            out += paths.mid(1);
            continue;
        }
        QStringList picked;
        for (const QString& p : paths)
            if (chosen.contains(p)) picked << p;
        // At least one copy has to stay. With three copies, selecting two moves those two;
        // selecting all three gives picked.size() == paths.size(), so mid(1) moves the last two
        // and the shortest path remains. A song with nothing selected adds nothing.
        out += picked.size() == paths.size() ? paths.mid(1) : picked;
    }
    return out;
}

MoveChoice move_choice(const HealthGroup& group, const QList<HealthRecord>& items, const QStringList& selected) {
    MoveChoice c;
    if (group.key == QStringLiteral("dupes")) {
        c.candidates = dupes_candidates(items, selected);
        c.description = selected.isEmpty()
                            ? QStringLiteral("the extra copies, keeping one copy of every song (the one with the shortest path)")
                            : QStringLiteral("the selected copies (one copy of every song always stays)");
    } else if (!selected.isEmpty()) {
        // Outside the "dupes" group the selection is taken as it is, so here all files of a song
        // can be moved.
        c.candidates = selected;
        c.description = QStringLiteral("the ") + plural(selected.size(), QStringLiteral("selected file"));
    } else {
        for (const HealthRecord& r : items) c.candidates << r.path;
        c.description = QStringLiteral("all ") + text::group_thousands(items.size()) + QStringLiteral(" files in \"") +
                        group.title + QLatin1Char('"');
    }
    return c;
}

QStringList present_candidates(const QStringList& candidates) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& p : candidates) {
        if (p.isEmpty() || seen.contains(p)) continue;
        // Marked as seen before the disk is asked, so a repeated path that is missing is looked up
        // once.
        seen.insert(p);
        if (QFileInfo::exists(p)) out << p;
    }
    return out;
}

QStringList with_partners(const QStringList& candidates) {
    QStringList out;
    QSet<QString> seen;
    // _companions puts the path itself first, so a candidate comes before its partners. When both
    // halves of a pair are candidates, the second is already in `seen` and is not added again.
    for (const QString& c : candidates)
        for (const QString& p : _companions(c))
            if (!seen.contains(p)) {
                seen.insert(p);
                out << p;
            }
    return out;
}

QString relative_name(const QString& path, const QStringList& roots) {
    const QString abs = comparison_form(path);
    QString rel = QFileInfo(abs).fileName();
    for (const QString& root : roots) {
        const QString r = comparison_form(root);
        if (!abs.startsWith(with_sep(r))) continue;
        // The folder structure below the library folder is kept: "/music/rock/a.mp3" with the root
        // "/music" becomes "rock/a.mp3". The first matching root in the setting's order decides,
        // even if a later one is nested deeper.
        rel = QDir(r).relativeFilePath(abs);
        break;
    }
    if (rel.isEmpty() || QDir::isAbsolutePath(rel) || rel == QStringLiteral("..") ||
        rel.startsWith(QStringLiteral("../")))
        return QString();
    return rel;
}

bool path_taken(const QString& path) {
    const QFileInfo fi(path);
    // exists() follows links and is false for a dangling one, which still occupies the name;
    // isSymLink() catches that case.
    return fi.exists() || fi.isSymLink();
}

QString free_name(const QString& dest, const std::function<bool(const QString&)>& taken) {
    if (!taken(dest)) return dest;
    const qsizetype slash = dest.lastIndexOf(QLatin1Char('/'));
    // The extension search is confined to the file name. "/out/a.b.mp3" gives "/out/a.b (2).mp3",
    // while in "/out.d/song" the last dot lies before `start`, so the name has no extension and
    // becomes "/out.d/song (2)".
    qsizetype start = slash + 1;
    while (start < dest.size() && dest[start] == QLatin1Char('.')) ++start;
    qsizetype dot = dest.lastIndexOf(QLatin1Char('.'));
    if (dot < start) dot = dest.size();
    const QString stem = dest.left(dot), ext = dest.mid(dot);
    // The loop has no upper bound and ends when `taken` says no. The answer holds just for that
    // moment, so the later move must still refuse to replace a file.
    for (long long n = 2;; ++n) {
        const QString cand = stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
        if (!taken(cand)) return cand;
    }
}

QString confirm_text(const QString& description, qsizetype count, const QString& folder, const QString& script) {
    return QStringLiteral("Move ") + description + QStringLiteral(" out of your library?\n\n") +
           plural(count, QStringLiteral("file")) + QStringLiteral(" (MP3+CDG partners go together) will go to:\n") +
           folder + QStringLiteral("\n\nNothing is deleted. A list of what moved and a \"") + script +
           QStringLiteral("\" are saved in that folder so it can be undone.");
}

QString report_text(qsizetype moved, const QString& folder, qsizetype failed, bool log_failed) {
    QString t = QStringLiteral("Moved ") + plural(moved, QStringLiteral("file")) + QStringLiteral(" to:\n") + folder;
    if (failed > 0)
        t += QStringLiteral("\n\n") + text::group_thousands(failed) +
             QStringLiteral(" couldn't be moved (in use, or no permission) and were left alone.");
    if (log_failed) t += QStringLiteral("\n\n") + LOG_FAILED;
    return t + QStringLiteral("\n\nRescan your library now so it matches?");
}

}  // namespace velmora::ui::library_tools
