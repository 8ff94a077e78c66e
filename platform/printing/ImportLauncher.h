#pragma once
// The import launcher "导入模块": opens the two blank import templates of "Reports/" with the desktop's
// default program and the data-import window of the administration.

#include "FrmXxx.h"

class QLabel;
class QPushButton;

namespace belq::printing {

class TFRM_Daoru : public TFRM_XXX {
    Q_OBJECT
public:
    explicit TFRM_Daoru(QWidget* parent = nullptr);

    void openTemplate(const QString& fileName);
    // The data-import window (dispatcher key "TFRM_DATAINPORT"), modally; nothing when it is refused.
    void openImport();

    QPushButton* btnGoodsTemplate = nullptr;  // "导出模板" beside "货品资料信息导入"
    QPushButton* btnUnitsTemplate = nullptr;  // "导出模板" beside "往来单位资料导入"
    QPushButton* btnGoodsImport = nullptr;    // "货品资料信息导入"
    QPushButton* btnUnitsImport = nullptr;    // "往来单位资料导入"
    QLabel* instructions = nullptr;
};

// The instructions of the launcher.
QString ImportInstructions();

// The opener: the view right (1) of rights object 223; nullptr after the refusal message.
TFRM_Daoru* ShowDaoru();

}  // namespace belq::printing
