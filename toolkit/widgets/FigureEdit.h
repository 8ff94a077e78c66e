#pragma once
// An edit of one figure (a quantity, a price, an amount): what the user types replaces the figure
// whole. Its text is selected whenever the edit takes the focus, by the keys, by the program or by a
// click (after the click, unless the mouse selected part of the text itself), so that typing "1" into
// a field that shows 2 gives 1, not 21 or 12.

#include <QLineEdit>

namespace belq {

class FigureEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FigureEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool selectOnRelease_ = false;  // the focus came with a click that has not been released yet
};

}  // namespace belq
