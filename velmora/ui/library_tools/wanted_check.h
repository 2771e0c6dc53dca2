#pragma once
// The Songs We Didn't Have window's library test, off the GUI thread: one "WantedCheck" thread
// with a connection of its own to the show database (its song table kept as a search copy)
// tells, row by row, whether the library has each listed song now. Answers carry the generation
// of the list they were asked for, so a list reloaded since can drop them.
//
// Made, fed and dropped on the GUI thread. Dropping the checker interrupts a search under way
// and waits for the thread to end (a moment), so the thread never outlives what it reads;
// answers still queued then go nowhere.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>
#include <utility>

namespace SQLite {
class Database;
}

namespace velmora::ui::library_tools {

// One listed song: its wanted row id and its search text.
using WantedLookup = std::pair<qint64, QString>;

// True when the library has the song: `text` finds at least one song without the forgiving
// passes. A search error counts as not found.
bool in_library(SQLite::Database& con, const QString& text);

class WantedCheck : public QObject {
    Q_OBJECT
public:
    // Checks against the show database file `db_file`.
    explicit WantedCheck(const QString& db_file, QObject* parent = nullptr);
    ~WantedCheck() override;
    WantedCheck(const WantedCheck&) = delete;
    WantedCheck& operator=(const WantedCheck&) = delete;

    // Replaces whatever waits or runs with this list.
    void post(int gen, const QList<WantedLookup>& rows);

Q_SIGNALS:
    // One answer, delivered on the GUI thread.
    void checked(int gen, qint64 id, bool found);

public:
    struct State;

private:
    std::shared_ptr<State> _state;
    std::thread _thread;
};

}  // namespace velmora::ui::library_tools
