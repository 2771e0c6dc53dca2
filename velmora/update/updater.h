#pragma once
// Program updates: the update feed (a small JSON document at an https address naming the newest
// version, its Windows installer and its Debian package, each with its SHA-256), the background
// check that reads it, and the verified download of this system's file that the feed names.
//
// The feed is trusted because it comes only over HTTPS with peer and host-name checks on (the
// one TLS configuration of net::urlopen), from the built-in address or the host's own setting;
// nothing downloaded is run or installed unless its SHA-256 equals the feed's.
//
// download_installer runs on the thread that calls it (a worker thread: it blocks for the whole
// transfer); its progress and cancel callbacks are called on that thread.

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/update/installer.h"
#include "velmora/platform/packages/release.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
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

// The program's background update check. check() returns at once; each check that starts runs
// on a new "update-check" thread and ends in exactly one signal, queued to this object's thread.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    explicit UpdateChecker(const QString& feed_url = QString(), QObject* parent = nullptr);
    // A check still running is abandoned: its thread ends without a signal.
    ~UpdateChecker() override;

    // Starts one check unless one is running (then nothing happens). Main thread only.
    void check();

    const QString feed_url;
    std::atomic<bool> _busy{false};

Q_SIGNALS:
    void update_available(const velmora::json::Json& feed);
    // A newer `version` whose feed names no package for this program's release: `text` says so.
    void no_package(const QString& version, const QString& text);
    void up_to_date(const QString& current);
    void failed(const QString& msg);

public:
    struct Link;

private:
    std::shared_ptr<Link> _link;
};

// A download stopped because the caller asked it to ("Download cancelled").
class DownloadCancelled : public Error {
public:
    DownloadCancelled();
    const char* type_name() const override { return "DownloadCancelled"; }
};

// The update helper's places: the log folder, the result file in the data folder
// (update::UPDATE_RESULT_NAME) and the download folder (update_download_dir, not made here).
InstallPlaces update_install_places();

// Off Windows, the downloaded package at `path` checked as the update to version `offered` from
// the running version (update::package_refusal) before anything asks for a password: a package
// refused is removed, and UserError says in one sentence what was wrong. Blocking (it runs the
// system's dpkg-deb and dpkg): a worker thread's call.
void check_downloaded_package(const QString& path, const QString& offered);

// The folder installers are downloaded to: "VelmoraHostUpdate" in the program's cache folder on
// Linux (owner-only), in the system's temporary folder on Windows.
QString update_download_dir();

// The downloaded file's name for an address: the last part of its path without the query, only
// [A-Za-z0-9._-] kept and never starting with "." or "-", this system's extension added when it
// does not end so (".exe" on Windows, ".deb" elsewhere); "VelmoraHost-Setup.exe" (Windows) or
// "<package name>.deb" when nothing usable is left.
QString installer_file_name(const QString& url);

using ProgressFn = std::function<void(qint64 done, qint64 total)>;
using CancelledFn = std::function<bool()>;

// Downloads the file of the feed's FEED_ENTRY record (url, sha256, size) into
// update_download_dir(), under a ".part" name while it streams, and moves it into place only
// when its SHA-256 equals the record's; returns its path. Off Windows the record's "signature"
// (an armored OpenPGP signature of at most 64 KiB) is kept beside it, at
// update::signature_path; a record without one is refused before anything is downloaded. `progress` gets the bytes so far and
// the total (the record's size, else the reply's length, else 0) after each read; `cancelled` is
// asked before each read and stops the download with DownloadCancelled. Every failure removes
// the ".part" file; the messages are meant for the host.
QString download_installer(const json::Json& info, const ProgressFn& progress = {}, const CancelledFn& cancelled = {},
                           double timeout = 30.0);

}  // namespace velmora::update
