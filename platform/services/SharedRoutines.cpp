/*
 * Provides the shared openers, pickers and loaders that bill and report windows call. Most
 * routines look up a callback in the process-wide SharedOpeners table and do nothing, or return
 * false, when that callback is unset. The goods picker reads the global FindGoodsParams block and
 * resets it after each run, so callers must set it before every call. Bill, query and card windows
 * go through ShowModalAndFree, which runs them modally and deletes them. The loaders fill combos
 * and data sets from account queries or server commands, and leave the target as it was when the
 * fetch fails.
 */
#include "SharedRoutines.h"

#include "AppClient.h"
#include "BillCatalogue.h"
#include "ClientDataSet.h"
#include "FrmXxx.h"
#include "QueryServer.h"
#include "SmallDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace belq {

// ---------------------------------------------------------------- opener table

SharedOpeners& sharedOpeners() {
    // Built on first use and kept for the whole process; each routine below reads its callbacks
    // from here.
    static SharedOpeners table;
    return table;
}

// Takes ownership of the window and deletes it before returning, whether the user closed it or
// something else destroyed it.
void ShowModalAndFree(QWidget* window) {
    if (!window) return;
    // A dialog has its own modal loop, so exec() is enough and the dialog can be deleted right
    // after it.
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        delete dialog;
        return;
    }
    // The guard becomes null if the window is destroyed while the loop runs, which prevents a
    // second delete below.
    QPointer<QWidget> guard(window);
    // Delete-on-close is turned off so that closing only hides the window, and this function stays
    // the one place that deletes it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Ends the local loop when the window closes or hides; it returns false so the window still
    // handles the event itself.
    struct Watch : QObject {
        QEventLoop* loop;
        explicit Watch(QEventLoop* l) : loop(l) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close || e->type() == QEvent::Hide) loop->quit();
            return false;
        }
    } watch(&loop);
    window->installEventFilter(&watch);
    // If the window is destroyed while the loop runs, the loop ends instead of waiting forever.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // A window that hid itself while being shown never enters the loop and is deleted at once.
    if (window->isVisible()) loop.exec();
    if (guard) {
        guard->removeEventFilter(&watch);
        delete guard.data();
    }
}

// ---------------------------------------------------------------- goods picker parameters

TGetGoodParam FindGoodsParams;

// Restores every field to its declared default, e.g. no warehouse (-1), no search flags and the
// window shown.
void ResetFindGoodsParams() { FindGoodsParams = TGetGoodParam{}; }

void SetGoodsSearchField(const QString& key) {
    TGetGoodParam& p = FindGoodsParams;
    // Keys must match exactly, commas included; an unknown key changes nothing.
    if (key == QLatin1String(",GOODNAME,"))
        p.FindGoodsByName = true;
    else if (key == QLatin1String(",GOODCODE,"))
        p.FindGoodsByCode = true;
    else if (key == QLatin1String(",TIAOMA,"))
        p.FindGoodsByBarcode = true;
    else if (key == QLatin1String(",GOODSPEC,"))
        p.FindGoodsBySpec = true;
    else if (key == QLatin1String(",ZIDINGYI1,"))
        p.FindGoodsByZiDingYi1 = true;
    else if (key == QLatin1String(",ZIDINGYI2,"))
        p.FindGoodsByZiDingYi2 = true;
    else if (key == QLatin1String(",ZIDINGYI3,"))
        p.FindGoodsByZiDingYi3 = true;
}

// The parameters are reset even when no picker is registered, so each call starts from defaults
// unless the caller sets them again.
void FindGoods(Variant& picked) {
    if (sharedOpeners().findGoods) sharedOpeners().findGoods(picked);
    ResetFindGoodsParams();
}

// The single flag has to be set before FindGoods, because FindGoods resets the whole block
// afterwards.
std::optional<PickedGoods> FindSingleGoods() {
    FindGoodsParams.FindGoodsSingle = true;
    Variant picked;
    FindGoods(picked);
    const DataPacket* p = picked.packet();
    if (!p || p->rows.empty()) return std::nullopt;
    // A column missing from the packet yields an empty Variant, so the result holds idx 0 or an
    // empty text rather than failing.
    const auto value = [&](const char* f) {
        const int i = p->fieldIndex(QString::fromLatin1(f));
        return i >= 0 ? p->rows.front()[size_t(i)] : Variant();
    };
    return PickedGoods{value("GOODSIDX").toInt(), value("GOODNAME").toString(), value("GOODSPEC").toString()};
}

// ---------------------------------------------------------------- cards and editors

namespace {
// Text that is not a whole number gives 0, so " 12 " becomes 12 while "" or "abc" becomes 0, and
// the card openers then do nothing.
int toIdx(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}
}  // namespace

void OpenTradeUnitCard(const QString& tradeUnitIdx) {
    const int idx = toIdx(tradeUnitIdx);
    if (idx > 0 && sharedOpeners().openTradeUnit) sharedOpeners().openTradeUnit(idx);
}

void OpenGoodsCard(const QString& goodsIdx) {
    const int idx = toIdx(goodsIdx);
    if (idx > 0 && sharedOpeners().showGoodsInfo) sharedOpeners().showGoodsInfo(idx);
}

// The third argument passed to the editor is always false here; a missing editor counts as "not
// edited".
bool EditTradeUnitRecord(int tradeUnitIdx, int sortIdx) {
    const auto& f = sharedOpeners().showTradeUnitInfo;
    return f ? f(tradeUnitIdx, sortIdx, false) : false;
}

bool EditGoodsRecord(int goodsIdx, int sortIdx) {
    const auto& f = sharedOpeners().editGoods;
    return f ? f(goodsIdx, sortIdx, false) : false;
}

// ---------------------------------------------------------------- bills

const std::vector<BillOpenerEntry>& BillOpenerTable() {
    // Built once, on the first call, from the bill catalogue. It keeps only kinds that have an
    // opener; further is true when the kind's openerArg is non-zero.
    static const std::vector<BillOpenerEntry> table = [] {
        std::vector<BillOpenerEntry> t;
        for (const bills::BillKind& k : bills::kBillKinds)
            if (k.opener) t.push_back({k.type, k.opener, k.openerArg != 0});
        return t;
    }();
    return table;
}

QString BillOpenerName(int billType) {
    for (const BillOpenerEntry& e : BillOpenerTable())
        if (e.billType == billType) return QString::fromLatin1(e.opener);
    return QString();
}

// Only the first table entry with a matching type is tried. If its opener is missing or returns no
// window, the result is false and later entries are not consulted.
bool OpenBillByType(int billType, int billIdx) {
    // A row that names no bill (a move of a bill the user may not see carries key 0) opens nothing.
    if (billIdx <= 0) return false;
    for (const BillOpenerEntry& e : BillOpenerTable()) {
        if (e.billType != billType) continue;
        const auto it = sharedOpeners().bills.find(QString::fromLatin1(e.opener));
        if (it == sharedOpeners().bills.end() || !it->second) return false;
        // The opener receives true, the bill key, and 1 or 0 as its further argument.
        QWidget* window = it->second(true, billIdx, e.further ? 1 : 0);
        if (!window) return false;
        // A bill the user may not see loads as none: the window refuses it as its view check does, and
        // nothing opens (never an empty bill window).
        if (const auto* bill = qobject_cast<TFRM_XXX*>(window); bill && bill->ShownBillIdx() >= 0 && bill->ShownBillIdx() != billIdx) {
            const QString caption = window->windowTitle();
            delete window;
            TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), caption, 1);
            return false;
        }
        ShowModalAndFree(window);
        return true;
    }
    return false;
}

void OpenBillRelations(int billType, int billIdx) {
    if (billIdx > 0 && sharedOpeners().showBillRelation) sharedOpeners().showBillRelation(billType, billIdx);
}

namespace {
// Hands the arguments to the opener unchanged; a missing opener or a null window means nothing was
// shown.
bool openWith(const ArgsWindowOpener& opener, const VariantList& args) {
    if (!opener) return false;
    QWidget* w = opener(args);
    if (!w) return false;
    ShowModalAndFree(w);
    return true;
}
}  // namespace

bool OpenStorageGroupQuery(const VariantList& args) { return openWith(sharedOpeners().storageGroupQuery, args); }
bool OpenStorageGoodsSummary(const VariantList& args) { return openWith(sharedOpeners().storageGoodsSummary, args); }
bool OpenStorageGoodsDetail(const VariantList& args) { return openWith(sharedOpeners().storageGoodsDetail, args); }

// ---------------------------------------------------------------- pickers into a data set

namespace {
// The picker receives the field's current key through its in/out idx. Choosing the same key,
// cancelling, or a read-only set changes nothing and returns false.
bool pickInto(ClientDataSet& ds, const QString& idxField, const QString& nameField, const std::function<bool(int&, QString&)>& picker, bool reEdit) {
    if (ds.readOnly()) return false;
    const int current = toIdx(ds.fieldByName(idxField).asString());
    if (!picker) return false;
    int idx = current;
    QString name;
    if (!picker(idx, name) || idx == current) return false;
    ds.edit();
    ds.fieldByName(idxField).setValue(Variant(int32_t(idx)));
    // Setting the key may leave the set outside Edit or Insert. With reEdit, the set goes back
    // into edit before the name is written, so the name lands on the same record.
    if (reEdit && ds.state() != DataSetState::Edit && ds.state() != DataSetState::Insert) ds.edit();
    ds.fieldByName(nameField).setValue(Variant(name));
    return true;
}
}  // namespace

bool PickTradeUnitInto(ClientDataSet& ds, const QString& idxField, const QString& nameField) {
    return pickInto(ds, idxField, nameField, sharedOpeners().selectTradeUnit, false);
}

bool PickWarehouseInto(ClientDataSet& ds, const QString& idxField, const QString& nameField) {
    return pickInto(ds, idxField, nameField, sharedOpeners().selectWarehouse, true);
}

// ---------------------------------------------------------------- forwarding pickers

namespace {
// Calls a picker the program may not have set (then nothing is picked).
template <class F, class... Args>
bool pickWith(const F& picker, Args&... args) {
    // The picker's own result is converted to bool; an unset picker counts as nothing picked.
    return picker ? bool(picker(args...)) : false;
}
}  // namespace

bool PickTradeUnitsForQuery(QString& idxList, QString& nameList) { return pickWith(sharedOpeners().selectTradeUnitList, idxList, nameList); }
bool PickArea(int& idx, QString& name) { return pickWith(sharedOpeners().selectArea, idx, name); }
bool PickTradeUnitSort(int& idx, QString& name) { return pickWith(sharedOpeners().selectTradeUnitSort, idx, name); }
bool PickGoodsSort(int& idx, QString& name) { return pickWith(sharedOpeners().selectGoodsSort, idx, name); }
// The selector returns the picked batch key and fills the code, usable quantity and price; any key
// of 0 or below means no batch.
bool PickBatch(int warehouseIdx, int goodsIdx, int& batchIdx, QString& batchCode, double& usable, double& price) {
    const auto& f = sharedOpeners().selectBatch;
    if (!f) return false;
    batchIdx = f(warehouseIdx, goodsIdx, batchCode, usable, price, 0);
    return batchIdx > 0;
}
bool PickBatches(int warehouseIdx, int goodsIdx, Variant& batches) { return pickWith(sharedOpeners().selectBatches, warehouseIdx, goodsIdx, batches); }
bool AskValue(const QString& caption, const QString& prompt, QString& value, QString& checkValue, const QString& checkCaption, bool showCheck) {
    return InputEditValue(caption, prompt, value, checkValue, checkCaption, showCheck);
}

// ---------------------------------------------------------------- loaders

bool LoadUsers(Variant& packet) {
    // ok is set by the server command itself; OleCheck covers only the outcome of the call.
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, packet, QStringLiteral("QUSERGetUser"), ok));
    return ok;
}

namespace {
// Items "text / object IDX" from a query; `noneSelected` leaves the combo without a selection.
void fillCombo(QComboBox* combo, const QString& sql, const QString& textField, bool withAll, bool noneSelected) {
    // The combo is cleared first, so a failed query leaves only the fixed "all" item, or nothing
    // at all.
    combo->clear();
    // This fixed first item carries 0 as its data, ahead of the queried rows.
    if (withAll) combo->addItem(QStringLiteral("全部仓库"), 0);
    Variant data;
    if (QueryAccountSQL(sql, data) && data.packet()) {
        const DataPacket* p = data.packet();
        const int idx = p->fieldIndex(QStringLiteral("IDX"));
        const int text = p->fieldIndex(textField);
        // Rows are added only when both the IDX column and the text column exist; each item's data
        // is the row's IDX.
        if (idx >= 0 && text >= 0)
            for (const VariantList& r : p->rows) combo->addItem(r[size_t(text)].toString(), r[size_t(idx)].toInt());
    }
    // On an editable combo, index -1 alone can leave old text in the editor, so the text is
    // cleared as well.
    if (noneSelected) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable()) combo->setEditText(QString());
    } else if (combo->count() > 0) {
        combo->setCurrentIndex(0);
    }
}

void loadInto(ClientDataSet& ds, const QString& sql) {
    Variant data;
    if (QueryAccountSQL(sql, data)) ds.setData(data);
}

// Unlike loadInto, this runs a named server command; when ok comes back false, the data set keeps
// its previous data.
void loadByCommand(ClientDataSet& ds, const QString& command) {
    Variant data;
    bool ok = false;
    OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, command, ok));
    if (ok) ds.setData(data);
}
}  // namespace

void FillWarehouseCombo(QComboBox* combo, bool withAll) {
    fillCombo(combo, QStringLiteral("SELECT IDX, STMNAM FROM DEIM_STM WHERE IsStop = 0"), QStringLiteral("STMNAM"), withAll, false);
}

void FillDepartmentCombo(QComboBox* combo) {
    fillCombo(combo, QStringLiteral("SELECT IDX, DepartmentName FROM BEIM_DEPARTMENT"), QStringLiteral("DepartmentName"), false, true);
}

void FillEmployeeCombo(QComboBox* combo, int departmentIdx) {
    QString sql = QStringLiteral("SELECT IDX, EMPLOYEENAME FROM BEIM_EMPLOYEE WHERE IsStop = 0");
    // With department 5 this appends " AND DEPARTMENTIDX = 5"; zero or a negative value lists
    // employees of all departments.
    if (departmentIdx > 0) sql += QStringLiteral(" AND DEPARTMENTIDX = ") + QString::number(departmentIdx);
    fillCombo(combo, sql, QStringLiteral("EMPLOYEENAME"), false, true);
}

void FillUserCombo(QComboBox* combo) { fillCombo(combo, QStringLiteral("SELECT IDX, USRNAM FROM STM_USR"), QStringLiteral("USRNAM"), false, true); }

void LoadWarehouses(ClientDataSet& ds) { loadInto(ds, QStringLiteral("SELECT IDX,STMNAM FROM DEIM_STM")); }
void LoadUnits(ClientDataSet& ds) { loadInto(ds, QStringLiteral("SELECT IDX,UNIT FROM BEIM_UNIT")); }
void LoadCostMethods(ClientDataSet& ds) { loadInto(ds, QStringLiteral("SELECT IDX,COSTCOMPUTE,isDefault FROM BEIM_COSTCOMPUTE")); }

void LoadDepartmentsAndOperators(ClientDataSet& departments, ClientDataSet& operators) {
    Variant d, o;
    // Both sets are replaced only together, when the combined fetch succeeds.
    if (FetchDepartmentsAndOperators(d, o)) {
        departments.setData(d);
        operators.setData(o);
    }
}

void LoadInvoiceTypes(ClientDataSet& ds) { loadByCommand(ds, QStringLiteral("QBSCEGetInvoiceType")); }
void LoadPaymentAccounts(ClientDataSet& ds) { loadByCommand(ds, QStringLiteral("QBSCEGetPaymentAccount")); }
void LoadBalanceModes(ClientDataSet& ds) { loadByCommand(ds, QStringLiteral("QBSCEGetBalanceMode")); }

}  // namespace belq
