#pragma once
// Shared openers, pickers and loaders of the bill and report windows: the goods picker's parameter
// block, record cards and editors, bills by type, the stock in/out query modes, pickers that write
// into a data set, pickers that only forward, and loaders of common lookup lists.

#include "Openers.h"
#include "Variant.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QComboBox;

namespace belq {

class ClientDataSet;

// ---- Goods picker parameters
struct TGetGoodParam {
    int FindGoodsStmIdx = -1;
    bool FindGoodsSingle = false;
    QString FindGoodsText;
    bool FindGoodsByCode = false;
    bool FindGoodsByName = false;
    bool FindGoodsByBarcode = false;
    int FindGoodsTradeUnitIdx = -1;
    int FindGoodsPriceKind = -1;
    bool FindGoodsShowWindow = true;
    bool FindGoodsBySpec = false;
    bool FindGoodsByZiDingYi1 = false;
    bool FindGoodsByZiDingYi2 = false;
    bool FindGoodsByZiDingYi3 = false;
};
extern TGetGoodParam FindGoodsParams;
void ResetFindGoodsParams();
// key = "," + upper-case field name + ","; sets the matching flag, never clears one.
void SetGoodsSearchField(const QString& fieldKey);
// Runs the goods picker with FindGoodsParams and resets them. The packet holds the picked goods, one
// row per goods (GOODSIDX, GOODCODE, GOODNAME, GOODUNIT, COSTPRICE, AGIO, COSTCHCKIDX, UNITPRICE,
// GOODSPEC, NUMBER, PINYINCODE, tiaoma, zidingyi1-3, LINGSHOUJIA, PIFAJIA, HUIYUANJIA, CUXIAOJIA,
// CAIGOUJIA, UnitRate, isMUnit); no row when nothing was picked.
void FindGoods(Variant& picked);
// The first goods the picker returns.
struct PickedGoods {
    int idx = 0;
    QString name;
    QString spec;
};
// Runs the goods picker for a single goods; nothing when none was picked.
std::optional<PickedGoods> FindSingleGoods();

// ---- Record cards and editors
void OpenTradeUnitCard(const QString& tradeUnitIdx);
void OpenGoodsCard(const QString& goodsIdx);
bool EditTradeUnitRecord(int tradeUnitIdx, int sortIdx);
bool EditGoodsRecord(int goodsIdx, int sortIdx);

// ---- Bills by type
struct BillOpenerEntry {
    int billType;
    const char* opener;  // key of SharedOpeners::bills
    bool further;        // the opener takes a fourth argument, which is 1
};
// The bill types with a window, from the bill catalogue.
const std::vector<BillOpenerEntry>& BillOpenerTable();
// The opener name of a bill type; empty for a type without a window.
QString BillOpenerName(int billType);
// Opens the bill in its own window, modally; false when nothing was shown.
bool OpenBillByType(int billType, int billIdx);
void OpenBillRelations(int billType, int billIdx);

// ---- Stock in/out query modes (arguments handed through unchanged)
bool OpenStorageGroupQuery(const VariantList& args);
bool OpenStorageGoodsSummary(const VariantList& args);
bool OpenStorageGoodsDetail(const VariantList& args);

// ---- Pickers that write into a data set
bool PickTradeUnitInto(ClientDataSet& dataSet, const QString& idxField, const QString& nameField);
bool PickWarehouseInto(ClientDataSet& dataSet, const QString& idxField, const QString& nameField);

// ---- Pickers that only forward
bool PickTradeUnitsForQuery(QString& idxList, QString& nameList);
bool PickArea(int& idx, QString& name);
bool PickTradeUnitSort(int& idx, QString& name);
bool PickGoodsSort(int& idx, QString& name);
bool PickBatch(int warehouseIdx, int goodsIdx, int& batchIdx, QString& batchCode, double& usable, double& price);
bool PickBatches(int warehouseIdx, int goodsIdx, Variant& batches);
bool AskValue(const QString& caption, const QString& prompt, QString& value, QString& checkValue, const QString& checkCaption, bool showCheck);

// ---- Loaders (a failed query leaves the fixed items, or the data set unchanged)
bool LoadUsers(Variant& packet);
void FillWarehouseCombo(QComboBox* combo, bool withAll);
void FillDepartmentCombo(QComboBox* combo);
void FillEmployeeCombo(QComboBox* combo, int departmentIdx);
void FillUserCombo(QComboBox* combo);
void LoadWarehouses(ClientDataSet& dataSet);
void LoadUnits(ClientDataSet& dataSet);
void LoadCostMethods(ClientDataSet& dataSet);
void LoadDepartmentsAndOperators(ClientDataSet& departments, ClientDataSet& operators);
void LoadInvoiceTypes(ClientDataSet& dataSet);
void LoadPaymentAccounts(ClientDataSet& dataSet);
void LoadBalanceModes(ClientDataSet& dataSet);

}  // namespace belq
