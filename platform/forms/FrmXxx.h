#pragma once
// TFRM_XXX: the base of the bill windows and most report windows. It fixes the standard action set
// (添加 修改 删除 刷新 帮助 退出 取消 前一单 后一单 第一单 最后一单 作废 反作废 审核 反审核 保存); each action
// calls one virtual operation that does nothing here and answers true. A bill window overrides the
// operations it supports (and holds its own modes); a report window overrides RunQuery and binds its
// query button to it. Closing frees the window and removes it from the open-window list.
//
// The state actions (删除 作废 反作废 审核 反审核) act on the bill the window shows, never on another: a
// bill window answers the IDX of its stored bill in ShownBillIdx(), and while it shows a bill that was
// never saved those actions stay disabled, so they do nothing: a window's state display ends with
// DisableStateActionsWithoutBill, and an action enabled later while no stored bill is shown is disabled
// again at once. The operations themselves check the same before they send anything.

#include "FormParts.h"
#include "FrmRoot.h"

class QStatusBar;
class QToolBar;

namespace belq {

class TFRM_XXX : public TFRM_ROOT {
    Q_OBJECT
public:
    explicit TFRM_XXX(QWidget* parent = nullptr);

    BillActions acts;
    QToolBar* tlbr_main = nullptr;    // top, derived windows add their buttons
    QWidget* body = nullptr;          // the window's own controls go here
    QStatusBar* stbr_main = nullptr;  // bottom

    // Bill-navigation fields for TAppClient::GetBillData (the base never touches them).
    int FBillType = 0;
    int FBillIdx = 0;
    Variant FMasterData;
    Variant FDetailData;

    // ---- Operations (answer a success flag; the actions ignore it, derived windows chain on it)
    virtual bool NewBill();      // 添加
    virtual bool ModifyBill();   // 修改
    virtual bool DeleteBill();   // 删除
    virtual bool RefreshBill();  // 刷新
    virtual bool CancelEdit();   // 取消
    virtual bool PriorBill();    // 前一单
    virtual bool NextBill();     // 后一单
    virtual bool FirstBill();    // 第一单
    virtual bool LastBill();     // 最后一单
    virtual bool VoidBill();     // 作废
    virtual bool UnvoidBill();   // 反作废
    virtual bool AuditBill();    // 审核
    virtual bool UnauditBill();  // 反审核 (the red reversal of the bill windows)
    virtual bool SaveBill();     // 保存
    // Report windows: runs the report's query (bound by the report window to its own query button).
    virtual bool RunQuery();

    // The IDX of the stored bill on screen: above 0 for a saved bill, 0 while the bill shown was never
    // saved (or no bill is shown). A window that shows no bills answers -1.
    virtual int ShownBillIdx() const { return -1; }
    // True unless the window shows a bill that was never saved.
    bool StoredBillShown() const { return ShownBillIdx() != 0; }

protected:
    // After a window's state display: the state actions are disabled while no stored bill is shown.
    void DisableStateActionsWithoutBill();
    // 删除 作废 反作废 审核 反审核.
    QVector<QAction*> stateActions() const;
    void FormClose(CloseAction& action) override;
};

}  // namespace belq
