#pragma once
// The Requests Inbox: the waiting sign-up and phone requests, shown beside the host window.
// Not built yet: an empty window whose refresh only counts.

#include <QDialog>

namespace velmora::ui {

class MainWindow;

class RequestsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RequestsDialog(MainWindow* host);
    // Re-reads the waiting requests and the host window's request state.
    void refresh();
    int refreshes() const { return _refreshes; }

private:
    int _refreshes = 0;
};

}  // namespace velmora::ui
