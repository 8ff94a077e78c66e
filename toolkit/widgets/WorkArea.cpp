#include "WorkArea.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace belq {

void AsNormalFrame(QMdiSubWindow* frame, const std::function<void()>& change) {
    if (!frame || !frame->isMaximized()) return change();
    frame->showNormal();
    change();
    frame->showMaximized();
}

QMdiSubWindow* HostInArea(QMdiArea& area, QWidget* window) {
    const bool sized = window->testAttribute(Qt::WA_Resized);
    const QSize own = window->size();
    QMdiSubWindow* sub = area.addSubWindow(window);
    if (sized) {
        // Never smaller than what its controls need, so that no text or box of it is cut.
        AsNormalFrame(sub, [&] {
            const QMargins frame = sub->contentsMargins();  // borders and title bar
            sub->resize(own.expandedTo(window->minimumSizeHint()).grownBy(frame));
        });
    }
    return sub;
}

}  // namespace belq
