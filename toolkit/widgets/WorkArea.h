#pragma once
// Hosting windows in the main window's work area.

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace belq {

// Puts a window into a work area. A window that set its own size keeps it inside the frame (the
// frame adds its borders and title bar), grown where its controls need more room; otherwise the
// frame takes the window's size hint. While the area's active window is maximised, the area
// maximises a window that brings a focused control as soon as it is added: the window's own size is
// then the size it gets back when restored, and the frame stays maximised over the whole area.
QMdiSubWindow* HostInArea(QMdiArea& area, QWidget* window);

// Runs `change` (a move or a resize) on the frame's normal geometry: a maximised frame is restored
// for it and maximised again, so that it keeps covering the area and comes back where it was put.
void AsNormalFrame(QMdiSubWindow* frame, const std::function<void()>& change);

}  // namespace belq
