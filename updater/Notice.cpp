/*
 * Shows a one-button notice. The box is owned by the window of `owner`, or is handed to the
 * message layer when there is no owner or tests script the boxes.
 */
#include "Notice.h"

#include <QMessageBox>
#include <QWidget>

namespace belq::updater {

void ShowNotice(QWidget* owner, const QString& text, const QString& caption, msgbox::Icon icon, const char* routine) {
    if (!owner || msgbox::script::active()) {
        msgbox::showBox(text, caption, icon, msgbox::Buttons::Ok, -1, routine);
        return;
    }
    QWidget* window = owner->window();
    QMessageBox box(window);
    // A caption with the close box only; on top like the window it belongs to.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Copying the window's stay-on-top flag keeps the box above a window that itself stays on top.
    if (window->windowFlags() & Qt::WindowStaysOnTopHint) flags |= Qt::WindowStaysOnTopHint;
    box.setWindowFlags(flags);
    box.setWindowTitle(caption);
    box.setText(text);
    // Error maps to Qt's Critical icon; the other kinds keep their names.
    switch (icon) {
        case msgbox::Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case msgbox::Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case msgbox::Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case msgbox::Icon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case msgbox::Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // The box is widened to fit its caption before exec() runs it modally.
    msgbox::KeepCaptionWhole(box);
    box.exec();
}

}  // namespace belq::updater
