#pragma once
// The host's start-up in the fixed order the show depends on, and the texts it logs.

#include <QString>

#include <exception>
#include <QStringList>

namespace velmora::ui {

// "==== Velmora Host 1.5.90 starting (Qt 6.4.2) ====".
QString start_banner();

// "screen 0: HDMI-1 1920x1080, Windows scaling 150% (Qt 1.50)  [whole steps]".
QString screen_line(int number, const QString& name, int width, int height, double logical_dpi, double ratio,
                    bool whole_steps);

// ffprobe beside ffmpeg: when ffmpeg was found and ffprobe was not, the ffprobe program in
// ffmpeg's folder when it exists, else the ffprobe that was found (possibly none).
QString ffprobe_beside(const QString& ffmpeg, const QString& ffprobe);

// "mpv=/usr/bin/mpv ffmpeg=None ffprobe=None": a tool that was not found reads "None".
QString tools_line(const QString& mpv, const QString& ffmpeg, const QString& ffprobe);

// The read-only files the program reads from its program files folder (ASSETS_DIR), as paths
// relative to it: the icon, the free tools' pages and the built-in UP NEXT backgrounds.
QStringList program_files();

// The critical box's text when the database cannot be opened.
QString database_failed_text(const QString& error_message, const QString& backups_folder);

// The critical box's text when the start fails because the disk holding `folder` (the
// program's data folder) is full.
QString disk_full_text(const QString& folder);
// Free space under which a database write that failed is taken for a full disk.
inline constexpr qint64 DISK_FULL_MARGIN = 1024 * 1024;
// True when the failure is the disk being full: the database says so (SQLITE_FULL), or it could
// not write its files (SQLITE_IOERR, as when its shared-memory file cannot grow) while the disk
// holding them has less than DISK_FULL_MARGIN free (`free_bytes`; negative when unknown).
bool disk_full(const std::exception_ptr& e, qint64 free_bytes);
// The free bytes of the disk that holds `folder`; negative when unknown.
qint64 free_bytes(const QString& folder);

// Runs the host role: everything from the log to the end of the event loop. Returns only when
// the start ends early (0 for a second host, 1 for a failed start); otherwise ends the process.
int run_host(int argc, char** argv);

}  // namespace velmora::ui
