#pragma once
// Where a window of its own opens: centred on the window it was opened from.

class QApplication;
class QWidget;

namespace belq {

// Centres a window of its own on the window it was opened from: the hosted window the user works in
// (its work-area frame), else the top-level window of its parent or of the active window; the
// screen when there is none. It stays whole on the screen.
void PlaceOnOwner(QWidget* window);

// Every other dialog of the application (message boxes, condition dialogs, file dialogs) is placed
// the same way on its first show, unless its own code has moved it. Once per application.
void InstallDialogPlacement(QApplication& app);

}  // namespace belq
