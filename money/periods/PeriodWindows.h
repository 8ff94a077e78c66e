#pragma once
// The period windows: opening the books ("开帐", with its taking back), month closing with taking
// back the last closing ("月结"), and the year-end closing ("年结"). Each is a hosted plain dialog; the
// server decides and keeps the periods, these windows only send the commands and show the outcome.

#include "FrmRoot.h"

class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QPushButton;

namespace belq {
class ClientDataSet;
}

namespace belq::money {

class TFRM_OPENACCOUNT : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_OPENACCOUNT(QWidget* parent = nullptr);
    ~TFRM_OPENACCOUNT() override;

    QDateTimeEdit* OpenDateTime = nullptr;
    QCheckBox* chkNegative = nullptr;  // "负库存"
    QCheckBox* chkFenCang = nullptr;   // "分仓核算"
    QPushButton* btnOpen = nullptr;    // 开账
    QPushButton* btnUnOpen = nullptr;  // 反开账
    QPushButton* btnExit = nullptr;
    std::unique_ptr<ClientDataSet> cdsAccount;

    void FormShow();
    void OpenClicked();
    void UnOpenClicked();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void followBooks();
    bool shown_ = false;
};

class TFRM_MONTHBANANCE : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_MONTHBANANCE(QWidget* parent = nullptr);

    QDateEdit* EndDateP = nullptr;
    QPushButton* btnMonth = nullptr;    // 月结
    QPushButton* btnUnMonth = nullptr;  // 反月结
    QPushButton* btnExit = nullptr;

    void MonthBalanceClicked();
    void UnMonthBalanceClicked();
};

class TFRM_YEARBALANCE : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_YEARBALANCE(QWidget* parent = nullptr);

    QPushButton* btnYear = nullptr;  // 年结
    QPushButton* btnExit = nullptr;

    void YearBalanceClicked();
};

IFormInformation* ShowOpenAccount();
IFormInformation* ShowMonthBalance();
IFormInformation* ShowYearBalance();

}  // namespace belq::money
