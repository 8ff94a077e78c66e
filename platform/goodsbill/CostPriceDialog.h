#pragma once
// TForm2 "输入成本单价": the modal dialog in which the user types the cost prices of returned goods that
// the stock cannot cost by itself. Only the price column is editable; nothing is validated.

#include "ClientDataSet.h"
#include "Variant.h"

#include <QDialog>

class QPushButton;

namespace belq {
class DBGrid;
class DataSetModel;
}  // namespace belq

namespace belq::goodsbill {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    ClientDataSet CdsDetail;
    DBGrid* GrdDetail = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "确定"
    QPushButton* BitBtn2 = nullptr;  // "取消"

    bool confirmed() const { return confirmed_; }
    const Variant& confirmedPacket() const { return packet_; }
    void BitBtn1Click();

private:
    DataSetModel* model_ = nullptr;
    bool confirmed_ = false;
    Variant packet_;
};

// Shows the dialog over the rows (IDX, MAINTABLEIDX, GoodCode, GoodName, GoodSpec, Batch, price);
// true when confirmed, and then `packet` holds the rows as edited.
bool InputCostPrice(Variant& packet);

}  // namespace belq::goodsbill
