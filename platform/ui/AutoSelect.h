#pragma once

class QWidget;

namespace ui {

// The class library's AutoSelect for the line edits under a window, as they are when it is
// called: an edit that takes the focus selects its whole text, so that what is typed next
// replaces it. Qt selects only when the focus comes by Tab or a shortcut; here every reason
// counts (a field the screen moves to, a click, the window activated again) except the return
// from a pop-up such as the edit's own menu, which never took the focus away. A click selects
// once it is released, unless it dragged a selection of its own. Date pickers are left alone.
void autoSelectEdits(QWidget* root);

}  // namespace ui
