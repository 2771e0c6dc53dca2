#pragma once
// Files of this program in the shared temporary folder, which every user of the machine may
// write in: a folder there is used only when it is really ours, and a file is only ever created,
// never written through a link or over something already there.

#include <QByteArray>
#include <QString>

namespace velmora::platform {

// The folder `name` directly inside the temporary folder (QDir::tempPath, its missing parents
// made), for this user only: made with mode 0700 when missing; when already there it is used
// only when it is a real folder (not a link) owned by this user, and its mode is then set to
// 0700. Gives "" when the path holds anything else or the folder cannot be made. On Windows the
// per-user temporary folder is private already: the folder is simply made.
QString own_temp_folder(const QString& name);

// Creates the file `path` holding `data`, only when nothing (not even a dangling link) is there
// yet; the last path component is never followed as a link. Gives false, writing nothing, when
// something is already there; throws OSError when it cannot create or fully write the file (a
// partly written file is removed).
bool create_new_file(const QString& path, const QByteArray& data);

}  // namespace velmora::platform
