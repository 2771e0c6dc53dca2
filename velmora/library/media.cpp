/*
 * Checks that the file exists, then decides by its lower-cased extension, so ".ZIP" is treated
 * like ".zip". Songs refused here end in a UserError, before a pair is returned.
 */
#include "velmora/library/media.h"

#include "velmora/base/errors.h"
#include "velmora/library/tags.h"
#include "velmora/base/text.h"

#include <QFileInfo>

namespace velmora::library {

MediaPair prepare_media(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw UserError(QStringLiteral("File not found (moved, deleted, or drive unplugged)"));
    const QString ext = text::file_ext(path).toLower();
    if (ext == QLatin1String(".zip")) {
        MediaPair pair = extract_zip(path);
        // QFileInfo::size() is also 0 for a file that does not exist, so that is refused too; an
        // absent audio entry is skipped.
        for (const auto& file : {std::optional<QString>(pair.media), pair.audio}) {
            if (file && QFileInfo(*file).size() == 0)
                throw UserError(QStringLiteral("Zip contains an empty (0 byte) file - the song file is damaged"));
        }
        return pair;
    }
    if (ext == QLatin1String(".cdg")) {
        if (auto partner = sibling_audio(path)) return {path, *partner};
        throw UserError(QStringLiteral("The .cdg file has no matching .mp3 next to it"));
    }
    return {path, std::nullopt};
}

}  // namespace velmora::library
