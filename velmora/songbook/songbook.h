#pragma once
// The online songbook: the library's artists and titles as a public phone page on the maker's
// service, under a web address and a look the host chooses; the sign-up form link it sends
// singers to (tidied, checked, and pre-filled with the tapped song); the upload, the address
// check and the take-down.
//
// Everything here is a pure function of its arguments, except collect_songs (reads the show
// database on its own connection) and the service calls (publish, check_slug, _still_online,
// unpublish, auto_prefill), which block the calling thread: call those from a worker thread or
// where a wait is accepted. The constants are read-only after start; any thread may call.

#include "velmora/base/json.h"
#include "velmora/config/setting_rows.h"
#include "velmora/net/service.h"
#include "velmora/songbook/hosts.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmora::songbook {

// ---- content, address and looks --------------------------------------------

// A published song: artist (may be empty), title (never empty).
using Song = std::pair<QString, QString>;
using SongList = std::vector<Song>;

// The form of a usable address: 3 to 40 of a-z, 0-9 and "-", a letter or digit at both ends.
const QRegularExpression& SLUG_RE();
// Addresses nobody may use.
const QSet<QString>& RESERVED();
// The publisher's wait after a library change.
inline constexpr int AUTO_DELAY_MS = 90000;
// The page looks a host can choose, (key, label), in the order offered; the first is the default.
const QList<QPair<QString, QString>>& THEMES();
const QSet<QString>& THEME_KEYS();
inline const QString DEFAULT_THEME = QString::fromUtf8(config::setting::SongbookTheme.fallback);

// An address proposal from a show name (may come out too short or empty: check it).
QString slugify(const QString& name);
// "" when `slug` is usable as it stands, else one sentence for the host.
QString slug_problem(const QString& slug);
// The library's unique [artist, title] pairs in page order: white space collapsed, each text cut
// at 120 characters, duplicates (full case folding) dropped with the first row kept, sorted by
// the folded artist then title in code-point order. Without `con` a connection of its own is
// opened on the show database and closed before returning (also on failure). Database errors
// pass to the caller.
SongList collect_songs(SQLite::Database* con = nullptr);
// The look key to publish from a settings record: "songbook_theme" trimmed and lower-cased when
// it names a look, else DEFAULT_THEME.
QString theme_of(const json::Json& settings);
// 64 lower-case hex digits: SHA-256 of [title, slug, form_url, songs(, theme)] as JSON text
// (", " between items, raw UTF-8); the default look adds nothing.
QString fingerprint(const QString& title, const QString& slug, const QString& form_url, const SongList& songs,
                    const QString& theme = DEFAULT_THEME);
// The JSON text of `songs` exactly as `fingerprint` hashes it.
std::string fingerprint_text(const QString& title, const QString& slug, const QString& form_url,
                             const SongList& songs, const QString& theme = DEFAULT_THEME);

// ---- sign-up form link -----------------------------------------------------

// The pasted link with white space, outer quotes and angle brackets removed, "https://" fixed in,
// and a form's edit or pre-fill page turned into its fill-in page ("" when nothing is left).
QString clean_form_url(const QString& url);
// "" when the tidied link is empty or usable, else one sentence for the host.
QString form_problem(const QString& url);
// True when a value in the link's query holds the whole word "SONG".
bool form_prefills_song(const QString& url);

// ---- sign-up form questions and automatic pre-fill --------------------------

struct Question {
    qint64 entry_id = 0;
    QString title;
    int type = 0;  // 0 short answer, 1 paragraph
    bool operator==(const Question&) const = default;
};

// Entry id to placeholder, in the order the link lists them.
using PrefillMap = QList<QPair<qint64, QString>>;

// The text questions of a form page and its embedded form data text (kept unparsed).
std::pair<QList<Question>, QString> _form_questions(const QString& html);
// Advice on badly named questions, one paragraph each; "" when there is none.
QString form_mistakes(const QList<Question>& questions);
// Which question gets "SONG" / "SONG - Name: ", "ARTIST" and "NAME", and a sentence saying so;
// an empty map and the reason when no song question can be told.
std::pair<PrefillMap, QString> pick_prefill(const QList<Question>& questions);

struct PrefillResult {
    QString link;                // the new pre-filled link, "" when none was made
    QString sentence;            // for the host
    std::optional<bool> linked;  // whether the form already links to the songbook page
};
// Opens the form as a singer would (`timeout` seconds), reads its questions and builds the
// pre-filled link. Blocks the calling thread.
PrefillResult auto_prefill(const QString& url, const QString& slug = QString(), double timeout = 15.0);

// ---- upload, address check and take-down -----------------------------------

struct PublishResult {
    bool ok = false;
    QString message;  // never empty
    QString url;      // the page address; "" when not ok
};

// Checks the settings record and uploads the song list (`songs`, else collect_songs()).
// `client` absent: the shared ServiceClient. Throws when the reply is not a JSON object and for
// database errors while collecting; every other failure is an ok-false result.
PublishResult publish(const json::Json& settings, const std::optional<SongList>& songs = std::nullopt,
                      std::shared_ptr<const net::ServiceClient> client = nullptr);
// The upload request itself: body = the songs, header "x-vlm-meta" = the details.
net::PostResult _upload(const net::ServiceClient& client, const json::Json& details, const SongList& songs);
// The two encodings of the upload: the body, and the "x-vlm-meta" header value.
QByteArray upload_body(const SongList& songs);
QByteArray meta_header(const json::Json& details);

struct SlugCheck {
    std::optional<bool> available;  // absent: no answer
    QString message;
};
// Whether `slug` is free, this account's, or someone else's.
SlugCheck check_slug(const QString& slug, std::shared_ptr<const net::ServiceClient> client = nullptr);
// Whether this account's songbook is still on the service; true whenever the check cannot tell.
bool _still_online(const QString& slug, std::shared_ptr<const net::ServiceClient> client = nullptr);
// Takes this account's songbook off the service: (ok, message).
std::pair<bool, QString> unpublish(std::shared_ptr<const net::ServiceClient> client = nullptr);

// `key` of a reply record counts as set.
bool reply_set(const json::Json& reply, const char* key);

}  // namespace velmora::songbook
