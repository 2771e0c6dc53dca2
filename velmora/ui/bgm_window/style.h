#pragma once
// The Background Music window's own style sheet, built from the window palette, and the small
// pieces it addresses: the arrow pictures of the number boxes (Qt stops drawing their arrows once
// the buttons are restyled), caption labels and panel frames. GUI thread only.

#include <QString>

#include <optional>
#include <utility>

class QFrame;
class QLabel;

namespace velmora::ui::bgm_window {

// The up and the down arrow picture of the number boxes.
using ArrowFiles = std::pair<QString, QString>;

// The style sheet for the current palette: a line break, then one rule per line. The image
// addresses of the number boxes' arrows hold the placeholders "__UP__" and "__DOWN__", once each.
QString qss();

// qss() ready to set on a window: the placeholders replaced by the arrow paths, or, without
// arrow pictures, the two image declarations left out (the arrows are then simply not drawn).
QString qss_with(const std::optional<ArrowFiles>& arrows);

// The SVG text of one arrow picture, a 10 by 10 triangle with the given points, filled with
// `fill`: one line, no XML declaration, no final line break.
QByteArray _arrow_svg(const char* points, const QString& fill);

// Writes "up.svg" and "down.svg" (filled with the palette's TEXT of this moment) into the folder
// "velmora_bgm_ui" of the temporary folder and gives their paths, up first, with "/" separators
// so that they can stand inside url() (Windows' "\" turned into "/"; a "\" in a Linux name is a
// character of the name and stays). A file already there is left as it is, whatever colour it holds. The folder is used
// only when it is this user's own (see platform::own_temp_folder); otherwise the pictures go into
// a private folder made for this run. Throws OSError when they cannot be written: the caller
// then styles without arrow pictures.
ArrowFiles _arrow_files();

// A panel frame (object name "panel"), without a parent.
QFrame* _panel();
// A caption label (object name "cap") showing `text` in upper case, without a parent. The text is
// plain, never rich text.
QLabel* _cap(const QString& text);

}  // namespace velmora::ui::bgm_window
