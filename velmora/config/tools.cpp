#include "velmora/config/tools.h"

#include "velmora/config/paths.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::config {

QString _find_tool(const QString& name, const QString& override_path, const QString& bin_dir,
                   const QString& search_path) {
    const QString file = IS_WINDOWS ? name + QStringLiteral(".exe") : name;
    // A place that is missing, a folder or unusable counts as missing; QFileInfo never throws.
    if (!override_path.isEmpty() && QFileInfo(override_path).isFile()) return override_path;

    if (!bin_dir.isEmpty()) {
        const QString places[] = {
            join(bin_dir, file),
            join(join(bin_dir, name), file),
            join(join(bin_dir, QStringLiteral("mpv")), file),
            join(join(bin_dir, QStringLiteral("ffmpeg")), file),
        };
        for (const QString& place : places)
            if (QFileInfo(place).isFile()) return place;
    }

    // Only absolute folders: an empty or relative entry would mean the current folder.
    for (const QString& dir : search_path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(dir)) continue;
        QString candidate = join(dir, file);
        QFileInfo info(candidate);
        if (info.isFile() && (IS_WINDOWS || info.isExecutable())) return candidate;
    }
    return {};
}

QString find_tool(const QString& name, const QString& override_path) {
    return _find_tool(name, override_path, BIN_DIR(), qEnvironmentVariable("PATH"));
}

}  // namespace velmora::config
