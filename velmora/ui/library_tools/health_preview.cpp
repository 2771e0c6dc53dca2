#include "velmora/ui/library_tools/health_preview.h"

#include "velmora/config/paths.h"

#include <QFileInfo>

namespace velmora::ui::library_tools {

QStringList _companions(const QString& path) {
    QStringList out{path};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) return out;
    const QString ext = path.mid(dot).toLower();
    const QString stem = path.left(dot);
    QStringList exts{QStringLiteral(".cdg")};
    exts += config::CDG_AUDIO_EXTS();
    if (!exts.contains(ext)) return out;
    for (const QString& e : exts) {
        if (e == ext) continue;
        for (const QString& cand : {stem + e.toLower(), stem + e.toUpper()}) {
            if (out.contains(cand) || !QFileInfo::exists(cand)) continue;
            out << cand;
            break;
        }
    }
    return out;
}

}  // namespace velmora::ui::library_tools
