/*
 * Loads a bill or one of its neighbours into a header set and a lines set through the application
 * client. It also answers the questions bill windows ask before leaving or switching layout,
 * recomputes each line's stock surplus, and turns the server's refusal texts for a stale copy into
 * the state text shown afterwards. The routines share no state: each works only on the sets or
 * texts it is handed, and the ones that speak show their box through TAppClient::ShowMsgBox.
 */
#include "BillHelpers.h"

#include "AppClient.h"
#include "ClientDataSet.h"
#include "DBGrid.h"
#include "QueryServer.h"
#include "SmallDialogs.h"

namespace belq {

bool NavigateBill(int& billIdx, int billType, int mode, ClientDataSet& header, ClientDataSet& lines, const NavigationNotices& notices) {
    // The master variant goes in holding the account index and comes back as the header packet.
    // Detail comes back as the lines packet, and ok tells whether a bill was found.
    Variant master(int32_t(AppClient->AccountIdx));
    Variant detail;
    bool ok = false;
    AppClient->GetBillData(billType, mode, billIdx, master, detail, ok);
    if (ok) {
        // Read-only sets are opened for writing before their data is replaced, so the loaded bill
        // can be edited afterwards.
        if (header.readOnly()) header.setReadOnly(false);
        if (lines.readOnly()) lines.setReadOnly(false);
        header.setData(master);
        lines.setData(detail);
        // billIdx follows the bill actually loaded: asking for the previous bill from bill 57
        // leaves billIdx holding that bill's IDX, not 57.
        if (header.active() && !header.isEmpty()) billIdx = header.fieldByName(QStringLiteral("IDX")).asInteger();
        return true;
    }
    // Mode 0, or any mode outside 1 to 4, fails without a message. For example, mode 2 on the last
    // bill shows notices.last unless the caller passed that text empty.
    QString text;
    switch (mode) {
        case 1:
            text = notices.first;
            break;
        case 2:
            text = notices.last;
            break;
        case 3:
        case 4:
            text = notices.none;
            break;
        default:
            break;
    }
    if (!text.isEmpty()) TAppClient::ShowMsgBox(text, QStringLiteral("提示信息"), 0);
    return false;
}

// Only the lines decide: a cached change, a row being inserted, or a row in edit whose fields
// changed all count. The header argument is not read.
bool HasPendingLineChanges(const ClientDataSet&, const ClientDataSet& lines) {
    return lines.changeCount() > 0 || lines.state() == DataSetState::Insert || (lines.state() == DataSetState::Edit && lines.modified());
}

bool ConfirmLeaveBill() { return TAppClient::ShowMsgBox(QStringLiteral("是否确定退出单据？"), QStringLiteral("提示信息"), 4) == 6; }

// A null key or any value whose toInt is below 1 counts as blank, so 0, -3 and null all name no
// row.
bool IsBlankKey(const Variant& key) { return key.isNull() || key.toInt() < 1; }

bool IsBlankId(ClientDataSet& ds, const QString& fieldName) { return IsBlankKey(ds.fieldByName(fieldName).asVariant()); }

// Null lines, an inactive packet, or one without an Agio column answer false with no message.
// Otherwise the filter keeps only rows whose Agio differs from 1, and a single such row is enough
// to show the refusal and answer true.
bool HasDiscountLines(const Variant& lines) {
    if (lines.isNull()) return false;
    ClientDataSet ds;
    ds.setData(lines);
    if (!ds.active() || ds.fieldIndex(QStringLiteral("Agio")) < 0) return false;
    ds.setFilter(QStringLiteral("Agio <> 1"));
    ds.setFiltered(true);
    if (ds.isEmpty()) return false;
    TAppClient::ShowMsgBox(QStringLiteral("单据明细中有折扣，无法切换单据格式！"), QStringLiteral("提示信息"), 0);
    return true;
}

void RefreshLineStock(ClientDataSet& lines, int warehouseIdx, const QString& goodsField, const QString& batchCodeField, const QString& batchIdxField) {
    // The local struct's destructor ends the progress whether the loop finishes normally or leaves
    // through an exception.
    BeginProgress(lines.recordCount(), QStringLiteral("正在刷新库存数量..."));
    struct End {
        ~End() { EndProgress(); }
    } end;
    for (lines.first(); !lines.eof(); lines.next()) {
        const int goods = lines.fieldByName(goodsField).asInteger();
        const double rate = lines.fieldByName(QStringLiteral("UnitRate")).asFloat();
        const double number = lines.fieldByName(QStringLiteral("NumBill")).asFloat();
        const double stock = FetchStockQuantity(goods, warehouseIdx);
        lines.edit();
        // An empty field name skips that reset. A named batch code becomes an empty text, and a
        // named batch IDX becomes 0.
        if (!batchCodeField.isEmpty()) lines.fieldByName(batchCodeField).setValue(Variant(QString()));
        if (!batchIdxField.isEmpty()) lines.fieldByName(batchIdxField).setValue(Variant(int32_t(0)));
        // A line without a unit rate counts in base units.
        const double inLineUnit = rate != 0.0 ? stock / rate : stock;
        // Worked: stock 24, UnitRate 12 and NumBill 1.5 give 24 / 12 - 1.5 = 0.5; with UnitRate 0
        // the same figures give 22.5. The loop leaves the cursor past the last line.
        lines.fieldByName(QStringLiteral("MoreLessNum")).setValue(Variant(inLineUnit - number));
        lines.post();
        StepProgress();
    }
}

bool IsNavigationKey(int keyCode) {
    switch (keyCode) {
        case Qt::Key_Tab:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Insert:
            return true;
        default:
            return false;
    }
}

// The key is the current column's field name in upper case between commas, so a column "Price"
// gives ",PRICE,". No grid, no model or no current cell gives ",,".
void GetSelectedFieldKey(const DBGrid* grid, QString& key) {
    QString field;
    if (grid && grid->model()) {
        const QModelIndex cur = grid->currentIndex();
        if (cur.isValid()) field = grid->fieldNameOfModelColumn(cur.column());
    }
    key = QStringLiteral(",") + field.toUpper() + QStringLiteral(",");
}

bool IsStaleCopyRefusal(const QString& serverText) { return !UnsavedCopyStateText(serverText).isEmpty(); }

QString StaleCopyQuestion() {
    return QStringLiteral(
        "是否重新打开已保存的单据？\n（是：显示其他用户保存后的单据，放弃您在本单上未保存的修改；"
        "否：您的修改留在窗口中，作为一张未保存的新单据，保存时另存为新单据）");
}

// The text is trimmed before comparing, so spaces or a line break around the server's words still
// match.
QString UnsavedCopyStateText(const QString& serverText) {
    const QString t = serverText.trimmed();
    // The server's words for a save of a stored bill that is audited, void or stopped.
    if (t == QStringLiteral("单据已审核，不能修改！")) return QStringLiteral("未保存（该单据已被他人审核）");
    if (t == QStringLiteral("单据已作废，不能修改！")) return QStringLiteral("未保存（该单据已被他人作废）");
    if (t == QStringLiteral("订单已终止，不能修改！")) return QStringLiteral("未保存（该订单已被他人终止）");
    // Its words for a change, or a delete, made from a copy of a row that another user changed or
    // deleted since it was loaded.
    static const QString stale = QStringLiteral("该记录在您打开后已被其他用户");
    if (!t.startsWith(stale)) return QString();
    // Worked: after the common prefix, a text that goes on with 删除 gives the "修改或删除" state; any
    // other continuation gives "修改".
    return QStringView(t).mid(stale.size()).startsWith(QStringLiteral("删除")) ? QStringLiteral("未保存（该单据已被他人修改或删除）")
                                                                               : QStringLiteral("未保存（该单据已被他人修改）");
}

// Nothing is appended to an inactive set. Names in skip match without regard to case, source
// fields that `to` lacks are passed over, and each row is posted before the next is appended.
void AppendRowsAsNew(ClientDataSet& to, const DataPacket& from, const QStringList& skip) {
    if (!to.active()) return;
    for (const VariantList& row : from.rows) {
        to.append();
        for (int i = 0; i < from.fields.size(); ++i)
            if (!skip.contains(from.fields[i].name, Qt::CaseInsensitive))
                if (const Field f = to.findField(from.fields[i].name); f.isValid()) f.setValue(row[size_t(i)]);
        to.post();
    }
}

// Built once as a static, the list lives for the whole program. When it is passed as skip to
// AppendRowsAsNew, the mixed case of its names does not matter, since that routine compares
// without case.
const QStringList& OwnHeaderFields() {
    static const QStringList fields{QStringLiteral("IDX"),       QStringLiteral("BILLNUMBER"), QStringLiteral("BILLDATE"),    QStringLiteral("BILLTYPEIDX"),
                                    QStringLiteral("AUDIT"),     QStringLiteral("ISCANCLE"),   QStringLiteral("ishongchong"), QStringLiteral("hcidx"),
                                    QStringLiteral("memo"),      QStringLiteral("BillManID"),  QStringLiteral("BillMan"),     QStringLiteral("AuditManID"),
                                    QStringLiteral("AuditMan"),  QStringLiteral("AuditDate"),  QStringLiteral("BUILDPSN"),    QStringLiteral("BUILDATE"),
                                    QStringLiteral("UPDATEPSN"), QStringLiteral("UPDATEDAY"),  QStringLiteral("UPDATEDEGREE")};
    return fields;
}

}  // namespace belq
