/*
 * Builds three period windows that each send one server command per button and report the answer
 * in a message box. openChecked creates each window, checks the view right and runs an optional
 * preparation. addFoot builds each foot, routes every button through runGuarded and adds 退出 last.
 * The opening window reads the account record on its first show to set its flags and date. It also
 * keeps AppClient's BooksOpened flag and open date in step with each answer, and followBooks then
 * enables only the button that fits that state. The month and year windows keep no state of their
 * own.
 */
#include "PeriodWindows.h"

#include "AppClient.h"
#include "ClientDataSet.h"
#include "FormParts.h"
#include "HResult.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <functional>

namespace belq::money {

namespace {

// Creates a button owned by owner and appends it to row; the caption and object name are its only
// setup.
QPushButton* addButton(QWidget* owner, QBoxLayout* row, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, owner);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

// A button at the foot of a period window and what it runs.
struct FootButton {
    // Where addFoot stores the button it creates, so the window's member points at it.
    QPushButton** button;
    QString caption;
    const char* name;
    // Run through runGuarded each time the button is clicked.
    std::function<void()> action;
};

// The foot of a period window: its note, then its buttons right-aligned, each running its action guarded,
// and last "退出", which closes the window; answers that one.
QPushButton* addFoot(TFRM_JIBEN* owner, QVBoxLayout* top, const QString& note, std::initializer_list<FootButton> buttons) {
    top->addWidget(new QLabel(note, owner));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const FootButton& b : buttons) {
        *b.button = addButton(owner, row, b.caption, b.name);
        // The action is captured by value, so it outlives the initializer list it came from for as
        // long as the connection lasts.
        QObject::connect(*b.button, &QPushButton::clicked, owner, [action = b.action] { runGuarded(action); });
    }
    QPushButton* exit = addButton(owner, row, QStringLiteral("退出"), "btnExit");
    QObject::connect(exit, &QPushButton::clicked, owner, [owner] { owner->CloseWindow(); });
    top->addLayout(row);
    return exit;
}

// UDeltaData of a period command with an optional value; the success flag.
bool sendPeriodCommand(const char* command, const Variant& value) {
    Variant v = value, param;
    bool ok = false;
    OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, v, ok, param, QString::fromLatin1(command)));
    return ok;
}

// The answer of a period command in its box: the success text (kind 0) or the failure text (kind 1).
void sayOutcome(bool ok, const QString& doneText, const QString& failedText, const QString& caption) {
    TAppClient::ShowMsgBox(ok ? doneText : failedText, caption, ok ? 0 : 1);
}

bool asks(int rightsObject, const QString& caption) {
    if (AppClient->HasRight(AppClient->UserIdx, rightsObject, 1)) return true;
    TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), caption, 1);
    return false;
}

// The window W once the view right of `rightsObject` is granted, filled by `prepare`; nullptr after a
// refusal or a failure (the window freed).
template <class W>
IFormInformation* openChecked(int rightsObject, const QString& caption, const std::function<void(W&)>& prepare = {}) {
    // Without a client no window is made at all.
    if (!AppClient) return nullptr;
    // The window is made before the right check, so a refusal, or an exception thrown by prepare,
    // deletes it again.
    auto* w = new W;
    try {
        if (!asks(rightsObject, caption)) {
            delete w;
            return nullptr;
        }
        if (prepare) prepare(*w);
        return w;
    } catch (...) {
        delete w;
        return nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------- 开帐

TFRM_OPENACCOUNT::TFRM_OPENACCOUNT(QWidget* parent) : TFRM_JIBEN(parent), cdsAccount(std::make_unique<ClientDataSet>()) {
    setObjectName(QStringLiteral("FRM_OPENACCOUNT"));
    setWindowTitle(QStringLiteral("开帐"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("开帐日期"), this), 0, 0);
    OpenDateTime = new QDateTimeEdit(this);
    OpenDateTime->setObjectName(QStringLiteral("OpenDateTime"));
    OpenDateTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    OpenDateTime->setCalendarPopup(true);
    grid->addWidget(OpenDateTime, 0, 1);
    chkNegative = new QCheckBox(QStringLiteral("负库存"), this);
    chkNegative->setEnabled(false);
    grid->addWidget(chkNegative, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("打钩表示本帐套支持负库存"), this), 1, 1);
    chkFenCang = new QCheckBox(QStringLiteral("分仓核算"), this);
    chkFenCang->setEnabled(false);
    grid->addWidget(chkFenCang, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("打钩表示本帐套为分仓核算"), this), 2, 1);
    top->addLayout(grid);
    btnExit = addFoot(this, top, QStringLiteral("注： 开帐就是确认你以前的结存帐目\n已转移到当前软件中。"),
                      {{&btnOpen, QStringLiteral("开账"), "btnOpen", [this] { OpenClicked(); }},
                       {&btnUnOpen, QStringLiteral("反开账"), "btnUnOpen", [this] { UnOpenClicked(); }}});
    resize(380, 220);
}

TFRM_OPENACCOUNT::~TFRM_OPENACCOUNT() = default;

void TFRM_OPENACCOUNT::showEvent(QShowEvent* e) {
    TFRM_JIBEN::showEvent(e);
    // shown_ makes FormShow run on the first show only, so showing the window again does not reset
    // a date the user picked.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFRM_OPENACCOUNT::FormShow() {
    btnOpen->setEnabled(false);
    btnUnOpen->setEnabled(false);
    OpenDateTime->setDateTime(QDateTime::currentDateTime());
    // With no account data, or no row for the current account, both buttons stay disabled and the
    // window can only be closed.
    if (!cdsAccount->active() || !cdsAccount->locate(QStringLiteral("IDX"), Variant(int64_t(AppClient->AccountIdx)))) return;
    auto flag = [this](const char* name) {
        const Field f = cdsAccount->findField(QString::fromLatin1(name));
        // A missing field reads as unchecked.
        return f.isValid() && f.asBoolean();
    };
    chkNegative->setChecked(flag("ISDOWNZROE"));
    chkFenCang->setChecked(flag("isFenCang"));
    if (AppClient->BooksOpened) {
        const Field f = cdsAccount->findField(QStringLiteral("OPENTIME"));
        if (f.isValid() && !f.isNull()) OpenDateTime->setDateTime(f.asDateTime());
    }
    followBooks();
}

// Exactly one of the two buttons is enabled, following AppClient's BooksOpened flag.
void TFRM_OPENACCOUNT::followBooks() {
    btnUnOpen->setEnabled(AppClient->BooksOpened);
    btnOpen->setEnabled(!AppClient->BooksOpened);
}

void TFRM_OPENACCOUNT::OpenClicked() {
    const QDateTime when = OpenDateTime->dateTime();
    // The chosen moment is sent as the command's value and becomes the open date only on success;
    // BooksOpened takes the result either way.
    const bool ok = sendPeriodCommand("UACNTOPENSYSACCOUT", Variant(when));
    if (ok) AppClient->OpenDate = when;
    AppClient->BooksOpened = ok;
    sayOutcome(ok, QStringLiteral("开帐成功！"), QStringLiteral("开帐失败！"), QStringLiteral("开账"));
    followBooks();
}

void TFRM_OPENACCOUNT::UnOpenClicked() {
    const bool ok = sendPeriodCommand("UACNTUNOPENSYSACCOUT", Variant());
    // Success marks the books as not opened; a failure marks them as opened, which keeps 开账
    // disabled.
    AppClient->BooksOpened = !ok;
    sayOutcome(ok, QStringLiteral("反开帐成功！"), QStringLiteral("反开帐失败！"), QStringLiteral("反开账"));
    followBooks();
}

IFormInformation* ShowOpenAccount() {
    // The account list is requested with the corporation index as its value and the edition as the
    // integer argument; a failed query leaves cdsAccount without data.
    return openChecked<TFRM_OPENACCOUNT>(224, QStringLiteral("帐套开账"), [](TFRM_OPENACCOUNT& w) {
        Variant data(int64_t(AppClient->CorpIdx));
        bool ok = false;
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, AppClient->Edition, data, QStringLiteral("QUSERGetAct"), ok));
        if (ok) w.cdsAccount->setData(data);
    });
}

// ---------------------------------------------------------------- 月结

TFRM_MONTHBANANCE::TFRM_MONTHBANANCE(QWidget* parent) : TFRM_JIBEN(parent) {
    setObjectName(QStringLiteral("FRM_MONTHBANANCE"));
    setWindowTitle(QStringLiteral("月结"));
    auto* top = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("结束时间"), this));
    EndDateP = new QDateEdit(this);
    EndDateP->setObjectName(QStringLiteral("EndDateP"));
    EndDateP->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    EndDateP->setCalendarPopup(true);
    line->addWidget(EndDateP, 1);
    top->addLayout(line);
    btnExit = addFoot(this, top, QStringLiteral("注： 确认月结后，以前的单据为不可修改状态。"),
                      {{&btnMonth, QStringLiteral("月结"), "btnMonthBalance", [this] { MonthBalanceClicked(); }},
                       {&btnUnMonth, QStringLiteral("反月结"), "btnUnMonthBalance", [this] { UnMonthBalanceClicked(); }}});
    resize(360, 150);
}

void TFRM_MONTHBANANCE::MonthBalanceClicked() {
    // The end moment is midnight at the start of the chosen day. Yesterday passes once today's
    // midnight has gone by, since midnight plus one day is then earlier than now; today gives
    // tomorrow's midnight and is refused.
    const QDateTime e(EndDateP->date(), QTime(0, 0));
    // The end date must lie before today: the current moment after the end of that day.
    if (!(QDateTime::currentDateTime() > e.addDays(1))) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择今天以前的日期月结！"), QStringLiteral("月结！"), 0);
        return;
    }
    Variant d1, d2, error;
    int out = 0;
    bool ok = false;
    OleCheck(
        AppClientIntf->UTwoDeltaDataAndOutInt(AppClient->AccountIdx, -1, e, AppClient->UserName, d1, d2, out, ok, error, QStringLiteral("UACNTMONTHBALANCE")));
    sayOutcome(ok, QStringLiteral("月结转成功！"), QStringLiteral("月结转错误！"), QStringLiteral("月结转"));
}

void TFRM_MONTHBANANCE::UnMonthBalanceClicked() {
    sayOutcome(sendPeriodCommand("UACNTUNBALANMONTH", Variant()), QStringLiteral("反月结成功！"), QStringLiteral("反月结失败！"), QStringLiteral("月结！"));
}

IFormInformation* ShowMonthBalance() {
    // The end date starts at today, which MonthBalanceClicked refuses until the user picks an
    // earlier day.
    return openChecked<TFRM_MONTHBANANCE>(225, QStringLiteral("月结"), [](TFRM_MONTHBANANCE& w) { w.EndDateP->setDate(QDate::currentDate()); });
}

// ---------------------------------------------------------------- 年结

TFRM_YEARBALANCE::TFRM_YEARBALANCE(QWidget* parent) : TFRM_JIBEN(parent) {
    setObjectName(QStringLiteral("FRM_YEARBALANCE"));
    setWindowTitle(QStringLiteral("年结"));
    auto* top = new QVBoxLayout(this);
    btnExit = addFoot(this, top, QStringLiteral("注： 年结后，本年度的单据为不可修改状态，各项余额结转到下一年度。"),
                      {{&btnYear, QStringLiteral("年结"), "btnYearBalance", [this] { YearBalanceClicked(); }}});
    resize(380, 120);
}

void TFRM_YEARBALANCE::YearBalanceClicked() {
    // The closing cannot be taken back: the user confirms it first.
    if (!TAppClient::AskYesNo(QStringLiteral("确认年结后，本年度的单据为不可修改状态。确定要年结吗？"))) return;
    // The year-end command carries no value; only its success flag picks the message.
    sayOutcome(sendPeriodCommand("UACNTSYSYEARBALANCE", Variant()), QStringLiteral("年结帐成功！"), QStringLiteral("年结帐失败！"), QStringLiteral("年结帐"));
}

IFormInformation* ShowYearBalance() {
    // The year-end closing needs the month-closing right, as the server checks.
    return openChecked<TFRM_YEARBALANCE>(225, QStringLiteral("年结帐"));
}

}  // namespace belq::money
