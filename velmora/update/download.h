#pragma once
// The verified download of this system's file that the update feed (update/feed.h) names, and
// the places it goes to.
//
// download_installer runs on the thread that calls it (a worker thread: it blocks for the whole
// transfer); its progress and cancel callbacks are called on that thread.

#include "velmora/base/errors.h"
#include "velmora/base/json.h"
#include "velmora/update/installer.h"

#include <QString>

#include <functional>

namespace velmora::update {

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
