#pragma once
// Access databases read in this process through libmdb, and the "--read-access" role that
// serves ProcessAccessReader from a child process.
//
// libmdb trusts the file's page pointers and map sizes: a damaged file can crash it. The
// program therefore reads through the role only; MdbReader in the program's own process is
// for that role and for tests on sound files. The role sets the C numeric locale, in which
// libmdb writes numbers. Not thread-safe across one database; separate
// databases may be read on separate threads.

#include "velmora/history_import/access.h"

#include <QByteArray>
#include <QStringList>

namespace velmora::history_import {

class MdbReader : public AccessReader {
public:
    // Opens read-only; throws AccessError when the file is missing, unreadable or not an
    // Access database.
    std::unique_ptr<AccessDatabase> open(const QString& path) override;
};

// The role's answers, one JSON object each:
//   {"tables": ["Singers", ...]}
//   {"columns": {"Name": ["Ann", null, ...], "Id": [1, 2, ...], "When": [{"date": "2024-01-31T20:15:00"}]}}
//   {"error": "a finished sentence"}
// Texts are strings, whole numbers integers, other numbers reals, dates {"date": ISO text},
// empty cells null.
QByteArray encode_tables(const QStringList& names);
QByteArray encode_table(const AccessTable& table);
QByteArray encode_error(const QString& message);

// The role itself: `args` is the whole command line; reads "--read-access <file>" and an
// optional "--table <name>", writes one answer to standard output and returns the exit code
// (0 for an answer, 1 for an error answer, 2 for a bad command line).
int run_read_access(const QStringList& args);

// True when the command line asks for the role.
bool is_read_access(const QStringList& args);

}  // namespace velmora::history_import
