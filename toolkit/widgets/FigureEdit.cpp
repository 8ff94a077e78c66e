#include "FigureEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace belq {

FigureEdit::FigureEdit(QWidget* parent) : QLineEdit(parent) {}

void FigureEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // The press of the click that brings the focus places the cursor after this; the release selects.
    if (e->reason() == Qt::MouseFocusReason)
        selectOnRelease_ = true;
    else if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        selectAll();
}

void FigureEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (selectOnRelease_ && e->button() == Qt::LeftButton && !hasSelectedText()) selectAll();
    selectOnRelease_ = false;
}

}  // namespace belq
