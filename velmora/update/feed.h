#pragma once
// The update feed: a small JSON document at an https address naming the newest version, its
// Windows installer and its Debian package, each with its SHA-256, read here; and the feed
// record for a freshly built release, which the publisher writes.
//
// The feed is trusted because it comes only over HTTPS with peer and host-name checks on (the
// one TLS configuration of net::urlopen), from the built-in address or the host's own setting;
// nothing downloaded is run or installed unless its SHA-256 equals the feed's.

#include "velmora/base/json.h"
#include "velmora/platform/packages/release.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::update {

// "VelmoraHost/<version>": the User-Agent of update requests.
QString USER_AGENT();

// Where the maker publishes the update feed; used when the checker's own address is empty.
inline const QString DEFAULT_FEED_URL = QStringLiteral("https://velmora.example/updates/feed.json");

// The comparable key of a version text: the dotted numbers (at least three, zeros added), then
// 1 for a plain release or 0 when anything follows the numbers; {0} for a text without a version.
std::vector<qint64> parse_version(const QString& v);
// Whether `remote` is a strictly higher version than `local`.
bool is_newer(const QString& remote, const QString& local);
// Whether an address may be fetched for updates: it starts with "https://" exactly.
bool allowed_url(const QString& url);

// The feed's record of this system's download (url, sha256, size): "windows", the installer, on
// Windows; elsewhere one record per Debian release, "linux-<release>" ("linux-deb12",
// "linux-deb13"), the package made on the release this program was built for
// (platform/packages/release.h), which also carries "signature", the maker's ASCII-armored detached
// OpenPGP signature of the package file (what root checks before it installs anything). A newer
// version without this system's record is not offered; off Windows the checker says so
// (no_package). "linux" alone is the Debian 12 package's record as the programs before the
// releases were named read it.
#ifdef Q_OS_WIN
inline constexpr const char* FEED_ENTRY = "windows";
#else
inline const char* const& FEED_ENTRY = platform::RELEASE_FEED_ENTRY;
#endif
inline constexpr const char* FEED_ENTRY_BEFORE_RELEASES = "linux";

// Reads the feed at `url` (https only; refused before anything is sent otherwise): one read of
// at most 262,144 bytes, strict UTF-8 without a byte-order mark, a JSON object with "version".
// Throws with a message that says what went wrong; catches and logs nothing.
json::Json fetch_feed(const QString& url, double timeout = 8.0);

// A Debian package of a release for the feed: the release's tag ("deb13", platform::RELEASE_TAG
// of the build that made it), the file, the address it is downloaded from, and the file of its
// armored detached signature (none: unsigned).
struct ReleasePackage {
    QString release, path, url, signature;
};

// The feed record for a freshly built release (for the publisher; the program never calls it):
// "windows" for the installer at `installer` (none when that is empty), and "linux-<release>" for
// each Debian package, each downloaded from its own address; Debian 12's is also "linux". A
// package's record carries the text of its armored detached signature at `signature` (none when
// that is empty).
json::Json make_feed(const QString& installer, const QString& version, const QString& url, const QStringList& notes,
                     const QString& released = QString(), const std::vector<ReleasePackage>& packages = {});
// The largest armored detached signature a package's record may carry.
inline constexpr qint64 SIGNATURE_MAX_BYTES = 65536;

}  // namespace velmora::update
