/*
 * Two modal notices built on TFRM_JIBEN. One shows a given text large and red, with a picture
 * button to close it. The other shows fixed usage steps and a check box whose clicks write the
 * do-not-show choice into the settings. ShowDateReminder and ShowFirstStepsTip build each one on
 * the stack and run it with exec; their return values are fixed and say nothing about how the
 * window was closed.
 */
#include "StartupNotices.h"

#include "FormParts.h"
#include "LoginPictures.h"
#include "Settings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq {

TFRM_TimeTishi::TFRM_TimeTishi(QWidget* parent) : TFRM_JIBEN(parent) {
    setObjectName(QStringLiteral("FRM_TimeTishi"));
    setWindowTitle(QStringLiteral("提示"));
    setFixedSize(380, 200);
    lblHint = new QLabel(QStringLiteral("注意！请核对正确的系统时间："), this);
    lblHint->setStyleSheet(QStringLiteral("color: #6b6b6b; font-size: 14px;"));
    lblDate = new QLabel(this);
    lblDate->setAlignment(Qt::AlignCenter);
    QFont f = lblDate->font();
    f.setPixelSize(32);
    f.setBold(true);
    lblDate->setFont(f);
    lblDate->setStyleSheet(QStringLiteral("color: #d01c1c;"));
    btnClose = new TPictureLabel(this, QStringLiteral("btn_known.png"));
    btnClose->setCursor(Qt::PointingHandCursor);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(22, 18, 22, 16);
    v->addWidget(lblHint);
    v->addWidget(lblDate, 1);
    v->addWidget(btnClose, 0, Qt::AlignHCenter);
    // The picture label's clicked signal, not a push button, accepts the window; TPictureLabel
    // emits it on a left-button release inside the picture.
    connect(btnClose, &TPictureLabel::clicked, this, &QDialog::accept);
}

void TFRM_TimeTishi::FormKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // The base handling runs first; for Enter or the keypad Enter the key is then set to 0, so the
    // caller gets no key back, and the window accepts.
    TFRM_JIBEN::FormKeyDown(key, shift);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        accept();
    }
}

QStringList TFRM_JIBEN1::Lines() {
    return {QStringLiteral("软件使用三步曲："),
            QString(),
            QStringLiteral("第一步  基础数据录入："),
            QStringLiteral("      在最上面一排菜单选择--基础数据录入，先创建一个仓库，再输"),
            QStringLiteral("      商品基础数据一定要规范，先输类别（左边），再输子类（右边），"),
            QStringLiteral("      往来单位与货品录入方法相同，然后输入部门，员工。"),
            QString(),
            QStringLiteral("第二步 数据初始化："),
            QStringLiteral("      就是把手工的结存账转移到软件中，在最上面 菜单中选择--账"),
            QStringLiteral("      套管理，把相关的应收应付，库存数量，单价，在账套管理\\系统初"),
            QStringLiteral("      始化中输入数据，然后保存审核，如果没有手工账输入可以直接点"),
            QStringLiteral("      击：开账！"),
            QString(),
            QStringLiteral("第三步："),
            QStringLiteral("      开账OK后重新登陆，企业信息化基础工作从此开始，你可以做"),
            QStringLiteral("      你的相关业务单据了，在同行中您已经领先一步！"),
            QString(),
            QStringLiteral("感谢您选择我们的产品，等待您的宝贵建议"),
            QString(),
            QString(),
            QString(),
            QStringLiteral("相关帮助请光临：http://www.quorvel.example")};
}

TFRM_JIBEN1::TFRM_JIBEN1(QWidget* parent) : TFRM_JIBEN(parent) {
    setUpFixedDialog(this, "FRM_JIBEN1", QStringLiteral("软件使用三步曲"), 520, 470);
    auto* text = new QLabel(Lines().join(QLatin1Char('\n')), this);
    // Plain text keeps the tip's lines from being read as rich text; the line breaks come only
    // from the join with "\n".
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setStyleSheet(QStringLiteral("QLabel { background: #fbfcfe; border: 1px solid #d5dde8; padding: 12px; }"));
    // The box starts unchecked on every show, because the current setting is not read back here;
    // only a click changes what is stored.
    Ysbts = new QCheckBox(QStringLiteral("以后不提示"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Ysbts);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* v = new QVBoxLayout(this);
    v->addWidget(text, 1);
    v->addLayout(bottom);
    // Every click writes the choice at once.
    connect(Ysbts, &QCheckBox::clicked, this, [this] { settings::SetSytsText(Ysbts->isChecked() ? QStringLiteral("NotTiShi") : QStringLiteral("TiShi")); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

bool ShowDateReminder(QWidget* parent, const QString& text) {
    TFRM_TimeTishi w(parent);
    w.lblDate->setText(text);
    w.exec();
    return false;
}

bool ShowFirstStepsTip() {
    TFRM_JIBEN1 w;
    w.exec();
    return true;
}

}  // namespace belq
