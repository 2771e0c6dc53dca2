#pragma once
// The keys of the host window's search box, library table and both lists: Down from the search
// box into the table, Enter on the table to queue the selected songs, Escape to stop the
// effects or go back to the search, Delete on the rotation or the queue to remove the row. It
// watches the four widgets as their event filter; the window makes it once its widgets and the
// classes the keys reach are made, and hands it only what it uses (HostKeys::Host). The window's
// shortcuts are the menus' (menus.h).
//
// GUI thread only.

#include "velmora/ui/main_window/host_context.h"

#include <QObject>
#include <QString>

#include <functional>

class QEvent;
class QLineEdit;

namespace velmora::show { class ShowManager; }

namespace velmora::ui {

class LibraryModel;
class LibraryPanel;
class LibraryView;
class QueueControl;
class QueueList;
class RotationControl;
class RotationList;
class Soundboard;

class HostKeys : public HostObject {
    Q_OBJECT
public:
    // What the keys use of the host window: its own objects and members, which outlive the keys.
    struct Host {
        // The show's objects, the window, the status line, the guard and the notices.
        HostContext& ctx;
        // Escape stops the effects that run.
        Soundboard& soundboard;
        // The songs selected in the table, removing a singer, the queue's current row and
        // queueing for the selected singer (Enter on the table).
        LibraryPanel& library_panel;
        RotationControl& rotation;
        QueueControl& queue;
        // The widgets it watches, their owners' to write: the library panel's search box and
        // table, the rotation's list and the queue's.
        QObject* search;
        QObject* lib_view;
        QObject* rotation_list;
        QObject* queue_list;
    };

    explicit HostKeys(Host host, QObject* parent = nullptr);

    // Watches the search box, the library table and both lists (those that are made).
    void install_key_handlers();
    // A key press on a watched widget goes to _list_key; a failing key handler is logged and
    // the key goes on to the widget.
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    // ---- its own steps ----------------------------------------------------------------
    // The list keys of the four watched widgets; true when the key was used up.
    bool _list_key(QObject* obj, int key);

    Host _host;
};

}  // namespace velmora::ui
