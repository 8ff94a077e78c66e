#pragma once
// TFRM_DANYI: the base of the windows that show and edit one server table as a flat list. The opener
// sets the read command, the write command and the table name and calls LoadData(true); the base then
// runs the whole cycle: viewing (read-only) list, 添加 / 修改 switch to editing in place, 保存 sends the
// data set's change delta with one write call and reloads, 删除 asks and saves at once, 刷新 reloads
// keeping the current row, and closing with pending changes asks whether to save them (changes the
// window made itself as it opened, TakeChangesAsUntouched, are saved with the next save but ask nothing).
//
// A read that fails (or answers anything but a table) leaves the list closed and the grid empty; an
// error text is never loaded as data. A save with no pending change sends nothing.

#include "ClientDataSet.h"
#include "FormParts.h"
#include "FrmRoot.h"

class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;

namespace belq {

class DBGrid;
class DataSetModel;

class TFRM_DANYI : public TFRM_ROOT {
    Q_OBJECT
public:
    explicit TFRM_DANYI(QWidget* parent = nullptr);
    ~TFRM_DANYI() override;

    // ---- Configuration (set by the opener before the first load)
    QString FQueryCommand;   // e.g. "QBSCEGetUnitType"
    QString FUpdateCommand;  // e.g. "UBSCEUpdateUnitType"
    QString FTableName;      // e.g. "BEIM_UNIT" (kept with the window)
    Variant FExtraParam;     // parameter slot of the write call (comes back with the server's message)

    // ---- Data and view
    ClientDataSet cltdsMain;         // the list; read-only = viewing
    ClientDataSet cltdsCache;        // spare data set for derived windows
    DataSetModel* dsMain = nullptr;  // model of cltdsMain
    DBGrid* grdMain = nullptr;       // the list's grid (derived windows set its columns)

    // ---- Actions
    BillActions acts;                      // the 16 standard actions
    QAction* actSave = nullptr;            // 保存 (menu and pop-up menu)
    QAction* actActExportToXLS = nullptr;  // 导出 (bound by derived windows)
    QAction* actsign = nullptr;
    QAction* actcopy = nullptr;
    QAction* actpaste = nullptr;

    QMenuBar* mm1 = nullptr;  // "基本操作"
    QToolBar* tlbr_main = nullptr;
    QMenu* CM_PopupMenu1 = nullptr;  // derived windows attach it to their grid
    QWidget* body = nullptr;         // holds grdMain; derived windows add their controls
    QStatusBar* stbr_main = nullptr;
    QLabel* statusPanel1 = nullptr;  // width 300
    QLabel* statusPanel2 = nullptr;  // width 50

    // ---- Operations
    virtual void SetStatusText(const QString& text);
    // "第n条记录/总m条记录" in the first status panel.
    virtual void ShowRecordPosition();
    virtual bool AddRecord();      // writable, append an empty row
    virtual bool ModifyRecord();   // writable, current row in edit
    virtual bool DeleteRecord();   // asks, deletes, saves, reloads
    virtual bool RefreshData();    // reload keeping the current row (by IDX)
    virtual bool CancelEdit();     // 取消: nothing
    virtual bool PriorRecord();    // 前一单: nothing
    virtual bool NextRecord();     // 后一单: nothing
    virtual bool FirstRecord();    // 第一单: nothing
    virtual bool LastRecord();     // 最后一单: nothing
    virtual bool VoidRecord();     // 作废: nothing
    virtual bool UnvoidRecord();   // 反作废: nothing
    virtual bool AuditRecord();    // 审核: nothing
    virtual bool UnauditRecord();  // 反审核: nothing
    // Posts, sends the change delta through FUpdateCommand and reloads on success; the write call's
    // success flag. With no pending change it reloads, sends nothing and answers true. A failed write
    // leaves the list writable with its changes in place.
    virtual bool SaveData();
    virtual void UpdateActionStates();
    virtual bool PostPending();  // posts a row being inserted or edited
    virtual bool CanDelete();    // true
    // Posts a pending edit and, with pending changes, asks "保存你所做的修改吗？"; true for Yes. False
    // when the list is closed.
    virtual bool AskSaveChanges();
    // Takes the list's pending changes as the window's own (the rows a window adds as it opens, which
    // the next save stores): closing asks only about changes beyond them. Every load forgets them.
    void TakeChangesAsUntouched();
    // Posts a pending edit; true when the list holds changes beyond those the window took as its own.
    bool Touched();
    // Reads the table through FQueryCommand and shows it with the given read-only flag.
    virtual void LoadData(bool readOnly);

    // True while the list is writable (editing).
    bool Editing() const { return cltdsMain.active() && !cltdsMain.readOnly(); }

protected:
    // Posts a pending edit and asks "保存所做的修改吗？" (Yes saves, a failed save or Cancel keeps the
    // window open, No drops the changes).
    void FormCloseQuery(bool& canClose) override;
    void FormClose(CloseAction& action) override;

private:
    Variant untouched_;  // the change log as the window left it (TakeChangesAsUntouched); null: none
};

}  // namespace belq
