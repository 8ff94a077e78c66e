/*
 * Sale bill window: TFM_SALEBILL is a TGoodsBillForm built from the sale kind, which carries the
 * copy recipe kSaleCopy, and it adds the sale's header inputs on top of the shared form. Its
 * overrides load lookup lists, set new-bill dates, react to a warehouse change, price a picked
 * goods row, validate before saving and check line prices against cost before auditing. All of
 * them work on the header dataset CdsMain and the lines dataset CdsDetail. CashBill chains save,
 * audit, reload and the gathering opener in that order, and ShowSaleBill and CopySaleBill are the
 * functions handed to registerGoodsBill.
 */
#include "SaleBill.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "BillHelpers.h"
#include "DBGrid.h"
#include "ImportDuplicatedList.h"
#include "MsgBox.h"
#include "MsgBoxTexts.h"
#include "Openers.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SharedRoutines.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace belq::trading {

using namespace goodsbill;
// The field helpers by name, so that `text` is not met by the namespace belq::text.
using goodsbill::intOf;
using goodsbill::isNullField;
using goodsbill::num;
using goodsbill::text;

namespace {}  // namespace

namespace {
// The copier: a line whose goods has no stock row in the warehouse stays in; BILLAGIO and the other
// figures keep their decimals (copied as they are stored).
const BillCopy kSaleCopy{
    .headerSql = QStringLiteral(" SELECT A.*, B.UNITNAME ProvideName, C.STMNAM STMName  FROM DEIM_SALEBILLMTB A INNER JOIN "
                                "BEIM_TradeUnit B ON A.TRADEUNITIDX=B.IDX INNER JOIN DEIM_STM C ON A.STMIDX=C.IDX WHERE A.IDX = %1"),
    .fields = {QStringLiteral("TRADEUNITIDX"),
               QStringLiteral("STMIDX"),
               QStringLiteral("BILLAGIO"),
               QStringLiteral("THISTIMMONEY"),
               QStringLiteral("HAVEPAYSUM"),
               QStringLiteral("PROVIDERARREARAGE"),
               QStringLiteral("SUNMONEY"),
               QStringLiteral("PROMPT"),
               QStringLiteral("PAYMENTDATE"),
               QStringLiteral("DELIGOODSPLACE"),
               QStringLiteral("baozhuangfangshi"),
               QStringLiteral("tuoyungongsidianhua"),
               QStringLiteral("yundanhao"),
               QStringLiteral("fahuofangshi"),
               QStringLiteral("VOUCHERCODE"),
               QStringLiteral("LINKMAN"),
               QStringLiteral("CONTELNUMBER"),
               QStringLiteral("FAXNUMBER"),
               QStringLiteral("DepartID"),
               QStringLiteral("OperID"),
               QStringLiteral("REMARK"),
               QStringLiteral("BARGAINCODE"),
               QStringLiteral("SHOULDPAYSUM"),
               QStringLiteral("AFDISCNTMONEY"),
               QStringLiteral("COSTPRICE"),
               QStringLiteral("SELLPRICE"),
               QStringLiteral("GROSSPROFIT"),
               QStringLiteral("GROSSPROFITRATE"),
               QStringLiteral("RECEVEMONEY"),
               QStringLiteral("FAVOURMONEY"),
               QStringLiteral("NUM"),
               QStringLiteral("ProvideName"),
               QStringLiteral("STMName")},
    .fieldsWhenSet = {QStringLiteral("INVOICETYPEIDX"), QStringLiteral("INVOICECODE"), QStringLiteral("JIAGETYPE"), QStringLiteral("BALANCEMODEIDX"),
                      QStringLiteral("GATHERINGPAYACCIDX"), QStringLiteral("CHECKCODE"), QStringLiteral("TRANSPORTMODEIDX"), QStringLiteral("RECEMONEYDATE")},
    .linesSql = QStringLiteral(" SELECT A.*,s.storagenumber,t.usablenumber, B.GoodName,B.GoodCode,B.GoodSpec,B.TiaoMa,"
                               "B.CostCheckIDX CostID,B.ZiDingYi1,B.ZiDingYi2,B.ZiDingYi3,B.isMUnit FROM DEIM_SALEBILLSUB A "
                               "INNER JOIN BEIM_GOODS     B ON A.GoodID=B.IDX left join beim_stoinfor S on b.idx=s.goodsidx and "
                               "s.stmidx=%2 left join DEIM_INPRICETAB t on a.batchid=t.idx  WHERE A.MainTableIDX = %1 ORDER BY A.SNO"),
    .linesStock = true,
};
}  // namespace

GoodsBillKind TFM_SALEBILL::Kind() {
    // Kind runs in the constructor's base initializer, before the form's own members exist, so it
    // reads none of them; the before/after field pairs name the line and total amounts before and
    // after discount.
    return belq::bills::goodsKind(14, GoodsBillKind{
                                          .lineBeforeField = QStringLiteral("AFAGIOPRICE"),
                                          .lineAfterField = QStringLiteral("AFDISCOUNTMONEY"),
                                          .totalBeforeField = QStringLiteral("SUNMONEY"),
                                          .totalAfterField = QStringLiteral("AFDISCNTMONEY"),
                                          .quoteNumberField = QStringLiteral("ADDUCTIONBILLCODE"),
                                          .pricing = LinePricing::BeforeDiscount,
                                          .staffRequired = true,
                                          .pickPriceKind = 2,
                                          .quoteKind = 101,
                                          .memoLabel = QStringLiteral("备  注 "),
                                          .copy = kSaleCopy,
                                      });
}

TFM_SALEBILL::TFM_SALEBILL(QWidget* parent) : TGoodsBillForm(Kind(), parent) {
    setObjectName(QStringLiteral("FM_SALEBILL"));
    // addPicker returns the edit it adds, kept in edtCounterpart and edtWarehouse; the lambdas
    // capture this, so picking calls back into this form.
    edtCounterpart = addPicker(QStringLiteral("客    户"), QStringLiteral("ProvideName"), [this] { PickCounterpart(); });
    edtWarehouse = addPicker(QStringLiteral("仓    库"), QStringLiteral("STMNAME"), [this] { PickWarehouse(); });
    // The chosen row's IDX goes into INVOICETYPEIDX; cdsInvoiceType is filled later by
    // LoadLookupLists, as is cdsPayAccount for the account lookup below.
    addLookup(QStringLiteral("发票类型"), QStringLiteral("INVOICETYPEIDX"), &cdsInvoiceType, QStringLiteral("IDX"),
              {QStringLiteral("INVOICETYPE"), QStringLiteral("INVOICENAME"), QStringLiteral("NAME")});
    addEdit(QStringLiteral("本次现收"), QStringLiteral("THISTIMMONEY"));
    addLookup(QStringLiteral("结算账户"), QStringLiteral("GATHERINGPAYACCIDX"), &cdsPayAccount, QStringLiteral("IDX"),
              {QStringLiteral("GATHERINGPAYMENTACCOUNT"), QStringLiteral("ACCOUNTNAME")});
    addEdit(QStringLiteral("支 票 号"), QStringLiteral("CHECKCODE"));
    // Transport modes have no list of their own: the column is kept with the bill, nothing to choose.
    addLookup(QStringLiteral("运输方式"), QStringLiteral("TRANSPORTMODEIDX"), &cdsTransportMode, QStringLiteral("IDX"), {QStringLiteral("TRANSPORTMODE")});
    addEdit(QStringLiteral("整单折扣"), QStringLiteral("BILLAGIO"));
    addEdit(QStringLiteral("已结金额"), QStringLiteral("HAVEPAYSUM"));
    addEdit(QStringLiteral("客户欠款"), QStringLiteral("PROVIDERARREARAGE"));
    addDate(QStringLiteral("收款期限"), QStringLiteral("PROMPT"));
    addDate(QStringLiteral("收款日期"), QStringLiteral("PAYMENTDATE"));
    addEdit(QStringLiteral("摘    要"), QStringLiteral("REMARK"));
    addEdit(QStringLiteral("合 同 号"), QStringLiteral("BARGAINCODE"));
    addEdit(QStringLiteral("包装方式  "), QStringLiteral("baozhuangfangshi"));
    addEdit(QStringLiteral("托运电话 "), QStringLiteral("tuoyungongsidianhua"));
    addEdit(QStringLiteral("发货方式    "), QStringLiteral("fahuofangshi"));
    addEdit(QStringLiteral("运单号   "), QStringLiteral("yundanhao"));
    // The four choice texts are the ones PickedPrice compares, so a renamed choice there must be
    // renamed here too or that price type falls back to UNITPRICE.
    cmbPriceType = addChoice(QStringLiteral("价格类型  "), QStringLiteral("jiagetype"),
                             {QStringLiteral("零售价"), QStringLiteral("促销价"), QStringLiteral("批发价"), QStringLiteral("会员价")});
    addStaffAndMakers();
    btnCash->setText(QStringLiteral("现款销售"));
    actCash->setText(QStringLiteral("现款销售"));
    actQuote->setText(QStringLiteral("订单引用"));
    // The audit is reached through the save choice and the cash sale.
    acts.actAuditData->setVisible(false);
}

void TFM_SALEBILL::LoadLookupLists() {
    // The base lists load first, then the sale's invoice types, balance modes and payment
    // accounts.
    TGoodsBillForm::LoadLookupLists();
    LoadInvoiceTypes(cdsInvoiceType);
    LoadBalanceModes(cdsBalanceMode);
    LoadPaymentAccounts(cdsPayAccount);
}

void TFM_SALEBILL::NewBillDefaults() {
    // Both deadline dates start at midnight of today, so they carry no time of day.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    CdsMain.fieldByName(QStringLiteral("PROMPT")).setValue(Variant(today));
    CdsMain.fieldByName(QStringLiteral("PAYMENTDATE")).setValue(Variant(today));
}

void TFM_SALEBILL::HeaderFieldChanged(const QString& field) {
    // A new warehouse: every line loses its batch and shows the stock of that warehouse.
    if (field.compare(kind_.warehouseField, Qt::CaseInsensitive) == 0 && CdsDetail.active() && !CdsDetail.isEmpty() && !CdsDetail.readOnly())
        RefreshLinesStock();
}

double TFM_SALEBILL::PickedPrice(ClientDataSet& picked) {
    // The price type is trimmed before comparing, so trailing spaces in the stored value still
    // match.
    const QString type = text(CdsMain, QStringLiteral("jiagetype")).trimmed();
    QString column = QStringLiteral("UNITPRICE");
    // Example: the third choice in cmbPriceType selects PIFAJIA from the picked row; an empty or
    // unknown type reads UNITPRICE.
    if (type == QStringLiteral("零售价"))
        column = QStringLiteral("LINGSHOUJIA");
    else if (type == QStringLiteral("促销价"))
        column = QStringLiteral("CUXIAOJIA");
    else if (type == QStringLiteral("批发价"))
        column = QStringLiteral("PIFAJIA");
    else if (type == QStringLiteral("会员价"))
        column = QStringLiteral("HUIYUANJIA");
    return num(picked, column);
}

bool TFM_SALEBILL::ValidateBill() {
    // Pending edits in both datasets are posted first, so the checks below see what was typed.
    CdsMain.checkBrowseMode();
    CdsDetail.checkBrowseMode();
    // Without the add right, validation stops here and no other check runs.
    if (!CheckRight(rightsMask, kRightAdd)) return false;
    if (!AppClient->CheckBillDate(CdsMain.fieldByName(QStringLiteral("BILLDATE")).asDateTime())) return false;
    const QString caption = windowTitle();
    // STMIDX is refused both when null and when 0, the first under the prompt caption and the
    // second under the window title.
    if (!Passes({{text(CdsMain, QStringLiteral("ProvideName")).trimmed().isEmpty(), QStringLiteral("往来单位不能为空!"), msgbox::kPromptCaption},
                 {isNullField(CdsMain, QStringLiteral("STMIDX")), QStringLiteral("仓库不能为空!"), msgbox::kPromptCaption},
                 {CdsDetail.isEmpty(), QStringLiteral("货品信息不能为空!"), msgbox::kPromptCaption},
                 {intOf(CdsMain, QStringLiteral("OperID")) == 0, QStringLiteral("业务员信息不能为空!"), msgbox::kPromptCaption},
                 {intOf(CdsMain, QStringLiteral("STMIDX")) == 0, QStringLiteral("请选择仓库！"), caption},
                 {intOf(CdsMain, QStringLiteral("DepartID")) == 0, QStringLiteral("请选择部门！"), caption}}) ||
        !CheckLinePrices())
        return false;
    // The number is taken only after every check passed, for the date shown in dtpBillDate at
    // midnight; the date check above read BILLDATE from CdsMain.
    TakeBillNumber(QDateTime(dtpBillDate->date(), QTime(0, 0)));
    return true;
}

QString TFM_SALEBILL::CostCheckSql(int billIdx, int warehouseIdx) {
    // Lists the bill's goods whose line unit price is below the warehouse's stock cost price;
    // goods with no stock row in that warehouse are not listed because of the inner join. Example:
    // bill 57 and warehouse 3 give WHERE A.MainTableIDX = 57 AND C.STMIDX = 3.
    return QStringLiteral(
               "SELECT B.GoodCode 货品编码, B.GoodName 货品名称, B.GoodSpec 规格 FROM DEIM_SALEBILLSUB A "
               "INNER JOIN BEIM_GOODS B ON A.GoodID = B.IDX INNER JOIN BEIM_STOINFOR C ON B.IDX = C.GoodsIDX "
               "WHERE A.MainTableIDX = %1 AND C.STMIDX = %2 AND A.UnitPrice < C.CostPrice")
        .arg(billIdx)
        .arg(warehouseIdx);
}

bool TFM_SALEBILL::AuditOwnChecks() {
    Variant rows;
    // A failed query or an empty result lets the audit go on.
    if (!QueryAccountSQL(CostCheckSql(FBillIdx, intOf(CdsMain, kind_.warehouseField)), rows) || !rows.packet() || rows.packet()->rows.empty()) return true;
    // Example: three rows from the cost query put 3 into the message as the count of goods priced
    // below cost.
    const QString text = QStringLiteral("共计有 ") + QString::number(rows.packet()->rows.size()) + QStringLiteral(" 个货品销售价格低于成本价！") +
                         QLatin1Char('\n') + QStringLiteral("是否继续审核？");
    // Yes "继续", No "查看详情", Cancel "取消".
    const int answer = msgbox::showBoxWithTexts(text, QStringLiteral("提示"), msgbox::Icon::Information, msgbox::Buttons::YesNoCancel, -1, "ShowMsgBox",
                                                {QStringLiteral("继续"), QStringLiteral("查看详情"), QStringLiteral("取消")});
    if (answer == msgbox::Yes) return true;
    // Showing the list still blocks the audit, as does cancel or any other answer.
    if (answer == msgbox::No) ShowImportDuplicatedList(rows, 98, QString());
    return false;
}

void TFM_SALEBILL::QuoteBills() {
    // A full line list or a header that is closed, read-only or empty ends the quote silently.
    if (LineLimitReached() || !CdsMain.active() || CdsMain.readOnly() || CdsMain.isEmpty()) return;
    if (intOf(CdsMain, kind_.counterpartField) == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择往来单位！"), windowTitle(), 1);
        return;
    }
    if (intOf(CdsMain, kind_.warehouseField) == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择仓库！"), windowTitle(), 1);
        return;
    }
    // With no quote opener registered the command does nothing.
    if (!sharedOpeners().quoteOrder) return;
    Variant lines;
    QString remark;
    sharedOpeners().quoteOrder(intOf(CdsMain, kind_.counterpartField), intOf(CdsMain, kind_.warehouseField), kind_.quoteKind, lines, remark);
    // An empty quote leaves REMARK and the lines untouched; otherwise REMARK is overwritten with
    // the quote's remark before its lines are added.
    if (!lines.packet() || lines.packet()->rows.empty()) return;
    SetHeaderValue(QStringLiteral("REMARK"), Variant(remark));
    AddQuotedLines(lines, true, false);
}

void TFM_SALEBILL::CashBill() {
    if (!CdsMain.active() || CdsMain.isEmpty()) return;
    CdsMain.checkBrowseMode();
    // These checks run before SaveBill; OperID is tested for null here, not for 0 as in
    // ValidateBill, and no department is checked.
    if (!Passes({{text(CdsMain, QStringLiteral("ProvideName")).trimmed().isEmpty(), QStringLiteral("往来单位不能为空!"), msgbox::kPromptCaption},
                 {isNullField(CdsMain, QStringLiteral("STMIDX")), QStringLiteral("仓库不能为空!"), msgbox::kPromptCaption},
                 {CdsDetail.isEmpty(), QStringLiteral("货品信息不能为空!"), msgbox::kPromptCaption},
                 {isNullField(CdsMain, QStringLiteral("OperID")), QStringLiteral("业务员信息不能为空!"), msgbox::kPromptCaption}}))
        return;
    // A failed save stops the cash sale without a message here.
    if (!SaveBill()) return;
    // On an audit failure the bill stays saved.
    if (!AuditBill()) {
        TAppClient::ShowMsgBox(QStringLiteral("审核失败！"), msgbox::kPromptCaption, 0);
        return;
    }
    // The reload comes before the gathering opener, so that opener gets CdsMain as loaded after
    // the audit.
    LoadBill(0);
    TAppClient::ShowMsgBox(QStringLiteral("审核成功！"), msgbox::kPromptCaption, 0);
    // Without the look right on 19 the user only gets a message; with it but no gathering opener
    // registered, nothing more happens.
    if (AppClient->HasRight(AppClient->UserIdx, 19, kRightLook)) {
        if (sharedOpeners().newGatherFromSale) sharedOpeners().newGatherFromSale(CdsMain, false, -1);
    } else {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("收款单"), 1);
    }
}

QWidget* ShowSaleBill(bool openExisting, int billIdx) {
    // Bill type 14 matches the type given to Kind and to registerGoodsBill; the factory builds a
    // fresh form for each open.
    return OpenGoodsBill(14, openExisting, billIdx, [] { return new TFM_SALEBILL; });
}

QWidget* CopySaleBill(int sourceIdx) {
    // Copies the bill sourceIdx into a new sale bill form through the shared copier.
    return CopyGoodsBill(14, sourceIdx, [] { return new TFM_SALEBILL; });
}

}  // namespace belq::trading
