#pragma once
// How every window of the client looks and speaks, set once on the application object:
//  - Qt's own Chinese translations (the standard buttons of message boxes and dialogs read
//    确定/取消/是/否/重试), loaded from Qt's translations folder;
//  - password fields echo "*"; drop-down lists open under their boxes;
//  - the application's icon, which windows without an icon of their own (hosted windows included)
//    carry in their title bars;
//  - a text cut by its box: a line edit, a label or a drop-down box narrower than its text shows
//    the whole text as its tool tip (one without a tool tip of its own), so no name, number or
//    caption is ever seen only in part;
//  - a digit typed into a date or time box replaces the part the cursor stands in (then fills it).
// Window titles stay exactly as the windows set them: the application's title is kept apart
// (msgbox::SetApplicationTitle) instead of being appended to every caption.

#include <QIcon>
#include <QString>

class QApplication;
class QWidget;

namespace belq::look {

// Loads Qt's translations for `locale` ("zh_CN"); false when the catalogue is not installed.
bool InstallQtTranslations(const QString& locale = QStringLiteral("zh_CN"));

// The application's icon (drawn, several sizes).
QIcon ApplicationIcon();

// The whole text of a line edit, label or drop-down box whose box does not hold it; empty when it
// is shown whole (or the widget is of another kind, or wraps its text).
QString CutText(const QWidget* widget);

// Everything above, plus the "*" password echo. Call once after the application object exists.
void InstallClientLook(QApplication& app);

}  // namespace belq::look
