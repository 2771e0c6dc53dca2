#pragma once
// One-line texts that change while the program runs (a singer's name, the song playing): shown
// without ever widening the window. GUI thread only.

#include <QString>

class QLabel;

namespace velmora::ui {

// Shows `text` on `label` as plain text on one line: the label no longer asks for its text's
// width (its width policy becomes Ignored, so its layout gives it the room there is), the text is
// cut at the right end with an ellipsis when that room is too small, and while it is cut the
// whole text is the label's tooltip (unless the label has a tooltip of its own, which stays). The
// fit follows every resize and font change of the label; call again for a new text. A label
// that is not shown holds the whole text.
void set_elided_text(QLabel* label, const QString& text);

// The whole text last given to set_elided_text (the label's own text when it was never given one).
QString elided_full_text(const QLabel* label);

}  // namespace velmora::ui
