/*
 * Loads log-in pictures from the compiled-in resources and provides a QLabel that shows one and
 * turns mouse events into signals. LoginPicture registers the resources on its first call and
 * builds each pixmap under the ":/login/" prefix. TPictureLabel uses it in setPicture and takes
 * the picture's size.
 */
#include "LoginPictures.h"

#include <QMouseEvent>

static void initLoginPictures() { Q_INIT_RESOURCE(LoginPictures); }

namespace belq {

QPixmap LoginPicture(const QString& name) {
    // The static's initialiser runs once, on the first call, so the resources are registered
    // before any pixmap is built.
    static const bool once = (initLoginPictures(), true);
    (void)once;
    return QPixmap(QStringLiteral(":/login/") + name);
}

TPictureLabel::TPictureLabel(QWidget* parent, const QString& picture) : QLabel(parent) {
    setMouseTracking(true);
    if (!picture.isEmpty()) setPicture(picture);
}

void TPictureLabel::setPicture(const QString& name) {
    picture_ = name;
    const QPixmap pm = LoginPicture(name);
    setPixmap(pm);
    if (!pm.isNull()) resize(pm.size());
}

void TPictureLabel::mousePressEvent(QMouseEvent* e) {
    emit pressed(e);
    QLabel::mousePressEvent(e);
}

void TPictureLabel::mouseReleaseEvent(QMouseEvent* e) {
    // clicked fires only for a left-button release inside the label, so pressing and then dragging
    // off cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void TPictureLabel::enterEvent(QEnterEvent* e) {
    emit hovered();
    QLabel::enterEvent(e);
}

void TPictureLabel::leaveEvent(QEvent* e) {
    emit left();
    QLabel::leaveEvent(e);
}

}  // namespace belq
