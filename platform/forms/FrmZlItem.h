#pragma once
// TFRM_ZLITEM: the base of the modal dialogs that edit one master-data record. Three buttons:
// 保存 (SaveHook, then the derived dialog validates and saves), 取消 (CancelRecord, then close) and
// 复制 (save, then start a new record holding a copy of the saved one without its key, pinyin code
// and audit columns). The derived dialogs supply loading, validation and saving.

#include "ClientDataSet.h"
#include "FrmRoot.h"

class QPushButton;

namespace belq {

class TFRM_ZLITEM : public TFRM_ROOT {
    Q_OBJECT
public:
    // Columns a copy never carries over (compared without regard to case).
    static inline const QString kCopyExclusions = QStringLiteral("IDX;CRTTIM;PYXNAM;UPDATEDAY;UPDATEPSN;BUILDPSN;BUILDATE;UPDATEDEGREE;");

    explicit TFRM_ZLITEM(QWidget* parent = nullptr);

    QString FCodeField;       // the record's code column (set by the opener)
    ClientDataSet cltdsMain;  // the record being edited (one row)

    QWidget* PnlTop = nullptr;          // the derived dialog's edit controls
    QWidget* Pnlbottom = nullptr;       // height 52, holds the buttons
    QPushButton* CM_Button1 = nullptr;  // 保存
    QPushButton* CM_Button2 = nullptr;  // 取消
    QPushButton* CM_Button3 = nullptr;  // 复制
    QAction* actSaveRec = nullptr;
    QAction* actCancelRec = nullptr;
    QAction* actCopyRec = nullptr;

    // ---- Operations
    // PrepareNewRecord, make the record writable, append an empty row when the data set is open and
    // empty; true when a row was appended.
    virtual bool NewRecord();
    // LoadRecord(-1); true.
    virtual bool PrepareNewRecord();
    // Sends the record; true here (derived dialogs answer the server's flag).
    virtual bool SaveRecord();
    virtual bool CancelRecord();  // true
    // Saves, then starts a new record that copies the saved one (exclusions left out).
    virtual bool CopyRecord();
    virtual bool SaveHook();  // true
    // Loads the record with this IDX; -1 = an empty new record. Nothing here.
    virtual void LoadRecord(int idx);

    // ---- Button handlers (a derived dialog replaces the 保存 handler and calls this one first)
    virtual void actSaveRecExecute();
    virtual void actCancelRecExecute();
    virtual void actCopyRecExecute();

protected:
    void FormClose(CloseAction& action) override;
};

}  // namespace belq
