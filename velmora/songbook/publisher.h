#pragma once
// Keeps the online songbook in step with the library: a library change (re)starts a wait, and
// the songbook is published when it ends. Until publishing in the background is built, the
// publisher only keeps its timer; nothing is sent.
//
// Main (GUI) thread only.

#include <QObject>
#include <QString>
#include <QTimer>

namespace velmora::config {
class Settings;
}

namespace velmora::songbook {

class SongbookPublisher : public QObject {
    Q_OBJECT
public:
    // Nothing runs until startup or library_changed.
    SongbookPublisher(config::Settings& settings, QObject* parent = nullptr);

    // With the songbook on (setting "songbook_enabled"): the first publish 30 s from now.
    void startup();
    // With the songbook on: the publish waits 90 s from now (AUTO_DELAY_MS).
    void library_changed();

    // The single-shot publish timer.
    QTimer* timer() { return &_timer; }

Q_SIGNALS:
    // A line for the status bar after a publish.
    void status(const QString& text);

private:
    bool _enabled() const;
    void _publish();

    config::Settings& _settings;
    QTimer _timer;
};

}  // namespace velmora::songbook
