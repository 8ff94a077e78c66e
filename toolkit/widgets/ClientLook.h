#pragma once
// How every window of the client looks and speaks, set once on the application object:
//  - Qt's own Chinese translations (the standard buttons of message boxes and dialogs read
//    确定/取消/是/否/重试), loaded from Qt's translations folder;
//  - password fields echo "*"; drop-down lists open under their boxes;
//  - the application's icon, which windows without an icon of their own (hosted windows included)
//    carry in their title bars.
// Window titles stay exactly as the windows set them: the application's title is kept apart
// (msgbox::SetApplicationTitle) instead of being appended to every caption.

#include <QIcon>
#include <QString>

class QApplication;

namespace belq::look {

// Loads Qt's translations for `locale` ("zh_CN"); false when the catalogue is not installed.
bool InstallQtTranslations(const QString& locale = QStringLiteral("zh_CN"));

// The application's icon (drawn, several sizes).
QIcon ApplicationIcon();

// Everything above, plus the "*" password echo. Call once after the application object exists.
void InstallClientLook(QApplication& app);

}  // namespace belq::look
