#pragma once
// The move log "moved-files-log.csv" that moving files out keeps in the folder the files went
// to: UTF-8 CSV, "From","To", one record per moved file, CR LF after each; every run into the
// same folder appends below the earlier ones. The undo script is made from it (undo_script.h).

#include <QFile>
#include <QList>
#include <QString>

#include <utility>

namespace velmora::ui::library_tools {

using MovedPair = std::pair<QString, QString>;  // from, to

// Appends one record per moved file as it moves, flushed at once, so the log says what moved
// even when the run ends early. The log is opened at the first record (nothing is written for
// a run that moves nothing); a log that is created gets the byte-order mark and the header.
class MoveLog {
public:
    explicit MoveLog(const QString& folder);
    // Writes one record. Throws OSError when the log can't be opened or written; after that
    // the log takes no more records. The log is never opened through a link: a name that is a
    // link, a file with a second name or a file of another user is refused.
    void add(const QString& from, const QString& to);

private:
    QString _path;
    QFile _file;
};

// Every record of the log in `folder` (RFC 4180, byte-order mark and header skipped).
// Throws OSError when it can't be read.
QList<MovedPair> read_move_log(const QString& folder);

}  // namespace velmora::ui::library_tools
