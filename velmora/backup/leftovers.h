#pragma once
// What a backup puts together before its archive is whole, and the sweep of what a run cut short
// (a kill, a power cut) left of it. The database copy and the history are made in a folder of the
// backup's own under the program's data folder (mode 0700, its files 0600); the archive is written
// beside its final place under a hidden name (mode 0600 from its creation), which the job's
// folder records before it is made. So the next start and every finished backup find all of it
// again, and remove what no backup of this process is writing.
//
// Any thread; the set of temporaries in use is shared by the process.

#include <QString>

namespace velmora::backup {

// DATA_DIR/"backup-work": one folder per backup being put together.
QString work_root();

// The name the archive `target` is written under until it is whole: ".<its name>.part" beside
// it (hidden, so no file dialog lists it).
QString partial_path(const QString& target);

// One backup's temporaries, in use while the object lives and removed when it goes (the partial
// archive with them, unless it became the archive).
class BackupWork {
public:
    // Makes the job's folder in work_root(). Throws OSError.
    BackupWork();
    ~BackupWork();
    BackupWork(const BackupWork&) = delete;
    BackupWork& operator=(const BackupWork&) = delete;

    // A new empty owner-only file `name` in the job's folder; its path. Throws OSError.
    QString make_file(const QString& name) const;
    // Records `partial` in the job's folder, then makes it as an empty owner-only file (a zip
    // library writing over it keeps its mode). Throws OSError.
    void make_partial(const QString& partial);

private:
    QString _dir;
    QString _partial;
};

// Removes what backups cut short left: job folders no backup of this process uses, with the
// partial archives they name, and in `folder` (the backup folder; none when empty) partial
// archives no backup of this process writes, also those of the names older versions used. Never
// throws: what can't be removed stays for the next sweep.
void sweep_backup_leftovers(const QString& folder);

// At start, before the staged restore is looked at: removes what restores and the program's own
// copies cut short left (a restore checked or staged without the host's Yes, an unfinished day's
// or before-restore copy) and the temporary folders older versions left in the system's temporary
// folder. Only local files of the data folder: quick, never throws.
void sweep_start_leftovers();

}  // namespace velmora::backup
