/*
 * Builds and edits the condition packet a report's condition dialog works on: a set of rows keyed
 * by ID, with fixed rows chosen by bill type followed by rows for a grid's filterable columns.
 * Each routine opens the packet in a local ClientDataSet, changes it and writes ds.data() back,
 * replacing the caller's Variant. The tables at the end map report numbers to titles, to the bill
 * type their conditions follow, and to the report one level further into detail. The last routines
 * open report windows through the shared opener table.
 */
#include "ReportConditions.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "ClientDataSet.h"
#include "DBGrid.h"
#include "Openers.h"

#include <map>
#include <vector>

namespace belq {

namespace {

// The field list of a new, empty condition packet; the numbers are the string fields' sizes and 0
// for the other fields.
QVector<FieldDef> conditionFields() {
    return {{QStringLiteral("ID"), FieldType::Integer, 0},         {QStringLiteral("isUse"), FieldType::Boolean, 0},
            {QStringLiteral("FieldName"), FieldType::String, 100}, {QStringLiteral("ShowName"), FieldType::String, 100},
            {QStringLiteral("QueryType"), FieldType::Integer, 0},  {QStringLiteral("QueryTypeStr"), FieldType::String, 100},
            {QStringLiteral("QueryVal1"), FieldType::String, 100}, {QStringLiteral("QueryVal2"), FieldType::String, 100},
            {QStringLiteral("QueryStr"), FieldType::String, 200}};
}

// The fixed condition rows of a report over one bill type: the day, the partner when the bill has a
// customer or supplier, the warehouse when it names one, the goods, the people, and the receiving
// warehouse when the bill moves goods between two.
std::vector<int> fixedRows(int billType) {
    // In every list built with `with`, the four people rows follow the head rows, and any tail
    // comes after them.
    const std::vector<int> people{qcDepartment, qcOperator, qcBillMaker, qcAuditor};
    auto with = [&](std::vector<int> head, std::vector<int> tail = {}) {
        head.insert(head.end(), people.begin(), people.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // These four bill types take fixed lists before the bill catalogue is consulted; 898 and 899
    // carry no people rows.
    switch (billType) {
        case 193:
            return with({qcBillDate, qcTradeUnit, qcStorage, qcBillType, qcBillState});
        case 210:
            return with({qcTradeUnit, qcStorage, qcBillType});
        case 898:
            return {qcStorage, qcGoodsSort, qcGoods, qcBatch, qcBatchDetail};
        case 899:
            return {qcStorage, qcGoodsSort, qcGoods, qcBatch};
        default:
            break;
    }
    const bills::BillKind* k = bills::billKind(billType);
    // Unknown types and kinds outside the goods family get no fixed rows, leaving only column
    // rows.
    if (!k || k->family != bills::Family::Goods) return {};
    std::vector<int> head{qcBillDate};
    if (k->tradeUnit) head.push_back(qcTradeUnit);
    if (k->whOut || k->whIn) head.push_back(qcStorage);
    head.insert(head.end(), {qcGoodsSort, qcGoods});
    // Warehouses are compared by text: a kind with whOut "A" and whIn "B" adds qcStorageIn after
    // the people, while the same text on both sides counts as one warehouse.
    const bool twoWarehouses = k->whOut && k->whIn && qstrcmp(k->whOut, k->whIn) != 0;
    return twoWarehouses ? with(head, {qcStorageIn}) : with(head);
}

// Only visible columns qualify, and only those tagged -100 or above 0; tag 0 columns never get a
// condition row.
bool filterable(const DBGridColumn& c) { return c.visible && (c.tag == -100 || c.tag > 0); }

void appendColumnRow(ClientDataSet& ds, int index, const DBGridColumn& c) {
    // The row ID is qcColumnFirst plus the column's position in the grid, so skipped columns leave
    // gaps: columns 0 and 3 give qcColumnFirst and qcColumnFirst + 3.
    AppendConditionRow(ds, qcColumnFirst + index);
    ds.fieldByName(QStringLiteral("FieldName")).setValue(Variant(c.fieldName));
    ds.fieldByName(QStringLiteral("ShowName")).setValue(Variant(c.titleHint));
    const bool text = c.tag == -100;
    // Columns tagged -100 start with QueryType 2 and "包含"; all others start with 1 and "等于".
    ds.fieldByName(QStringLiteral("QueryType")).setValue(Variant(int32_t(text ? 2 : 1)));
    ds.fieldByName(QStringLiteral("QueryTypeStr")).setValue(Variant(text ? QStringLiteral("包含") : QStringLiteral("等于")));
    ds.post();
}

// Loads a packet (or creates an empty condition set when it carries none).
void openConditions(ClientDataSet& ds, const Variant& packet) {
    // A variant that carries no packet, such as a null one, gets an empty set with the condition
    // fields.
    if (packet.packet())
        ds.setData(packet);
    else
        ds.createDataSet(conditionFields());
}

// Steps of the single-condition setters: without the column rows, the row of `id` edited.
template <class Edit>
void setCondition(Variant& packet, int id, Edit edit) {
    ClientDataSet ds;
    openConditions(ds, packet);
    // Column rows are dropped before the edit, so the packet written back lacks them even when no
    // row has `id`. In that case nothing else changes.
    ClearColumnConditions(ds);
    if (ds.locate(QStringLiteral("ID"), Variant(int32_t(id)))) {
        ds.edit();
        edit(ds);
        ds.post();
    }
    packet = ds.data();
}

}  // namespace

// The row is left being appended; the caller fills its other fields and posts it.
void AppendConditionRow(ClientDataSet& ds, int conditionId) {
    ds.append();
    ds.fieldByName(QStringLiteral("ID")).setValue(Variant(int32_t(conditionId)));
}

void ClearColumnConditions(ClientDataSet& ds) {
    // The caller's filter text and its on/off state are saved and put back afterwards, so the set
    // looks as before apart from the removed rows.
    const QString before = ds.filter();
    const bool wasFiltered = ds.filtered();
    ds.setFilter(QStringLiteral("ID >= 100"));
    ds.setFiltered(true);
    ds.first();
    while (!ds.isEmpty()) ds.deleteRecord();
    ds.setFiltered(false);
    ds.setFilter(before);
    ds.setFiltered(wasFiltered);
}

bool BuildReportConditions(int reportBillType, const DBGrid* grid, Variant& packet) {
    ClientDataSet ds;
    ds.createDataSet(conditionFields());
    for (int id : fixedRows(reportBillType)) {
        AppendConditionRow(ds, id);
        // For report bill type 11, when the client exists and its CostPerWarehouse is false, the
        // warehouse row carries "NoFenCang" in QueryStr.
        if (id == qcStorage && reportBillType == 11 && AppClient && !AppClient->CostPerWarehouse)
            ds.fieldByName(QStringLiteral("QueryStr")).setValue(Variant(QStringLiteral("NoFenCang")));
        ds.post();
    }
    if (grid) {
        const std::vector<DBGridColumn> cols = grid->columns();
        for (int i = 0; i < int(cols.size()); ++i)
            if (filterable(cols[size_t(i)])) appendColumnRow(ds, i, cols[size_t(i)]);
    }
    packet = ds.data();
    // Always answers true. The packet is replaced by a fresh set even if it held conditions
    // before.
    return true;
}

bool AddColumnConditions(const DBGrid* grid, Variant& packet) {
    ClientDataSet ds;
    openConditions(ds, packet);
    if (grid) {
        const std::vector<DBGridColumn> cols = grid->columns();
        for (int i = 0; i < int(cols.size()); ++i) {
            const DBGridColumn& c = cols[size_t(i)];
            // A column is skipped when any row, fixed or column, already has its field name, so a
            // second call adds no repeats.
            if (!filterable(c) || ds.locate(QStringLiteral("FieldName"), Variant(c.fieldName))) continue;
            appendColumnRow(ds, i, c);
        }
    }
    packet = ds.data();
    return true;
}

void SetBillNumberCondition(Variant& packet, const QString& billNumber) {
    ClientDataSet ds;
    openConditions(ds, packet);
    ClearColumnConditions(ds);
    // The bill number row takes the first column ID and replaces every earlier column row; its
    // QueryType is 2 and QueryVal1 holds the number.
    AppendConditionRow(ds, qcColumnFirst);
    ds.fieldByName(QStringLiteral("FieldName")).setValue(Variant(QStringLiteral("BillNumber")));
    ds.fieldByName(QStringLiteral("ShowName")).setValue(Variant(QStringLiteral("单据编号")));
    ds.fieldByName(QStringLiteral("QueryType")).setValue(Variant(int32_t(2)));
    ds.fieldByName(QStringLiteral("QueryTypeStr")).setValue(Variant(QStringLiteral("等于")));
    ds.fieldByName(QStringLiteral("QueryVal1")).setValue(Variant(billNumber));
    ds.post();
    packet = ds.data();
}

void SetWarehouseCondition(Variant& packet, int warehouseIdx, const QString& warehouseName) {
    setCondition(packet, qcStorage, [&](ClientDataSet& ds) {
        // The warehouse IDX goes into QueryVal1 as text, QueryVal2 is cleared and the name goes
        // into QueryStr. The partner, goods and batch setters put their name or code into
        // QueryVal2 instead.
        ds.fieldByName(QStringLiteral("QueryVal1")).setValue(Variant(QString::number(warehouseIdx)));
        ds.fieldByName(QStringLiteral("QueryVal2")).setValue(Variant(QString()));
        ds.fieldByName(QStringLiteral("QueryStr")).setValue(Variant(warehouseName));
    });
}

namespace {
void setIdxName(Variant& packet, int id, int idx, const QString& name) {
    setCondition(packet, id, [&](ClientDataSet& ds) {
        ds.fieldByName(QStringLiteral("QueryVal1")).setValue(Variant(QString::number(idx)));
        ds.fieldByName(QStringLiteral("QueryVal2")).setValue(Variant(name));
    });
}
}  // namespace

void SetTradeUnitCondition(Variant& packet, int idx, const QString& name) { setIdxName(packet, qcTradeUnit, idx, name); }
void SetGoodsCondition(Variant& packet, int idx, const QString& name) { setIdxName(packet, qcGoods, idx, name); }
void SetBatchCondition(Variant& packet, int idx, const QString& code) { setIdxName(packet, qcBatch, idx, code); }

bool AskQuerySetConditions(int callerCode, Variant& packet) {
    const auto& f = sharedOpeners().editQueryConditions;
    // With no editor registered the answer is false, the same as a cancelled dialog.
    return f ? f(callerCode, packet) : false;
}

bool AskReportConditions(Variant& packet, const Variant& further) {
    const auto& f = sharedOpeners().editQueryParams;
    return f ? f(packet, further) : false;
}

QDate GetFirstDayOfMonth() {
    const QDate today = QDate::currentDate();
    // Any day of a month gives day 1 of that month and year, taken from the system clock's current
    // date.
    return QDate(today.year(), today.month(), 1);
}

// ---------------------------------------------------------------- tables

QString ReportTitle(int reportNo) {
    // A report number missing from the table answers an empty title; this includes 152, 156, 160
    // and 164, which GetReportBillType does map.
    static const std::map<int, const char*> titles{
        {23, "采购订单汇总_单位"},
        {24, "采购订单汇总_单号"},
        {25, "采购开单汇总_单位"},
        {26, "采购开单汇总_单号"},
        {27, "采购订单汇总_货品"},
        {28, "采购订单明细"},
        {29, "采购开单汇总_货品"},
        {30, "采购开单明细"},
        {31, "采购退货汇总_单位"},
        {32, "采购退货汇总_单号"},
        {33, "采购退货汇总_货品"},
        {34, "采购退货明细"},
        {35, "销售订单汇总_单位"},
        {36, "销售订单汇总_单号"},
        {37, "销售开单汇总_单位"},
        {38, "销售开单汇总_单号"},
        {39, "销售订单汇总_货品"},
        {40, "销售订单明细"},
        {41, "销售开单汇总_货品"},
        {42, "销售开单明细"},
        {43, "销售退货汇总_单位"},
        {44, "销售退货汇总_单号"},
        {45, "销售退货汇总_货品"},
        {46, "销售退货明细"},
        {151, "领料汇总按仓库"},
        {153, "领料汇总按货品"},
        {154, "领料明细"},
        {155, "退料汇总按仓库"},
        {157, "退料汇总按货品"},
        {158, "退料明细"},
        {159, "其他收货汇总按仓库"},
        {161, "其他收货汇总按货品"},
        {162, "其他收货明细按货品"},
        {163, "其他发货汇总按仓库"},
        {165, "其他发货汇总按货品"},
        {166, "其他发货明细按仓库"},
        {167, "产品进仓汇总"},
        {168, "产品进仓明细"},
        {169, "库存调拨汇总"},
        {170, "库存调拨明细"},
        {171, "库存盘点汇总"},
        {172, "库存盘点明细"},
        {173, "库存调价汇总"},
        {174, "库存调价明细"},
        {193, "流水账"},
        {210, "待处理"},
        {898, "货品批次明细"},
        {899, "货品批次汇总"},
        {996, "拆卸单明细"},
        {997, "拆卸单汇总"},
        {998, "组装单明细"},
        {999, "组装单汇总"},
    };
    const auto it = titles.find(reportNo);
    return it == titles.end() ? QString() : QString::fromUtf8(it->second);
}

// Numbers not listed pass through unchanged, so 193, 210, 898 and 899 reach fixedRows as their own
// bill types. Report 41, for example, gives 14.
int GetReportBillType(int n) {
    switch (n) {
        case 23:
        case 24:
        case 27:
        case 28:
            return 1;
        case 25:
        case 26:
        case 29:
        case 30:
            return 2;
        case 31:
        case 32:
        case 33:
        case 34:
            return 10;
        case 35:
        case 36:
        case 39:
        case 40:
            return 15;
        case 37:
        case 38:
        case 41:
        case 42:
            return 14;
        case 43:
        case 44:
        case 45:
        case 46:
            return 16;
        case 151:
        case 152:
        case 153:
        case 154:
            return 5;
        case 155:
        case 156:
        case 157:
        case 158:
            return 6;
        case 159:
        case 160:
        case 161:
        case 162:
            return 7;
        case 163:
        case 164:
        case 165:
        case 166:
            return 8;
        case 167:
        case 168:
            return 9;
        case 169:
        case 170:
            return 12;
        case 171:
        case 172:
            return 13;
        case 173:
        case 174:
            return 11;
        case 996:
        case 997:
            return 209;
        case 998:
        case 999:
            return 208;
        default:
            return n;
    }
}

// Each summary points one level down: 23 gives 24, 24 gives 28, and 28 gives 0, as does every
// number not listed.
int GetDetailReport(int n) {
    switch (n) {
        case 23:
        case 27:
            return 24;
        case 24:
            return 28;
        case 25:
        case 29:
            return 26;
        case 26:
            return 30;
        case 31:
        case 33:
            return 32;
        case 32:
            return 34;
        case 35:
        case 39:
            return 36;
        case 36:
            return 40;
        case 37:
        case 41:
            return 38;
        case 38:
            return 42;
        case 43:
        case 45:
            return 44;
        case 44:
            return 46;
        case 151:
        case 153:
            return 154;
        case 155:
        case 157:
            return 158;
        case 159:
        case 161:
            return 162;
        case 163:
        case 165:
            return 166;
        case 167:
            return 168;
        case 169:
            return 170;
        case 171:
            return 172;
        case 173:
            return 174;
        case 899:
            return 898;
        case 997:
            return 996;
        case 999:
            return 998;
        default:
            return 0;
    }
}

IFormInformation* CreateReportForm(int reportNo) {
    const auto& f = sharedOpeners().showNumberedReport;
    // Answers nullptr when no unit filled the opener.
    return f ? f(reportNo) : nullptr;
}

void OpenReportWithConditions(int reportNo, const Variant& conditions) {
    const auto& f = sharedOpeners().showNumberedReportWith;
    // Nothing opens when no opener is registered. Otherwise the window it builds is shown modally
    // and freed when it closes.
    if (f) ShowModalAndFree(f(reportNo, conditions));
}

}  // namespace belq
