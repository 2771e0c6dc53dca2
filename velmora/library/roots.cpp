#include "velmora/library/roots.h"

#include <algorithm>

#include <QDir>

namespace velmora::library {

QString normal_path(const QString& path) {
    if (path.isEmpty()) return path;
#ifdef Q_OS_WIN
    // cleanPath keeps a leading "//" of a network path and a drive root's slash.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(path)));
#else
    return QDir::cleanPath(path);
#endif
}

QString compare_form(const QString& path) {
#ifdef Q_OS_WIN
    return normal_path(path).toLower();
#else
    return normal_path(path);
#endif
}

QString folder_prefix(const QString& folder) {
    qsizetype end = folder.size();
    while (end > 0 && (folder[end - 1] == QLatin1Char('/') || folder[end - 1] == QLatin1Char('\\'))) --end;
    return folder.left(end) + SEP;
}

bool _inside(const QString& path, const QString& folder) {
    const QString p = compare_form(path);
    const QString f = compare_form(folder);
    return p != f && p.startsWith(folder_prefix(f));
}

std::optional<QString> root_for(const QStringList& roots, const QString& path) {
    const QString p = compare_form(path);
    std::optional<QString> best;
    for (const QString& root : roots) {
        const QString r = compare_form(root);
        if (p != r && !p.startsWith(folder_prefix(r))) continue;
        if (!best || root.size() > best->size()) best = root;
    }
    return best;
}

QString join_entry(const QString& folder, const QString& name) {
    // Made in one text of the final size: a scan joins a path for every file it lists.
    const bool sep = !folder.endsWith(SEP);
    QString out(folder.size() + (sep ? 1 : 0) + name.size(), Qt::Uninitialized);
    QChar* o = std::copy(folder.begin(), folder.end(), out.data());
    if (sep) *o++ = SEP;
    std::copy(name.begin(), name.end(), o);
    return out;
}

}  // namespace velmora::library
