/*
 * Holds the definitions behind the declared constants, plus the helpers that need the home folder
 * or a compiled pattern.
 */
#include "velmora/song_maker/frame.h"

#include <QDir>
#include <QUrl>

namespace velmora::song_maker {

QString studio_site() { return QUrl(CLOUD_STUDIO).host(); }

QString STUDIO_LAUNCHER() {
    return QDir(QDir::homePath()).filePath(QStringLiteral("Desktop/Radavav Odire/Velmora Offline.bat"));
}

// Entries are lower case with their dot, so a lookup has to bring the extension in that form.
const QSet<QString> AUDIO_EXTS = {".aac", ".avi", ".flac", ".m4a", ".m4v", ".mkv",
                                  ".mov", ".mp3", ".mp4", ".ogg", ".wav", ".webm"};
const QSet<QString> _OWNED_EXTS = {".aac", ".aif", ".aiff", ".alac", ".flac",
                                   ".m4a", ".mp3", ".ogg", ".wav", ".wma"};
const QStringList CREDIT_KEYS = {"credits", "credit_balance", "balance", "songs_left",
                                 "song_credits", "remaining", "tokens"};

const QRegularExpression& _TEMP_RE() {
    // The marker must end the name or precede one last extension: "song.f137.mp4" and
    // "song.mp3.part" match, "song.party.mp3" does not.
    static const QRegularExpression re(QStringLiteral(R"((\.part|\.temp|\.tmp|\.ytdl|\.f\d{2,4})(\.\w{2,4})?$|^~)"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool available(const config::Settings*) { return true; }

}  // namespace velmora::song_maker
