#pragma once
// A box of the message layer whose buttons carry the caller's own captions (a question whose
// answers are not Yes/No/Cancel). The codes stay those of the button set.

#include "MsgBox.h"

#include <QStringList>

namespace belq::msgbox {

// showBox with `buttonTexts` captioning the set's buttons in the set's order (Yes, No, Cancel for
// YesNoCancel).
int showBoxWithTexts(const QString& text, const QString& caption, Icon icon, Buttons buttons, int kind, const char* routine, const QStringList& buttonTexts);

namespace script {
QStringList lastButtonTexts();  // the own captions of the last scripted box (empty: the standard ones)
}

}  // namespace belq::msgbox
