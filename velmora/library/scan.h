#pragma once
// The folder scan: one library folder brought in line with the disk from directory listings
// alone, in chunked writes that leave room for the show's own database writes. The work itself
// is LibraryManager::scan_root (LibraryWorker only; it walks the folders on a thread of its own,
// "LibraryScanWalk", while it writes the rows); this header holds the shared pieces.

#include "velmora/library/chunked_writes.h"

#include <QString>

#include <atomic>
#include <cstdint>

namespace velmora::library {

// Number of folder scans in progress (read by background music to allow slower opens).
extern std::atomic<int> scans_running;
// Switches the calling thread into or out of the background I/O mode. Never fails.
void _io_background(bool on);

// Texts of a scan.
QString scan_missing_text(const QString& root);
QString scan_start_text(const QString& root);
QString scan_progress_text(const QString& root, qint64 files_seen, qint64 added);
QString scan_drive_gone_text(const QString& root);
// "Library ready: Karaoke has 12,345 songs (67 new/updated, 8 removed) in 41.3s"
QString scan_done_text(const QString& root, qint64 total, qint64 added, qint64 removed, double elapsed);
// Media files and folders a scan leaves out because their names are not valid text (they could
// be listed but never opened again): "2 names left out, not valid text: see the log" after the
// done text, and the log's line naming them ("\xNN" for each byte that isn't text).
QString scan_left_out_count_text(qsizetype count);
QString scan_left_out_text(const QStringList& paths);

}  // namespace velmora::library
