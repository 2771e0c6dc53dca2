#pragma once
// The Library Health Check itself: reads the library's song rows and set-aside files from the
// show database, tests each file on disk and walks the library folders for lone CD+G files.
// It only reads; it changes nothing on disk or in the database.
//
// Made on the GUI thread; run() executes on the "health-check" thread with a connection of its
// own, and its signals reach the GUI thread queued. stop() may be called from any thread.

#include "velmora/ui/library_tools/health_groups.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

namespace velmora::ui::library_tools {

// A library folder as the inside-a-folder test compares it: absolute and cleaned, with one
// separator at the end so that "/k" never takes in "/k2". Windows folds letter case and reads
// "/" as "\"; elsewhere the path is compared as it is.
QString root_key(const QString& folder);
// A file path in the same form, without the added separator.
QString path_key(const QString& path);

namespace detail {

class HealthWorker : public QObject {
    Q_OBJECT
public:
    // `db_path`: the show database file; `roots`: the library folders, as configured.
    HealthWorker(const QString& db_path, const QStringList& roots);

    // The whole check on the calling thread: `progress` along the way, then `done` exactly
    // once with what was found (with "_error" after a failure). After stop() it returns early
    // and emits nothing more.
    void run();
    // Asks a running check to end at its next row or folder entry.
    void stop() { _stop.store(true); }

    const QString db_path;
    const QStringList roots;

Q_SIGNALS:
    void progress(const QString& text);
    void done(const velmora::ui::library_tools::HealthResult& res);

private:
    bool stopped() const { return _stop.load(std::memory_order_relaxed); }
    // Returns false when stopped.
    bool _check_songs(HealthResult& res);
    bool _lone_cdgs(HealthResult& res, const QString& root);

    std::atomic<bool> _stop{false};
};

}  // namespace detail
}  // namespace velmora::ui::library_tools
