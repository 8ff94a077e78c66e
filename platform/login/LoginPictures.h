#pragma once
// The pictures of the log-in windows (drawn for this client, compiled in as resources) and the
// picture button and picture label the windows are made of.

#include <QLabel>
#include <QPixmap>
#include <QString>

#include <functional>

namespace belq {

// A picture by its file name, e.g. "login_bg.png"; a null pixmap when there is none.
QPixmap LoginPicture(const QString& name);

// A label that shows a picture and reports clicks, mouse presses and hovering.
class TPictureLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPictureLabel(QWidget* parent = nullptr, const QString& picture = QString());
    void setPicture(const QString& name);
    const QString& picture() const { return picture_; }
    // A click of the picture, as a mouse click on it gives.
    void click() { emit clicked(); }

signals:
    void clicked();
    void pressed(QMouseEvent* e);
    void hovered();
    void left();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QString picture_;
};

}  // namespace belq
