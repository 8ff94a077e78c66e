/*
 * Draws the main window's pictures with QPainter and loads the shipped ones. A column picture gets
 * its emblem colour from the page number and a button picture from its seed, both through the same
 * seven-colour table. HotLook lays a lighter wash and a frame over any picture, drawn or loaded.
 * LoadPicture falls back to a drawn image when the resource file is absent.
 */
#include "Pictures.h"

#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace belq::mainwin {

namespace {
// The seven page colours: a column picture uses entry page-1 and a button picture uses entry
// |seed| % 7.
const QColor kColumnColours[7] = {QColor(0x2d, 0x6c, 0xb5), QColor(0x2f, 0x8f, 0x5b), QColor(0xc0, 0x6a, 0x1e), QColor(0x7b, 0x4f, 0xa8),
                                  QColor(0x8a, 0x6d, 0x3b), QColor(0xb8, 0x3b, 0x3b), QColor(0x4a, 0x5a, 0x6a)};
// The size is set in pixels rather than points, so the text keeps its size inside the fixed-size
// pictures on any screen.
QFont cjkFont(int pixelSize, bool bold) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
}  // namespace

QImage DrawColumnPicture(int page, const QString& title, bool highlighted) {
    QImage img(kColumnPictureWidth, kColumnPictureHeight, QImage::Format_RGB32);
    // qBound keeps out-of-range pages inside the table: page 0 takes entry 0 and page 9 takes
    // entry 6.
    const QColor base = kColumnColours[(qBound(1, page, 7) - 1)];
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, highlighted ? QColor(0xff, 0xf1, 0xb8) : QColor(0xee, 0xf3, 0xfa));
    g.setColorAt(1, highlighted ? QColor(0xf5, 0xc8, 0x4c) : QColor(0xc9, 0xd6, 0xe8));
    p.fillRect(img.rect(), g);
    // the round emblem with the page's first character
    const QRectF emblem(12, 10, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawEllipse(emblem);
    p.setPen(Qt::white);
    p.setFont(cjkFont(24, true));
    // Only the title's first character goes into the 44-pixel emblem; an empty title leaves the
    // circle bare.
    p.drawText(emblem, Qt::AlignCenter, title.left(1));
    p.setPen(highlighted ? QColor(0x6a, 0x3d, 0x00) : QColor(0x1f, 0x2f, 0x45));
    p.setFont(cjkFont(20, true));
    // The title starts at x 66, just right of the emblem that ends at 56. At width 175 it gets 105
    // pixels.
    p.drawText(QRectF(66, 0, img.width() - 70, img.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setPen(QColor(0x8a, 0x9b, 0xb3));
    // A one-pixel line at the bottom edge separates pictures stacked in the column.
    p.drawLine(0, img.height() - 1, img.width(), img.height() - 1);
    return img;
}

QImage DrawButtonPicture(const QString& caption, int seed) {
    QImage img(kButtonPictureWidth, kButtonPictureHeight, QImage::Format_RGB32);
    img.fill(QColor(0xf4, 0xf7, 0xfb));
    // qAbs is applied before the modulo so a negative seed still indexes the table: seed -9 gives
    // 9 % 7 = 2.
    const QColor base = kColumnColours[qAbs(seed) % 7];
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset 14 pixels at each side and 6 at top and bottom, so it is 84×72 inside the
    // 112×84 picture.
    QRectF card(14, 6, kButtonPictureWidth - 28, kButtonPictureHeight - 12);
    QLinearGradient g(card.topLeft(), card.bottomLeft());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    p.fillPath(path, g);
    // a sheet of paper with lines: every button opens a bill or a list
    QRectF sheet(card.left() + 16, card.top() + 10, 30, 40);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    // Four ruled lines run 8 pixels apart from 9 pixels below the sheet's top, with a 5-pixel
    // margin at each side.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(sheet.left() + 5, sheet.top() + 9 + i * 8), QPointF(sheet.right() - 5, sheet.top() + 9 + i * 8));
    p.setPen(Qt::white);
    p.setFont(cjkFont(26, true));
    p.drawText(QRectF(sheet.right() + 2, card.top(), card.right() - sheet.right() - 4, card.height()), Qt::AlignCenter, caption.left(1));
    return img;
}

QPixmap HotLook(const QPixmap& normal) {
    // The conversion gives a known opaque format to paint on, whatever format the pixmap held.
    QImage img = normal.toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(255, 255, 255, 60));
    p.setPen(QPen(QColor(0xf5, 0xa6, 0x23), 3));
    // The 3-pixel pen is drawn inset so the whole frame stays inside the image.
    p.drawRect(img.rect().adjusted(1, 1, -2, -2));
    // Painting is ended before the image is turned into a pixmap, so the pixmap gets the finished
    // drawing.
    p.end();
    return QPixmap::fromImage(img);
}

QPixmap LoadPicture(const QString& name, const QImage& fallback) {
    QPixmap pix(QStringLiteral(":/pictures/main/") + name + QStringLiteral(".jpg"));
    // A pixmap built from a missing resource file is null, which selects the drawn fallback.
    if (pix.isNull()) pix = QPixmap::fromImage(fallback);
    return pix;
}

}  // namespace belq::mainwin
