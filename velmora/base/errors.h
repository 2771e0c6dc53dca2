#pragma once
// The program's small error hierarchy. Every error carries a message for the log
// and, where it is meant for the host, a finished sentence to show as it is.

#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// Base of every error the program raises on purpose.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    explicit Error(const std::string& message);
    QString message() const { return QString::fromStdString(what()); }
    // Name of the kind of error, as the log and the status line show it.
    virtual const char* type_name() const { return "Error"; }
    // The call stack where the error was made, as text (may be empty). Only the return
    // addresses are taken when the error is made; naming them waits until a report needs it.
    std::string stack() const;

private:
    std::vector<void*> _frames;
};

// A value that is not acceptable (bad argument, damaged input).
class ValueError : public Error {
public:
    using Error::Error;
    const char* type_name() const override { return "ValueError"; }
};

// A file or folder could not be read or written.
class OSError : public Error {
public:
    using Error::Error;
    const char* type_name() const override { return "OSError"; }
};

// A refusal meant for the host: the message is a finished sentence shown as it is.
class UserError : public Error {
public:
    using Error::Error;
    const char* type_name() const override { return "UserError"; }
};

// A database error with SQLite's primary and extended result codes.
class DatabaseError : public Error {
public:
    DatabaseError(const QString& message, int code = 0, int extended_code = 0);
    const char* type_name() const override { return "DatabaseError"; }
    int code() const { return _code; }
    int extended_code() const { return _extended; }

private:
    int _code;
    int _extended;
};

// The database could not do what was asked (locked, unreadable, missing table...).
class OperationalError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
    const char* type_name() const override { return "OperationalError"; }
};

// A change the host made that the database could not write (a full disk, an I/O error, a lock
// kept): its message is the host's sentence naming what was not kept and why, and its codes are
// SQLite's, so that a handler of the database's errors still tells a full disk by its code.
class NotKeptError : public OperationalError {
public:
    using OperationalError::OperationalError;
    const char* type_name() const override { return "NotKeptError"; }
};

// A constraint was violated (duplicate name, foreign key...).
class IntegrityError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
    const char* type_name() const override { return "IntegrityError"; }
};

// The type name and message of any exception, and the full report the log shows.
QString error_type_name(const std::exception& e);
QString error_type_name(std::exception_ptr e);
QString error_message(std::exception_ptr e);
// The full report: the stack (when one was captured), then "Type: message\n".
QString error_report(std::exception_ptr e);

}  // namespace velmora
