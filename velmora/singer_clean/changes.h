#pragma once
// Merging saved singers who are one person, and removing singers with everything saved for
// them. Each call is one transaction on the connection it is given: all of it or nothing.
// Whoever is busy at that moment (in the rotation or with songs queued) is never merged away
// or removed, even when they became busy after the candidates were listed.

#include <QList>

#include <optional>

namespace SQLite { class Database; }

namespace velmora::singer_clean {

// Folds `other_ids` (without `keep_id`) into `keep_id`: history, saved keys (the kept singer's
// own win), queued songs behind the kept singer's, notes, sign-up names and phone links; then
// deletes the others. Returns how many history rows moved, or none when the group was left
// alone because one of the others is busy now. A `keep_id` that names nobody fails and changes
// nothing.
std::optional<int> merge(SQLite::Database& con, qint64 keep_id, const QList<qint64>& other_ids);

// Deletes each singer with their rotation place, queued songs, history, saved keys, sign-up
// names and phone links (each phone remembered as unlinked). Busy singers are skipped. Returns
// how many ids were handled (an id that names nobody still counts).
int remove(SQLite::Database& con, const QList<qint64>& ids);

}  // namespace velmora::singer_clean
