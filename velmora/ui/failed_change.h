#pragma once
// The status-line text of a window whose change to the show database failed: one sentence of
// its own when another part of the program held the database past the wait, else the error's
// message. Plain text: the caller escapes it where the line is rich text.

#include "velmora/base/errors.h"
#include "velmora/base/log.h"

#include <QLabel>
#include <QString>

#include <exception>
#include <functional>

#include <sqlite3.h>

namespace velmora::ui {

// True when `e` is the show database staying locked by another writer past the busy wait.
inline bool database_stayed_busy(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const DatabaseError& d) {
        return d.code() == SQLITE_BUSY || d.code() == SQLITE_LOCKED;
    } catch (...) {
        return false;
    }
}

// "Couldn't finish: the show database stayed busy. Try again in a moment." for a busy database,
// else "Couldn't finish: " and the error's message.
inline QString failed_change_text(const std::exception_ptr& e) {
    if (database_stayed_busy(e))
        return QStringLiteral("Couldn't finish: the show database stayed busy. Try again in a moment.");
    return QStringLiteral("Couldn't finish: ") + error_message(e);
}

// Runs one change the host asked for in a window whose status line is the plain-text `line`:
// the line is cleared first; when the change throws, the error is logged under `cat` and the
// line says why. Returns whether the change went through.
inline bool run_change(QLabel* line, const QLoggingCategory& cat, const std::function<void()>& fn) {
    line->clear();
    try {
        fn();
        return true;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        log::exception(cat, QStringLiteral("change failed"), e);
        line->setText(failed_change_text(e));
        return false;
    }
}

}  // namespace velmora::ui
