// Under which singer a waiting request is offered: the name a sign-up means, and on whose turn
// a duet's song goes.

#include "velmora/ui/requests_inbox/requests_dialog.h"

#include "velmora/base/fold.h"
#include "velmora/db/names.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/requests/names.h"
#include "velmora/show/manager.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::ui::requests_inbox {

namespace {

// One person of a duet sign-up.
struct Person {
    QString name;
    bool in_rotation = false;
    qint64 waiting = 0;
};

// Counts the queue rows of one singer. duet_pick compares these counts when everyone in a duet is
// already in the rotation.
qint64 songs_waiting(SQLite::Database& con, qint64 singer_id) {
    return db::guarded([&] {
        SQLite::Statement st(con, "SELECT COUNT(*) FROM queue WHERE singer_id=?");
        db::bind_all(st, singer_id);
        return st.executeStep() ? st.getColumn(0).getInt64() : qint64(0);
    });
}

// The alias column's NOCASE collation folds ASCII capitals only.
QString ascii_lower(QString s) {
    // Only A to Z change, so "ÉVA" becomes "Éva" with its first letter untouched. Keys and
    // searches of the alias table must both pass through here, or they would not meet.
    for (QChar& c : s)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return s;
}

}  // namespace

// While a refresh has _lookups set, the first call reads the names and later calls reuse them.
// Outside a refresh _lookups is null and each call reads afresh, so no answer outlives the refresh
// it was made for.
QStringList RequestsDialog::_tonight_names() {
    if (!_lookups) return win->singer_names_tonight();
    if (!_lookups->tonight) _lookups->tonight = win->singer_names_tonight();
    return *_lookups->tonight;
}

QList<qint64> RequestsDialog::_rotation() {
    if (!_lookups) return host.show.rotation();
    if (!_lookups->rotation) _lookups->rotation = host.show.rotation();
    return *_lookups->rotation;
}

// Within a refresh a name is tried in three places: the ids already answered, an exact match in
// the table, then a map of case-folded names built on first need. A name that is empty after
// cleaning gives no id and runs no query.
std::optional<qint64> RequestsDialog::_singer_id(const QString& name) {
    if (!_lookups) return host.sdb.singer_id_for(name);
    const QString cleaned = db::clean_name(name);
    if (cleaned.isEmpty()) return std::nullopt;
    if (const auto known = _lookups->ids.constFind(cleaned); known != _lookups->ids.constEnd()) return *known;
    const std::optional<qint64> id = db::guarded([&]() -> std::optional<qint64> {
        // The name column compares ASCII capitals only...
        SQLite::Statement exact(con, "SELECT id FROM singers WHERE name=?");
        db::bind_all(exact, cleaned);
        if (exact.executeStep()) return exact.getColumn(0).getInt64();
        // ...the rest by full case folding, the first saved singer in table order winning.
        if (!_lookups->by_fold) {
            QHash<QString, qint64> folded;
            SQLite::Statement all(con, "SELECT id, name FROM singers");
            while (all.executeStep()) {
                const QString key = text::casefold(db::text(all.getColumn(1)));
                // insert would overwrite an earlier entry, so the check is what lets the first row
                // keep a folded name shared by two singers.
                if (!folded.contains(key)) folded.insert(key, all.getColumn(0).getInt64());
            }
            _lookups->by_fold = std::move(folded);
        }
        const auto it = _lookups->by_fold->constFind(text::casefold(cleaned));
        if (it == _lookups->by_fold->constEnd()) return std::nullopt;
        return *it;
    });
    // A miss is stored too, as an empty optional, so an unsaved name repeated over many requests
    // is searched for once per refresh.
    _lookups->ids.insert(cleaned, id);
    return id;
}

// A remembered alias wins over likeness to tonight's names. Both branches keep that order, so the
// panel, which calls this without _lookups, and the list suggest names by the same rule.
QString RequestsDialog::signup_name(const QString& typed, const QStringList& tonight_names) {
    if (!_lookups) {
        std::optional<qint64> alias;
        try {
            alias = host.sdb.alias_for(typed);
        } catch (...) {
            alias.reset();  // a failed look-up counts as no alias
        }
        if (alias) return host.sdb.singer_name(*alias);
        return requests::closest_singer(typed, tonight_names);
    }
    // Within one refresh: every alias read once, tonight's names prepared once.
    if (!_lookups->aliases) {
        QHash<QString, qint64> all;
        try {
            db::guarded([&] {
                // The join leaves out an alias whose singer no longer exists, so such a sign-up
                // falls through to the closest name.
                SQLite::Statement st(con, "SELECT a.alias, a.singer_id FROM singer_aliases a "
                                          "JOIN singers s ON s.id=a.singer_id");
                while (st.executeStep()) all.insert(ascii_lower(db::text(st.getColumn(0))), st.getColumn(1).getInt64());
            });
        } catch (...) {
            all.clear();  // a failed look-up counts as no alias
        }
        // Stored even when the read failed and the map is empty, so a failing query isn't repeated
        // for every row of this refresh.
        _lookups->aliases = std::move(all);
    }
    const QString cleaned = db::clean_name(typed);
    if (!cleaned.isEmpty()) {
        if (const auto it = _lookups->aliases->constFind(ascii_lower(cleaned)); it != _lookups->aliases->constEnd()) {
            auto name = _lookups->names.constFind(*it);
            if (name == _lookups->names.constEnd()) name = _lookups->names.insert(*it, host.sdb.singer_name(*it));
            return *name;
        }
    }
    // The prepared matcher fits one list of names only, so a call with a different list rebuilds
    // it.
    if (!_lookups->closest || _lookups->closest_of != tonight_names) {
        _lookups->closest.emplace(tonight_names);
        _lookups->closest_of = tonight_names;
    }
    return _lookups->closest->find(typed);
}

// Gives no answer when the text doesn't split into names, or when the names come down to fewer
// than two people; the callers then treat the request as an ordinary sign-up.
std::optional<DuetAnswer> RequestsDialog::duet_pick(const QString& typed) {
    const QStringList names = requests::duet_names(typed);
    if (names.isEmpty()) return std::nullopt;
    const QList<qint64> rotation = _rotation();
    const QStringList tonight = _tonight_names();

    QList<Person> people;
    QSet<QString> taken;
    for (const QString& n : names) {
        const QString resolved = signup_name(n, tonight);
        const QString folded = text::casefold(resolved);
        // Names are compared after resolving: if "Jerry" is an alias of "Jerry S", a sign-up
        // naming both counts as one person.
        if (taken.contains(folded)) continue;
        taken.insert(folded);
        // Someone with no saved singer keeps these values: outside the rotation, with no songs
        // waiting.
        Person p{resolved, false, 0};
        if (const std::optional<qint64> sid = _singer_id(resolved)) {
            p.waiting = songs_waiting(con, *sid);
            p.in_rotation = rotation.contains(*sid);
        }
        people << p;
    }
    if (people.size() < 2) return std::nullopt;

    QStringList in_rotation;
    // Points into people, which must not grow or be reordered from here on.
    const Person* first_out = nullptr;
    for (const Person& p : people) {
        if (p.in_rotation) {
            in_rotation << p.name;
        } else if (!first_out) {
            first_out = &p;
        }
    }
    DuetAnswer answer;
    // With Ann in the rotation and Bob not, the song goes on Bob's turn and the reason names Ann.
    // If all are in, the fewest waiting songs decide; if none are, the first name typed does.
    if (first_out && !in_rotation.isEmpty()) {
        answer.turn = first_out->name;
        answer.reason = in_rotation_reason(in_rotation);
    } else if (!first_out) {
        const Person* fewest = &people.front();
        // Strictly fewer, so a tie stays with the earlier name: counts of 2, 1 and 1 pick the
        // second person.
        for (const Person& p : people)
            if (p.waiting < fewest->waiting) fewest = &p;
        answer.turn = fewest->name;
        answer.reason = QString::fromLatin1(REASON_FEWEST);
    } else {
        answer.turn = people.front().name;
        answer.reason = QString::fromLatin1(REASON_FIRST);
    }
    for (const Person& p : people) {
        // The order matters: _duet_link picks a name by its position in this list.
        answer.everyone << p.name;
        if (p.name != answer.turn) answer.partners << p.name;
    }
    return answer;
}

}  // namespace velmora::ui::requests_inbox
