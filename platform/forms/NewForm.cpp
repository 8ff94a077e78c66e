/*
 * Sets the query window's title, size and broken-help text. Show clears only the minimised bit
 * before the hosted show, so a maximised window stays maximised, and failures go through
 * guardedCall.
 */
#include "NewForm.h"

#include <QMdiSubWindow>

namespace belq {

TNewForm::TNewForm(QWidget* parent) : THostedForm(parent) {
    setWindowTitle(QStringLiteral("NewForm"));
    resize(538, 323);
    helpBrokenText_ = QStringLiteral(" Help.chm 帮助文件损坏！");
}

HResult TNewForm::Show() {
    return guardedCall([&] {
        QWidget* f = frame();
        if (f->isMinimized()) f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
        OleCheck(THostedForm::Show());
    });
}

void TNewForm::FormClose(CloseAction& action) { FreeAndUnregister(this, action); }

}  // namespace belq
