#pragma once
// Program updates: the verified download of the installer that the update feed names.
//
// download_installer runs on the thread that calls it (a worker thread: it blocks for the whole
// transfer); its progress and cancel callbacks are called on that thread.

#include "velmora/base/errors.h"
#include "velmora/base/json.h"

#include <QString>

#include <functional>

namespace velmora::net {

// "VelmoraHost/<version>": the User-Agent of update requests.
QString USER_AGENT();

// A download stopped because the caller asked it to ("Download cancelled").
class DownloadCancelled : public Error {
public:
    DownloadCancelled();
    const char* type_name() const override { return "DownloadCancelled"; }
};

// The folder installers are downloaded to: "VelmoraHostUpdate" in the program's cache folder on
// Linux (owner-only), in the system's temporary folder on Windows.
QString update_download_dir();

// The installer's file name for an address: the last part of its path without the query, only
// [A-Za-z0-9._-] kept and never starting with "." or "-", ".exe" added when it does not end so;
// "VelmoraHost-Setup.exe" when nothing usable is left.
QString installer_file_name(const QString& url);

using ProgressFn = std::function<void(qint64 done, qint64 total)>;
using CancelledFn = std::function<bool()>;

// Downloads the installer of the feed's "windows" record (url, sha256, size) into
// update_download_dir(), under a ".part" name while it streams, and moves it into place only
// when its SHA-256 equals the record's; returns its path. `progress` gets the bytes so far and
// the total (the record's size, else the reply's length, else 0) after each read; `cancelled` is
// asked before each read and stops the download with DownloadCancelled. Every failure removes
// the ".part" file; the messages are meant for the host.
QString download_installer(const json::Json& info, const ProgressFn& progress = {}, const CancelledFn& cancelled = {},
                           double timeout = 30.0);

}  // namespace velmora::net
