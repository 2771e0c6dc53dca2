#pragma once
// The host window's song book export: the whole song library as one CSV file for printing or
// handing out (queueing.h: write_songbook), asked for through the save dialog, written on the
// "songbook-export" worker and swapped in for the chosen file only once complete.
//
// GUI thread; the file is written on the "songbook-export" worker, whose end comes back through
// a queued signal.

#include "velmora/ui/main_window/host_context.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace velmora::db { class ShowDB; }

namespace velmora::ui {

class SongbookExport : public HostObject {
    Q_OBJECT
public:
    // What the export uses of the host window; the objects named outlive it.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
    };

    explicit SongbookExport(Host host, QObject* parent = nullptr);

    void export_songbook();

Q_SIGNALS:
    // The worker's result, delivered queued on the GUI thread.
    void songbook_written(const QString& path, qint64 songs, const QString& error);

private:
    // ---- its own steps ----------------------------------------------------------------
    // The "songbook-export" worker's end: the status line, or the warning box with the error.
    void _on_songbook_written(const QString& path, qint64 songs, const QString& error);

    Host _host;
};

}  // namespace velmora::ui
