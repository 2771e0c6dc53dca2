#pragma once
// What the Song Maker's parts share: its constants, the settings keys of its group, its one
// error type for the host and the small signal carriers its worker threads report through.

#include "velmora/base/errors.h"

#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "velmora/config/setting_rows.h"

namespace velmora::config { class Settings; }

namespace velmora::song_maker {

// The offline studio on this computer: the default of the setting "studio_url".
inline const QString DEFAULT_STUDIO = QString::fromUtf8(config::setting::StudioUrl.fallback);
// The studio service; its host part is the site name some messages show.
inline const QString CLOUD_STUDIO = QStringLiteral("https://studio.velmorahost.invalid");
// The page where the host buys song credits.
inline const QString BUY_CREDITS_URL = CLOUD_STUDIO + QStringLiteral("/studio#pricing");
// CLOUD_STUDIO's host, e.g. for "Sign in at <site> once ...".
QString studio_site();
// home/Desktop/Radavav Odire/Velmora Offline.bat (the home folder is read on each call).
QString STUDIO_LAUNCHER();

// Audio files and music-video containers a download may bring.
extern const QSet<QString> AUDIO_EXTS;
// The host's own music formats.
extern const QSet<QString> _OWNED_EXTS;
// Names of in-between download files (searched anywhere in the name, any case).
const QRegularExpression& _TEMP_RE();
// Where the account's song-credit count may be, in this order.
extern const QStringList CREDIT_KEYS;

inline constexpr int POLL_MS = 2000;      // between two scans for a new download
inline constexpr int JOB_TIMEOUT = 4500;  // seconds one song-making job may take
inline constexpr int DRAFT_DAYS = 21;     // days a draft lives after its last save
inline constexpr qint64 REPLY_CAP = 1024 * 1024;  // bytes of a studio's JSON answer, at most

// A studio failure the host reads: its text is the whole message, shown unchanged.
class StudioError : public UserError {
public:
    using UserError::UserError;
    const char* type_name() const override { return "StudioError"; }
};

// Whether the Song Maker's entries are offered: always, since without a studio they lead to the
// account link first.
bool available(const config::Settings* settings = nullptr);

// Carries an owned-copy search's answer (the search key, the result list) to the UI thread.
class OwnedSearch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(const QVariant& key, const QVariant& result);
};

}  // namespace velmora::song_maker
