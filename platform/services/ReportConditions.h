#pragma once
// Condition packets of the numbered journal reports and the fixed tables of those reports: titles,
// bill types and drill-down targets; and the entry points that open a numbered report.

#include "FormInformation.h"
#include "Variant.h"

#include <QDate>
#include <QString>

namespace belq {

class ClientDataSet;
class DBGrid;

// Condition row ids.
enum TQueryCondId : int {
    qcBillDate = 1,
    qcTradeUnit = 2,
    qcStorage = 3,
    qcGoodsSort = 4,
    qcGoods = 5,
    qcBillType = 6,
    qcBillState = 7,
    qcDepartment = 10,
    qcOperator = 11,
    qcBillMaker = 12,
    qcAuditor = 13,
    qcStorageIn = 15,
    qcBatch = 16,
    qcBatchDetail = 99,
    qcColumnFirst = 100,
};

// ---- Condition packets
bool BuildReportConditions(int reportBillType, const DBGrid* grid, Variant& packet);
bool AddColumnConditions(const DBGrid* grid, Variant& packet);
void AppendConditionRow(ClientDataSet& dataSet, int conditionId);
void ClearColumnConditions(ClientDataSet& dataSet);
void SetBillNumberCondition(Variant& packet, const QString& billNumber);
void SetWarehouseCondition(Variant& packet, int warehouseIdx, const QString& warehouseName);
void SetTradeUnitCondition(Variant& packet, int tradeUnitIdx, const QString& tradeUnitName);
void SetGoodsCondition(Variant& packet, int goodsIdx, const QString& goodsName);
void SetBatchCondition(Variant& packet, int batchIdx, const QString& batchCode);
bool AskQuerySetConditions(int callerCode, Variant& packet);
bool AskReportConditions(Variant& packet, const Variant& further);
QDate GetFirstDayOfMonth();

// ---- Report tables
QString ReportTitle(int reportNo);
int GetReportBillType(int reportNo);
int GetDetailReport(int reportNo);

// ---- Opening numbered reports
IFormInformation* CreateReportForm(int reportNo);
void OpenReportWithConditions(int reportNo, const Variant& conditions);

}  // namespace belq
