#pragma once
// The opener table of the shared services: the windows, dialogs and pickers that other units build
// (master data, bills, stock queries, reports, grid layout editor) and that the shared routines open
// for the bill and report windows. Each unit fills its entries when it is linked in (usually from its
// registration routine). An empty entry opens nothing: a picker answers "nothing chosen", an opener
// answers no window.

#include "FormInformation.h"
#include "Variant.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace belq {

class ClientDataSet;
class DBGrid;

// A goods line handed to the batch editor.
struct TGoodInfo {
    int goodsIdx = 0;
    QString goodsCode;
    QString goodsName;
    QString goodsSpec;
    QString goodsUnit;
};

// A bill window opener: (open-existing flag, bill IDX, further argument) -> the window, not shown yet,
// or nullptr after its own refusal. The caller shows it modally and frees it.
using BillOpener = std::function<QWidget*(bool openExisting, int billIdx, int further)>;

// A window built from arguments handed through unchanged (stock in/out query modes).
using ArgsWindowOpener = std::function<QWidget*(const VariantList& args)>;

struct SharedOpeners {
    // ---- Bill windows by opener name ("ShowStockOrder", "ShowSaleBill", ...; see BillOpenerName).
    std::map<QString, BillOpener> bills;

    // ---- Record cards and editors
    std::function<void(int tradeUnitIdx)> openTradeUnit;                                  // read-only partner card
    std::function<void(int goodsIdx)> showGoodsInfo;                                      // read-only goods viewer
    std::function<bool(int tradeUnitIdx, int sortIdx, bool readOnly)> showTradeUnitInfo;  // true when saved
    std::function<bool(int goodsIdx, int sortIdx, bool readOnly)> editGoods;              // true when saved
    // The category name dialog: true when confirmed (name holds the typed name).
    std::function<bool(int treeKind, QString& name)> editSortName;

    // ---- Bill reference chain and stock in/out query
    std::function<void(int billType, int billIdx)> showBillRelation;
    ArgsWindowOpener storageGroupQuery, storageGoodsSummary, storageGoodsDetail;

    // ---- Pickers (true when something was chosen)
    std::function<bool(int& idx, QString& name)> selectTradeUnit;  // single partner
    std::function<bool(int& idx, QString& name)> selectWarehouse;
    std::function<bool(QString& idxList, QString& nameList)> selectTradeUnitList;
    std::function<bool(int&idx, QString&name)> selectArea, selectTradeUnitSort, selectGoodsSort;
    // Answers the chosen batch's IDX (0 or less: nothing chosen).
    std::function<int(int warehouseIdx, int goodsIdx, QString& batchCode, double& usable, double& price, int flag)> selectBatch;
    std::function<bool(int warehouseIdx, int goodsIdx, Variant& batches)> selectBatches;
    // The goods picker over FindGoodsParams: the packet of picked goods rows (see FindGoods).
    std::function<void(Variant& picked)> findGoods;
    // Money accounts: the picker (0 when cancelled) and the list (the row current when it closes).
    std::function<int(const Variant& accounts, int userIdx)> selectAccount;
    std::function<int()> findAccount;
    // The open sales or purchase bills ticked to settle: `result` holds the packet with the ticks after
    // "确定" and stays unassigned otherwise.
    std::function<void(const Variant&bills, Variant&result)> findSaleBill, findStockBill;
    // An income (kind 1) or expense (kind 2) item: its IDX, 0 when none was chosen.
    std::function<int(int kind)> selectAccountItem;

    // ---- Numbered reports and their condition dialogs
    std::function<IFormInformation*(int reportNo)> showNumberedReport;
    std::function<QWidget*(int reportNo, const Variant& conditions)> showNumberedReportWith;
    std::function<bool(int callerCode, Variant& conditions)> editQueryConditions;
    std::function<bool(Variant& conditions, const Variant& further)> editQueryParams;

    // ---- Grid layout editor
    std::function<void(int gridId, DBGrid* liveGrid)> showGridConfig;
    std::function<void(int gridId, DBGrid* liveGrid)> saveGridLayout;

    // ---- Pickers and hand-overs of the goods bills
    // The bill finder of a bill type: the chosen bill's IDX, or -1.
    std::function<int(int billType)> findBill;
    // The quote dialog over a partner's quotable bills of a kind: the ticked lines (a packet, possibly
    // without rows) and the remark of the bill selected; `lines` stays unassigned when it was closed.
    std::function<void(int partnerIdx, int warehouseIdx, int quoteKind, Variant& lines, QString& remark)> quoteOrder;
    // A new receipt for a sales bill, a new payment for a purchase bill, shown modally: 1 when shown.
    std::function<int(ClientDataSet&header, bool openExisting, int billIdx)> newGatherFromSale, newPaymentFromStock;
    // The same for a sales return (a receipt paying money back) and a purchase return.
    std::function<int(ClientDataSet&header, bool openExisting, int billIdx)> newGatherFromRecedeSale, newPaymentFromReStock;
};

// The one table of the program.
SharedOpeners& sharedOpeners();

// Shows a window modally and frees it when it closes (a dialog through exec, any other window as an
// application-modal window with its own event loop).
void ShowModalAndFree(QWidget* window);

}  // namespace belq
