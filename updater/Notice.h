#pragma once
// The updater's message boxes. A box is owned by the updater's window and kept on top with it, so that
// it shows above that window (which stays on top of the others) whichever window happens to be active
// when it opens. It is as wide as its caption needs, as the client's boxes are (msgbox::KeepCaptionWhole).
// While tests script the message boxes it is recorded there like any other box.

#include "MsgBox.h"

#include <QString>

class QWidget;

namespace belq::updater {

// A box with one OK button. `owner` null (no window yet): the message layer's own choice of owner.
void ShowNotice(QWidget* owner, const QString& text, const QString& caption, msgbox::Icon icon, const char* routine);

}  // namespace belq::updater
