#pragma once
// The goods picker "货品资料查询": a category tree, a paged list of goods searched by category or by a
// text in a chosen field, and a tick column through which the user builds the set of picked goods.
// The picked rows carry the stock, the cost price and a price proposal for the calling bill.

#include "FrmRoot.h"
#include "GoodsPaging.h"

#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::masterdata {

// The search fields of the menu: caption and field name.
struct GoodsSearchField {
    const char* caption;
    const char* field;
};
extern const GoodsSearchField kSearchFields[8];

// The index in kSearchFields of the search field the user keeps for the goods list `tableFlag` (0 when
// the kept one is not listed, or, with `needCaption`, has no caption). A user without one gets the goods
// code kept (stored with `tableName`) and 0. Nothing when the server could not be asked or the row not kept.
std::optional<int> KeptSearchField(int tableFlag, const QString& tableName, bool needCaption);

// The proposed unit price and discount of a candidate row for a partner (below 1: none) and a price
// kind, by the rule of the bills: the last price to the partner when above 0, else the fallback.
std::pair<double, double> ProposePrice(ClientDataSet& candidates, int partner, int priceKind);

class TFRM_FINDGOODS : public TFRM_JIBEN {
    Q_OBJECT
public:
    explicit TFRM_FINDGOODS(QWidget* parent = nullptr);

    void PresetCodeField();
    void ApplyFindParams();
    void LoadSearchField();
    void SelectSearchField(int index, bool store);
    void SearchGoods(bool nextPage);
    void ReturnSelection();
    void SelectAll();        // 全选
    void InvertAll();        // 反选
    void Confirm();          // 确定选择
    void PickCurrentOnly();  // double click: this goods alone
    void ShowPicked();       // 》查看已选明细《
    void AddGoods();         // 添加货品
    void EditCurrent();      // 编辑货品
    void SetTick(int row, bool on);

    bool ShowWindowNow() const;
    Variant Result() const { return result_; }
    int PickedCount() const { return cdsSelectGood.recordCount(); }
    QString SearchField() const { return field_; }

    ClientDataSet cdsMain, cdsSelectGood;
    GoodsPager pager{cdsMain, {FieldDef{QStringLiteral("SEL"), FieldType::Boolean, 0, false}}};
    QTreeWidget* tvwCtg = nullptr;
    QLineEdit* GLNR = nullptr;
    QToolButton* tbQueryType = nullptr;
    QMenu* pmQueryType = nullptr;
    DBGrid* GrdMain = nullptr;
    DataSetModel* dsMain = nullptr;
    QLabel *lblCountCaption = nullptr, *lblCount = nullptr, *lblStatus = nullptr, *Label2 = nullptr, *lblQuantity = nullptr;
    QPushButton *btnSelectAll = nullptr, *btnInvert = nullptr, *btnOk = nullptr, *btnExit = nullptr, *btnAdd = nullptr, *btnQuery = nullptr;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* e) override;

private:
    void onRowPosted();
    bool addPicked(int row);
    void removePicked(int goodsIdx);
    void updateCounter();
    void afterScroll();

    Variant result_;
    QString field_, fieldCaption_;
    bool creating_ = true;
    bool batch_ = false;
    bool loading_ = false;
    bool loadedOnce_ = false;
};

// Runs the picker with FindGoodsParams into `picked` (the caller resets the parameters).
void RunFindGoods(Variant& picked);
// The picked-goods list "已选货品详情" over a packet; the packet as the user left it.
void ShowGoogList(Variant& packet);

}  // namespace belq::masterdata
