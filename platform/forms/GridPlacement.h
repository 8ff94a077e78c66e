#pragma once
// Captions and controls placed in the grid layouts of the windows.

class QGridLayout;
class QString;
class QWidget;

namespace belq {

// A caption and its control side by side in a grid: the caption at (row, col), the control after it.
void addLabelled(QGridLayout* grid, const QString& caption, QWidget* control, int row, int col);

}  // namespace belq
