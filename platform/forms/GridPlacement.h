#pragma once
// Captions and controls placed in the grid layouts of the windows.

class QGridLayout;
class QString;
class QWidget;

namespace belq {

// A caption and its control side by side in a grid: the caption at (row, col), the control after it.
void addLabelled(QGridLayout* grid, const QString& caption, QWidget* control, int row, int col);

// Marks the caption left of `control` (or of the box holding it) as one whose value a save requires:
// its colour and the tip "必须填写". The one look of required fields in every window.
void markRequired(QGridLayout* grid, QWidget* control);

}  // namespace belq
