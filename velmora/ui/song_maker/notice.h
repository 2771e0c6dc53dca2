#pragma once
// The "Song ready" notice: a non-modal box over the host window that says a made song is ready,
// with a second line, and optionally offers to add the song to a singer's queue.

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace velmora::ui::song_maker {

// The notice's rich text: the label in bold, then `extra` on its own line; both escaped.
QString ready_notice_text(const QString& label, const QString& extra);

// Shows the notice without waiting and returns it; it deletes itself when closed. With an
// `offer` it has the buttons "Add to <offer>'s queue" (which calls `take_offer`) and "Not now",
// else only OK.
QMessageBox* show_ready_notice(QWidget* parent, const QString& label, const QString& extra, const QString& offer,
                               std::function<void()> take_offer);

}  // namespace velmora::ui::song_maker
