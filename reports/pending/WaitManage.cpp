/*
 * Builds the pending-bills window: a detail report run by "QQURYGetGlideBill", a condition packet
 * kept for the whole run, and a form that queries with the user index and that packet.
 * ShowWaitManage checks the view right (superusers skip the check), asks the condition dialog with
 * the shared packet, then creates the form and hands it to QueryOrDiscard. The form hides the
 * toolbar and the frame's top-row widgets, adds its own filter button that reopens the dialog and
 * queries again, and widens the dates before every query. registerPending registers both the plain
 * factory and the class-name opener that goes through ShowWaitManage.
 */
#include "WaitManage.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "Dispatcher.h"
#include "ReportConditions.h"
#include "ReportsRegister.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

namespace belq::reports {

namespace {

// Object number passed to NamedReport, GetRightsMask and AskQuerySetConditions; all three must use
// the same value for the right and the dialog to match the report.
constexpr int kCentre = 210;

const ReportSpec& centreRow() {
    // Built once on the first call, so the registration and ShowWaitManage share one spec object.
    static const ReportSpec s = [] {
        ReportSpec r = NamedReport(QStringLiteral("TFRM_WAITMANAGE"), QStringLiteral("待处理中心"), QStringLiteral("QQURYGetGlideBill"), kCentre);
        r.rightsTable = true;
        r.kind = ReportSpec::Detail;
        // The last three columns are hidden; OpenCurrent reads IDX and BILLTYPEIDX from them, so
        // they must stay in the row set even though the user never sees them.
        r.columns = {{QStringLiteral("BILLDATE"), QStringLiteral("日期"), 90},
                     {QStringLiteral("BILLOFDOCUTYPE"), QStringLiteral("单据类型"), 90},
                     {QStringLiteral("BILLNUMBER"), QStringLiteral("单据编号"), 140},
                     {QStringLiteral("UNITNAME"), QStringLiteral("往来单位"), 140},
                     {QStringLiteral("BILLMan"), QStringLiteral("制单人"), 80},
                     {QStringLiteral("Amount"), QStringLiteral("金额"), 90},
                     {QStringLiteral("REMARK"), QStringLiteral("备注"), 160},
                     {QStringLiteral("IDX"), QStringLiteral("IDX"), 60, false},
                     {QStringLiteral("BILLTYPEIDX"), QStringLiteral("BILLTYPEIDX"), 60, false},
                     {QStringLiteral("Audit"), QStringLiteral("Audit"), 60, false}};
        r.canExport = false;
        r.canPrint = false;
        // No sum fields, so the frame has nothing to total for this list.
        r.sumFields.clear();
        r.sumLabels.clear();
        return r;
    }();
    return s;
}

}  // namespace

// A function-local static that the dialog edits through the reference, so the last confirmed
// conditions survive until the program ends.
Variant& WaitManageConditions() {
    static Variant packet;
    return packet;
}

TFRM_WAITMANAGE::TFRM_WAITMANAGE(const ReportSpec& s, QWidget* parent) : TReportForm(s, parent) {
    // Guarded because the frame may not have built a toolbar.
    if (tlbr_main) tlbr_main->hide();
    // The date row is the frame's; this window queries the whole history, so only its own button shows.
    for (int i = 0; i < topRow->count(); ++i)
        if (QWidget* w = topRow->itemAt(i)->widget()) w->hide();
    suiButton1 = new QPushButton(QStringLiteral("查询过滤"), body);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    // Inserted after the hiding loop, so this button is the only visible widget in the row.
    topRow->insertWidget(0, suiButton1);
    connect(suiButton1, &QPushButton::clicked, this, [this] { runGuarded([this] { suiButton1Click(); }); });
    dgMain->setDataRowHeight(20);
}

bool TFRM_WAITMANAGE::RunQuery() {
    const QDateTime now = QDateTime::currentDateTime();
    // Set before the frame's query so it reads these dates; the real range comes from the packet,
    // so this span only needs to be wide.
    SetDates(now.addDays(-3000), now);
    return TReportForm::RunQuery();
}

void TFRM_WAITMANAGE::QueryArguments(int& second, Variant& first, Variant& second2) {
    second = 0;
    // Falls back to user 0 when there is no client object; second2 gets the shared packet's
    // current contents.
    first = Variant(int32_t(AppClient ? AppClient->UserIdx : 0));
    second2 = WaitManageConditions();
}

void TFRM_WAITMANAGE::OpenCurrent() {
    // Keys are read before RunQuery replaces the rows.
    const int type = cdsMain.value("BILLTYPEIDX").toInt(), idx = cdsMain.value("IDX").toInt();
    OpenBillByType(type, idx);
    // Queries again once OpenBillByType returns, so a bill audited in its own window drops out of
    // the pending list.
    RunQuery();
}

void TFRM_WAITMANAGE::suiButton1Click() {
    // A dialog that is not confirmed leaves the current rows as they are.
    if (AskQuerySetConditions(kCentre, WaitManageConditions())) RunQuery();
}

TReportForm* ShowWaitManage() {
    // A superuser skips the rights-table check; anyone else needs the view right on the object.
    if (!IsSuperUser() && !CheckRight(GetRightsMask(kCentre), kRightLook)) return nullptr;
    if (!AskQuerySetConditions(kCentre, WaitManageConditions())) return nullptr;
    return QueryOrDiscard(new TFRM_WAITMANAGE(centreRow()));
}

void registerPending() {
    // The plain factory builds the form directly, while the class-name opener takes the rights,
    // dialog and query path through ShowWaitManage.
    RegisterReport(centreRow(), [](const ReportSpec& s) -> TReportForm* { return new TFRM_WAITMANAGE(s); });
    // The centre opens through its own road (rights, dialog, query), not the frame's plain opener.
    mainwin::RegisterFormOpener(centreRow().className, []() -> IFormInformation* { return ShowWaitManage(); });
}

}  // namespace belq::reports
