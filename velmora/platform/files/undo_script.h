#pragma once
// The script that puts moved files back, saved beside them in the folder they were moved to.
// Windows: "Put files back.bat", a batch file that hands its own text to PowerShell, which
// reads the move log beside it. Elsewhere: "Put files back.sh", a POSIX sh script that carries
// the records of the move log in its text, each path single-quoted, so no file name runs as code.
// The program writes the script and never runs it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace velmora::platform {

// The Windows script, 25 lines, each ended by CR LF; it names the log "moved-files-log.csv".
const QByteArray& UNDO_BAT();

// The name of the script this platform writes.
QString undo_script_name();

// `s` inside single quotes for sh: every ' becomes '\'' ; nothing inside is expanded.
QByteArray shell_quote(const QByteArray& s);

// The sh script for `records` (from, to), in their order: asks "Put N files back where they
// were? Type Y and press Enter", and on an answer starting with Y or y (after blanks) moves each
// file back when it is at To and nothing is at From, creating From's folder; counts and prints
// "Put back N files. Skipped M (already there, or missing)." and the rescan hint.
QByteArray undo_sh(const QList<std::pair<QString, QString>>& records);

// Writes this platform's script into `folder`, replacing an older one: UNDO_BAT on Windows,
// undo_sh(records) with mode 0755 elsewhere. Throws OSError when it can't be written.
void write_undo_script(const QString& folder, const QList<std::pair<QString, QString>>& records);

}  // namespace velmora::platform
