#pragma once
// An Access reader held in memory, for the history readers' logic: databases by path, each a
// set of named tables; a path can be made to fail on opening or on reading one table.

#include "velmora/history_import/access.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace velmora::test {

struct FakeAccessFile {
    QMap<QString, history_import::AccessTable> tables;  // by stored name
    bool fail_open = false;
    QSet<QString> fail_tables;  // reading these fails
};

class FakeAccessReader : public history_import::AccessReader {
public:
    QHash<QString, FakeAccessFile> files;  // by path as given
    QStringList opened;                    // every path opened, in order

    std::unique_ptr<history_import::AccessDatabase> open(const QString& path) override;
};

// Puts a fake reader in place of the module's reader for the life of this object.
class UseFakeAccess {
public:
    UseFakeAccess();
    ~UseFakeAccess();
    FakeAccessReader& reader() { return *_reader; }

private:
    std::shared_ptr<FakeAccessReader> _reader;
};

}  // namespace velmora::test
