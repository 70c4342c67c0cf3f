/*
 * Does nothing to the window, which appears as the toolkit paints it.
 */
#include "converter/qt/first_frame.h"

namespace converter {

void PaintFirstFrame(QWidget&) {}

}  // namespace converter
