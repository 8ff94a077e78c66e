#pragma once
// Runs a user action of the printing windows; a failure of the server call underneath (a lost
// connection) is shown instead of leaving the event loop.

#include "MsgBox.h"

#include <QString>

#include <exception>

namespace belq::printing {

template <class F>
void guarded(F&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
    }
}

}  // namespace belq::printing
