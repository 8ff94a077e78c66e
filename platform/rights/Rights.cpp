/*
 * Implements the client side of the rights and price model. LoadRightsAndPrices fills the data
 * module's cdsLimit (rights object to bit mask) and cdsPrice (one row of price columns), then
 * derives the application-server client's price flags from the price row. It must run after
 * log-in, before GetRightsMask and CanSeePrices, which only read those two tables. Most checks ask
 * IsSuperUser first, and for that user they pass, give a zero mask or set every flag. The rest are
 * shared helpers: rounding forwarders, the opened-books date check and display texts.
 */
#include "Rights.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "DataModule.h"
#include "HResult.h"
#include "QueryServer.h"
#include "Rounding.h"

namespace belq {

// These stay empty until SetFormatTexts runs.
QString PriceFormat;
QString NumberFormat;
QString MoneyFormat;

void SetFormatTexts() {
    PriceFormat = QStringLiteral("#0.000000000000");
    NumberFormat = QStringLiteral("#0.000000000000");
    MoneyFormat = QStringLiteral("#0.00");
}

// With no AppClient nobody counts as the super user.
bool IsSuperUser() { return AppClient && AppClient->UserIdx == 1; }

// ---------------------------------------------------------------------------------------------
// Rights

bool LoadRightsAndPrices() {
    // The super user fetches nothing. An empty ClientDataSet has no row, so SetPriceFlags falls
    // back to IsSuperUser and sets every flag.
    if (IsSuperUser()) {
        SetPriceFlags(ClientDataSet());
        return true;
    }
    Variant rights, prices;
    // The two-argument overload fetches both tables. On false the server's text was already shown
    // and cdsLimit and cdsPrice keep their earlier contents.
    if (!LoadRightsAndPrices(rights, prices)) return false;  // the server's text was shown
    if (BelquarDataModule) {
        ClientDataSet& limit = BelquarDataModule->cdsLimit;
        limit.setData(rights);
        // The OBJECTIDX index is set only when the packet has that column, which is the column
        // GetRightsMask looks up by.
        if (limit.active() && limit.fieldIndex(QStringLiteral("OBJECTIDX")) >= 0) limit.setIndexFieldNames(QStringLiteral("OBJECTIDX"));
        BelquarDataModule->cdsPrice.setData(prices);
    }
    // The pickers read the flags: they follow the user's stored row from the log-in on.
    ClientDataSet row;
    // A local copy of the price row drives the flags, so they are set even when no data module
    // exists.
    row.setData(prices);
    SetPriceFlags(row);
    return true;
}

TRightsMask GetRightsMask(TRightsObject object) {
    // Zero holds no bit, so CheckRight refuses ordinary users. The super user also gets 0, but
    // CheckRight passes him without looking at the mask.
    if (IsSuperUser() || !BelquarDataModule) return 0;
    ClientDataSet& limit = BelquarDataModule->cdsLimit;
    // A table missing either column gives 0 instead of a failed lookup.
    if (!limit.active() || limit.fieldIndex(QStringLiteral("OBJECTIDX")) < 0 || limit.fieldIndex(QStringLiteral("PURVIEWIDX")) < 0) return 0;
    const Variant mask = limit.lookup(QStringLiteral("OBJECTIDX"), Variant(object), QStringLiteral("PURVIEWIDX"));
    // An object without a row gives a null lookup and so 0. For example, with rows {2→1, 14→1023},
    // object 99 gives 0.
    return mask.isNull() ? 0 : mask.toInt();
}

// Every bit of right must be set. HasRightBit(5, 5) is true and HasRightBit(4, 5) is false. A
// right of 0 always passes.
bool HasRightBit(int mask, int right) { return (mask & right) == right; }

bool CheckRight(TRightsMask mask, int right) {
    if (IsSuperUser() || HasRightBit(mask, right)) return true;
    // Print setup is refused without a message. Any other refused right shows its refusal text
    // under the fixed caption, with box kind 1.
    if (right != kRightDesign) TAppClient::ShowMsgBox(GetRightRefusalText(right), QStringLiteral("提示信息"), 1);
    return false;
}

QString GetRightTick(int mask, int right) { return HasRightBit(mask, right) ? QStringLiteral("√") : QString(); }

// Only the ten single bits have a name. Combined values such as 3, and unknown values, reach
// default and give an empty string.
QString GetRightRefusalText(int right) {
    const char16_t* name = nullptr;
    switch (right) {
        case kRightLook:
            name = u"查看";
            break;
        case kRightAdd:
            name = u"添加";
            break;
        case kRightModify:
            name = u"修改";
            break;
        case kRightPrint:
            name = u"打印";
            break;
        case kRightDesign:
            name = u"打印设置";
            break;
        case kRightExport:
            name = u"导出";
            break;
        case kRightAudit:
            name = u"审核";
            break;
        case kRightUnAudit:
            name = u"反审核";
            break;
        case kRightCancle:
            name = u"作废";
            break;
        case kRightUnCancle:
            name = u"反作废";
            break;
        default:
            return QString();
    }
    return QStringLiteral("您没有【") + QString::fromUtf16(name) + QStringLiteral("】该单据的权限！");
}

// ---------------------------------------------------------------------------------------------
// Prices

QString PriceColumnOf(int billType) {
    // billKind gives null for an unknown bill type. Otherwise the column name is the text of the
    // kind's priceRight.
    const bills::BillKind* k = bills::billKind(billType);
    return k ? bills::text(k->priceRight) : QString();
}

bool CanSeePrices(int billType) {
    // Bill type 193 (the bill journal) shows prices to every user.
    if (IsSuperUser() || billType == 193) return true;
    const QString column = PriceColumnOf(billType);
    if (column.isEmpty() || !BelquarDataModule) return false;
    ClientDataSet& price = BelquarDataModule->cdsPrice;
    // Only the first row of cdsPrice is read. An inactive or empty table, or a missing column,
    // hides prices.
    if (!price.active() || price.isEmpty() || price.fieldIndex(column) < 0) return false;
    return price.valueAt(0, price.fieldIndex(column)).toBool();
}

void RefreshPriceRow() {
    // Nothing is read without a connection, for the super user, or before a user is logged in
    // (UserIdx <= 0).
    if (!AppClient || !AppClientIntf || !BelquarDataModule || IsSuperUser() || AppClient->UserIdx <= 0) return;
    Variant data;
    bool ok = false;
    try {
        // OleCheck turns a failed result into an exception, which the handler below swallows.
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, AppClient->UserIdx, data, QStringLiteral("QSYSTGetUsrPriceByUsrId"), ok));
    } catch (const std::exception&) {
        return;  // the row held stays; the window's own calls meet the broken connection
    }
    // A refused or empty answer keeps the held row and the current flags.
    if (!ok || !data.packet()) return;
    BelquarDataModule->cdsPrice.setData(data);
    SetPriceFlags(BelquarDataModule->cdsPrice);
}

void SetPriceFlags(const ClientDataSet& row) {
    if (!AppClient) return;
    static constexpr struct {
        const char* column;
        bool TAppClient::*flag;
    } kFlags[] = {
        {"STOCKORDERPRICE", &TAppClient::StockOrderPriceVisible},
        {"STOCKPRICE", &TAppClient::StockPriceVisible},
        {"STOCKRECEDEPRICE", &TAppClient::StockRecedePriceVisible},
        {"SALEORDERPRICE", &TAppClient::SaleOrderPriceVisible},
        {"SALEPRICE", &TAppClient::SalePriceVisible},
        {"SALERECEDEPRICE", &TAppClient::SaleRecedePriceVisible},
        {"DRAWPRICE", &TAppClient::DrawPriceVisible},
        {"RESTUFFPRICE", &TAppClient::ReStuffPriceVisible},
        {"BSCINPRICE", &TAppClient::BscInPriceVisible},
        {"BSCOUTPRICE", &TAppClient::BscOutPriceVisible},
        {"PRODUCTINPRICE", &TAppClient::ProductInPriceVisible},
        {"PANDIANPRICE", &TAppClient::PandianPriceVisible},
        {"DIAOBOPRICE", &TAppClient::DiaoboPriceVisible},
    };
    // Without an active, non-empty row every column index is -1, so each flag is false unless the
    // user is the super user.
    const bool rowHeld = row.active() && !row.isEmpty();
    for (const auto& f : kFlags) {
        const int col = rowHeld ? row.fieldIndex(QString::fromLatin1(f.column)) : -1;
        // Each flag is written through its member pointer from the first row. Row columns not
        // listed in kFlags set nothing.
        AppClient->*f.flag = IsSuperUser() || (col >= 0 && row.valueAt(0, col).toBool());
    }
}

// ---------------------------------------------------------------------------------------------
// Rounding

double RoundPrice(double value) { return roundPrice(value); }
// Forwards to the shared routine. For example, 0.125 gives 0.13 and -0.125 gives -0.13.
double RoundMoney(double value) { return roundMoney(value); }

// ---------------------------------------------------------------------------------------------
// Bill dates

bool ValidateBillDate(const QDateTime& billDate) {
    if (!AppClient) return false;
    // Closed books are refused before any date is compared.
    if (!AppClient->BooksOpened) {
        TAppClient::ShowMsgBox(QStringLiteral("系统未开帐，请先开帐!"), QStringLiteral("提示信息"), 1);
        return false;
    }
    // With the books opened, the application-server client's date check is the opening-day rule.
    return AppClient->CheckBillDate(billDate);
}

// ---------------------------------------------------------------------------------------------
// Texts

QString GetBillStateText(bool audited, bool voided, bool stopped) {
    // Void wins over audited. For example, audited and voided gives the void text alone, and
    // stopped only appends the suffix.
    QString text = voided ? QStringLiteral("已作废") : audited ? QStringLiteral("已审核") : QStringLiteral("未审核");
    if (stopped) text += QStringLiteral("(已终止)");
    return text;
}

QString GetCostMethodName(int costMethod) {
    // Only the two TCostMethod codes have a name; every other code gives an empty string.
    switch (costMethod) {
        case kCostMovingAverage:
            return QStringLiteral("移动加权");
        case kCostByBatch:
            return QStringLiteral("个别计价");
        default:
            return QString();
    }
}

}  // namespace belq
