/*
 * Answers Access reads from memory. Opening a path records it, looks it up in the reader's files
 * and hands back a database with its own copy of the entry, so later edits to files don't reach a
 * database already open. UseFakeAccess installs the reader when built and passes null when
 * destroyed.
 */
#include "tests/support/access_fake.h"

namespace velmora::test {
namespace {

class FakeDatabase : public history_import::AccessDatabase {
public:
    explicit FakeDatabase(FakeAccessFile file) : _file(std::move(file)) {}
    QStringList table_names() override { return _file.tables.keys(); }
    history_import::AccessTable read_table(const QString& name) override {
        QString found;
        for (auto it = _file.tables.begin(); it != _file.tables.end(); ++it) {
            if (it.key() == name) found = it.key();
        }
        // Runs only when no exact match was found: with SONGS and Songs stored, Songs gets Songs,
        // while songs gets SONGS, the first in key order.
        for (auto it = _file.tables.begin(); found.isEmpty() && it != _file.tables.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) found = it.key();
        }
        // fail_tables is checked with the stored name, so its entries need the stored spelling,
        // not the caller's.
        if (found.isEmpty() || _file.fail_tables.contains(found))
            throw history_import::AccessError(QStringLiteral("no table %1").arg(name));
        return _file.tables.value(found);
    }

private:
    FakeAccessFile _file;
};

}  // namespace

std::unique_ptr<history_import::AccessDatabase> FakeAccessReader::open(const QString& path) {
    opened << path;
    auto it = files.constFind(path);
    if (it == files.constEnd() || it->fail_open)
        throw history_import::AccessError(QStringLiteral("%1 is damaged or is not an Access database.").arg(path));
    return std::make_unique<FakeDatabase>(*it);
}

UseFakeAccess::UseFakeAccess() : _reader(std::make_shared<FakeAccessReader>()) {
    history_import::set_access_reader(_reader);
}

UseFakeAccess::~UseFakeAccess() { history_import::set_access_reader(nullptr); }

}  // namespace velmora::test
