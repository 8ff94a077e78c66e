#pragma once
// The two notices the main window shows when it comes up: the system-date reminder and the
// first-steps tip (which can be switched off for later starts).

#include "FrmRoot.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace belq {

class TPictureLabel;

class TFRM_TimeTishi : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_TimeTishi(QWidget* parent = nullptr);
    QLabel* lblHint = nullptr;  // "注意！请核对正确的系统时间："
    QLabel* lblDate = nullptr;  // the text handed over: red, bold, centred, 32 pixels
    TPictureLabel* btnClose = nullptr;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
};

class TFRM_JIBEN1 : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_JIBEN1(QWidget* parent = nullptr);
    QCheckBox* Ysbts = nullptr;       // "以后不提示"
    QPushButton* btnClose = nullptr;  // "关闭"
    // The tip's text, line by line.
    static QStringList Lines();
};

// Shows the text (the main window passes today's date) in the reminder; answers false.
bool ShowDateReminder(QWidget* parent, const QString& text);
// Shows the tip; answers true.
bool ShowFirstStepsTip();

}  // namespace belq
