// Where the windowing system lets a window show a picture of its own before
// the toolkit paints it (X11), the player window's first frame is made that
// picture: the window never appears unpainted.  Elsewhere nothing happens.
#pragma once

class QWidget;

namespace converter {

// window: created (its native window made), not yet shown, its contents as
// they are to appear.
void PaintFirstFrame(QWidget& window);

}  // namespace converter
