#pragma once
// The pictures of the main window: the picture column and the large page buttons. They ship as JPEG
// files (resource prefix ":/pictures/main/"); the same drawing makes the files and stands in when
// a file is missing.

#include <QImage>
#include <QPixmap>
#include <QString>

namespace belq::mainwin {

inline constexpr int kColumnPictureWidth = 175;
inline constexpr int kColumnPictureHeight = 64;
inline constexpr int kButtonPictureWidth = 112;
inline constexpr int kButtonPictureHeight = 84;

// Picture k (1..7) of the picture column, normal or highlighted.
QImage DrawColumnPicture(int page, const QString& title, bool highlighted);
// A page button's picture; `seed` picks its colours.
QImage DrawButtonPicture(const QString& caption, int seed);
// The hot look of a picture (lighter, with a frame).
QPixmap HotLook(const QPixmap& normal);

// The shipped picture `name` (file name without extension), or `fallback` when it is missing.
QPixmap LoadPicture(const QString& name, const QImage& fallback);

}  // namespace belq::mainwin
