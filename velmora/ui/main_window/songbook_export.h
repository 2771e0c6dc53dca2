#pragma once
// The host window's song book export: the whole song library as one CSV file for printing or
// handing out (queueing.h: write_songbook), asked for through the save dialog, written on the
// "songbook-export" worker and swapped in for the chosen file only once complete.
//
// GUI thread; the file is written on the "songbook-export" worker, whose end comes back through
// a queued signal.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace velmora::db { class ShowDB; }

namespace velmora::ui {

class SongbookExport : public QObject {
    Q_OBJECT
public:
    // What the export uses of the host window; the objects named outlive it.
    struct Host {
        // The show database: its file is the worker's; one without a file is read here.
        db::ShowDB& sdb;
        // The window the save dialog and the warning open over.
        QWidget& window;
        // A line in the status bar.
        std::function<void(const QString&)> status;
    };

    explicit SongbookExport(Host host, QObject* parent = nullptr);

    void export_songbook();
    // The "songbook-export" worker's end: the status line, or the warning box with the error.
    void _on_songbook_written(const QString& path, qint64 songs, const QString& error);

Q_SIGNALS:
    // The worker's result, delivered queued on the GUI thread.
    void _songbook_written(const QString& path, qint64 songs, const QString& error);

private:
    Host _host;
};

}  // namespace velmora::ui
