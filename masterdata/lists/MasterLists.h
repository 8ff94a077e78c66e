#pragma once
// The flat master lists on the single-table list base: warehouses, areas, departments, workshops,
// invoice types, balance modes, money accounts, the five simple item lists and the two user-link
// lists. Each list is one row of the configuration table in MasterLists.cpp (caption, commands,
// table, rights object, columns, add dialog, export, stop filter, placement); warehouses and money
// accounts add their own delete, stop and save rules.

#include "FrmDanyi.h"

#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;

namespace belq::masterdata {

struct ListColumn {
    const char* field;
    const char* title;
    int width;
    bool readOnly = false;
};

// How a list adds a row.
enum class AddStep {
    Base,      // the base's empty row, typed into the grid
    CodeName,  // the code and name dialog (warehouses, departments, workshops)
    Name,      // the one-field dialog (invoice types, balance modes)
    Account,   // the money-account dialog (name and code)
};

struct ListConfig {
    const char* key;  // dispatcher key and window class
    const char* caption;
    const char* queryCommand;
    const char* queryByUser;  // for users who are not system users; nullptr: the same command
    const char* updateCommand;
    const char* table;
    int rightsObject;            // 0: no rights test
    const char* refusalCaption;  // caption of the rights refusals
    std::vector<ListColumn> columns;
    AddStep add = AddStep::Base;
    const char* codeField = nullptr;  // the code and name fields of the add dialogs
    const char* nameField = nullptr;
    const char* exportTitle = nullptr;  // nullptr: no export
    bool stopFilter = false;
    bool fixedPlacement = false;
    bool rightsButtons = false;  // 添加 and 修改 ask for their rights first
};

// The list configurations by key; nullptr for an unknown key.
const ListConfig* listConfig(const QString& key);
const std::vector<ListConfig>& listConfigs();

class TMasterList : public TFRM_DANYI {
    Q_OBJECT
public:
    explicit TMasterList(const ListConfig& config, QWidget* parent = nullptr);

    const ListConfig& config() const { return cfg_; }

    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExport = nullptr;
    QCheckBox* chk1 = nullptr;  // "隐藏停用"
    bool FHideStopped = true;

    // The list's own 添加 and 修改 buttons (rights-tested where the list says so; the menu's 添加 runs the
    // add step without the question, askRight false).
    bool AddClicked(bool askRight = true);
    bool ModifyClicked();
    // 保存: SaveData, then both buttons enabled again.
    bool SaveClicked();
    void ApplyStopFilter();
    void StopFilterClicked();
    void ExportListToExcel();

    void LoadData(bool readOnly) override;

    // The add dialog's result for tests and callers: empty when cancelled.
    using AddDialogHook = std::function<QStringList(TMasterList&)>;
    static void setAddDialogHook(AddDialogHook hook);  // empty: the real dialogs

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void resizeEvent(QResizeEvent* e) override;
    QStringList runAddDialog();

    // Lists with a 停用 tick: the rows stopped as loaded, so that only a stop set in this edit is checked.
    QHash<int, bool> loadedStop_;
    void RememberLoadedStops();
    // SaveData of such a list: `check` sees each row stopped in this edit (row number and IDX), also
    // the rows the stop filter hides, and refuses the save with false; then the rows are saved and the
    // stopped ones filtered out again.
    bool SaveCheckingNewStops(const std::function<bool(int row, int idx)>& check);

    ListConfig cfg_;
};

// Warehouses: delete and stop refused while a bill names the warehouse or it holds stock.
class TFRM_BSC_Storge : public TMasterList {
    Q_OBJECT
public:
    explicit TFRM_BSC_Storge(QWidget* parent = nullptr);
    double FStockQuantity = 0;
    void LoadStockQuantity(int warehouseIdx);
    // What keeps the warehouse from being deleted or stopped, by the server's check that refuses the
    // save; a check that cannot run counts as a reference.
    enum class Use { Free = 0, Named = 1, Stocked = 2 };
    Use WarehouseUse(int warehouseIdx);
    bool DeleteRecord() override;
    bool SaveData() override;
    // The stop rule of the 停用 tick of warehouse `idx` (0: the current row); true when the tick stays.
    // A refused tick is taken back and its row stays current, also where 隐藏停用 hid it meanwhile.
    bool StopChanged(int idx = 0);
    void LoadData(bool readOnly) override;
};

// Money accounts: 001 to 003 and used accounts never deleted; no stop while a balance remains.
class TFRM_BSC_PAYMENTACCOUNT : public TMasterList {
    Q_OBJECT
public:
    explicit TFRM_BSC_PAYMENTACCOUNT(QWidget* parent = nullptr);
    double FReferenceCount = 0;
    void LoadReferenceCount(int accountIdx);
    // The balance of an account by name from "QQURYGetMoneyAccMtb"; 0 when unknown.
    double Balance(const QString& accountName);
    bool DeleteRecord() override;
    bool SaveData() override;
    // A click on the 停用 cell of the current row; false when refused.
    bool StopCellClicked();
    void LoadData(bool readOnly) override;
};

// User-warehouse and user-partner links: user and warehouse (partner) names through lookups.
class TUserLinkList : public TMasterList {
    Q_OBJECT
public:
    TUserLinkList(const ListConfig& config, bool warehouses, QWidget* parent = nullptr);
    ~TUserLinkList() override;
    ClientDataSet cdsUser, cdsOther;
    void LoadLookupLists();
    void LoadData(bool readOnly) override;

    // A name column, the lookup set it is chosen from, the name there, and the key it sets.
    struct Lookup {
        QString nameColumn;
        ClientDataSet* set;
        QString nameField;
        QString keyField;
    };
    const Lookup* lookupOf(const QString& field) const;
    DataSetModel* linkModel() const { return linkModel_; }

private:
    bool warehouses_;
    std::vector<Lookup> lookups_;
    DataSetModel* linkModel_ = nullptr;
};

// Openers by key (the dispatcher's), answering the window or nothing.
IFormInformation* OpenMasterList(const QString& key);

// The add dialogs. Empty list: cancelled.
QStringList AddWarehouse();
QStringList InputCodeName(const QString& caption, const QString& codeLabel, const QString& nameLabel, const QStringList& codes, const QString& duplicateText);
QStringList InputSingleName(const QString& caption, const QString& label);
QStringList InputPaymentAccount(ClientDataSet& list);
// The add dialogs' checks: the refusal text, empty when the input is taken.
QString CheckWarehouseInput(const QString& code, const QString& name, ClientDataSet& storages);
QString CheckCodeNameInput(const QString& code, const QString& name, const QStringList& codes, const QString& duplicateText);

}  // namespace belq::masterdata
