#pragma once
// Hosting windows in the main window's work area.

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace belq {

// Puts a window into a work area. A window that set its own size keeps it inside the frame (the
// frame adds its borders and title bar), grown where its controls need more room; otherwise the
// frame takes the window's size hint.
QMdiSubWindow* HostInArea(QMdiArea& area, QWidget* window);

}  // namespace belq
