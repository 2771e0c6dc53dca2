#pragma once
// What the backup module reads from the machine: the local time and the user's Documents
// folder. Both can be pointed elsewhere (tests set a fixed clock and a folder of their own).

#include <QDateTime>
#include <QString>

#include <functional>

namespace velmora::backup {

// The local time now.
QDateTime now();
// The user's Documents folder (it need not exist). Never fails.
QString documents_dir();

// Replaces the clock / the Documents folder; an empty function restores the machine's own.
void set_clock(std::function<QDateTime()> clock);
void set_documents_dir(std::function<QString()> folder);

}  // namespace velmora::backup
