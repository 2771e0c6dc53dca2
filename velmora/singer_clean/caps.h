#pragma once
// Capital fixes: a saved name whose words start with a small letter gets a capital on each such
// word ("tomas de la cruz" becomes "Tomas de la Cruz"); no letter is ever made small.

#include "velmora/singer_clean/snapshot.h"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace SQLite { class Database; }

namespace velmora::singer_clean {

// Name particles that stay small inside a name (never as its first or last word).
const QSet<QString>& PARTICLES();

// The tidy form of a name; the name itself when nothing needs a capital. Blanks stay as typed.
QString nice_caps(const QString& name);

// Non-busy singers whose name would change, with the proposed form, in the order of `rows`;
// a proposal that is exactly another saved singer's name, or longer than a name field takes, is
// left out.
QList<std::pair<SingerRow, QString>> find_caps(const QList<SingerRow>& rows, const QSet<qint64>& busy);

// Sets each singer's name (as db::clean_name stores it) in one transaction: all or none. Singers
// busy at that moment (in the rotation or with songs queued), and names left empty, are left
// alone. Returns how many pairs were applied (an id
// that names nobody still counts). A failure rolls everything back and passes on.
int rename_all(SQLite::Database& con, const QList<std::pair<qint64, QString>>& changes);

}  // namespace velmora::singer_clean
