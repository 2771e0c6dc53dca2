#pragma once
// What a backup puts together before its archive is whole, and the sweep of what a run cut short
// (a kill, a power cut) left of it. The database copy and the history are made in a folder of the
// backup's own under the program's data folder (mode 0700, its files 0600); the archive is written
// beside its final place under a hidden name, made new (mode 0600, never over anything already
// there: a backup folder may be shared), which the job's folder records before it is made and
// once it is. So the next start and every finished backup find all of it again, and remove what
// no backup of this process is writing, and only what the job made: in a shared folder, another
// host's partial archive is theirs.
//
// Any thread; the set of temporaries in use is shared by the process.

#include <QString>

namespace velmora::backup {

// DATA_DIR/"backup-work": one folder per job (a backup being put together, the files a history
// import reads from).
QString work_root();

// The name the archive `target` is written under until it is whole: ".<its name>.part" beside
// it (hidden, so no file dialog lists it).
QString partial_path(const QString& target);

// One job's temporaries: a backup's, or the files a history import unpacks. In use while the
// object lives and removed when it goes (the partial archive with them, unless it became the
// archive).
class BackupWork {
public:
    // Makes the job's folder in work_root(). Throws OSError.
    BackupWork();
    ~BackupWork();
    BackupWork(const BackupWork&) = delete;
    BackupWork& operator=(const BackupWork&) = delete;

    // The job's folder: this user's only, swept once no job of this process uses it.
    const QString& dir() const { return _dir; }
    // A new empty owner-only file `name` in the job's folder; its path. Throws OSError.
    QString make_file(const QString& name) const;
    // Makes the partial archive the archive `target` is written under (partial_path(target), or
    // beside it a name of the job's own when someone else holds that one) as a new empty
    // owner-only file, which a zip library writing over it keeps the mode of, and records it in
    // the job's folder; its path. Throws OSError.
    QString make_partial(const QString& target);

private:
    QString _dir;
    QString _partial;
    QString _made;  // what the job's note says of the partial archive it made
};

// Removes what jobs cut short left: job folders no job of this process uses, with the partial
// archives they made (wherever those are; one another host holds at the name is left alone).
// Never throws: what can't be removed stays, with its note, for the next sweep.
void sweep_backup_leftovers();

// At start, before the staged restore is looked at: removes what restores and the program's own
// copies cut short left (a restore checked or staged without the host's Yes, an unfinished day's
// or before-restore copy) and the temporary folders older versions left in the system's temporary
// folder. Only local files of the data folder: quick, never throws.
void sweep_start_leftovers();

}  // namespace velmora::backup
