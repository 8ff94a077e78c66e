#pragma once
// The list window of import errors and warnings: a data packet shown in a grid under a heading that
// names what the rows are.

#include "ClientDataSet.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace belq {

class DBGrid;
class DataSetModel;

class Tfrm_ImportDuplicatedLst : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_ImportDuplicatedLst(QWidget* parent = nullptr);
    ~Tfrm_ImportDuplicatedLst() override;

    // Loads the packet and sets heading and caption by kind (see ShowImportDuplicatedList).
    void load(const Variant& packet, int kind, const QString& text);

    static QString headingFor(int kind, const QString& text);
    static QString captionFor(int kind);

    ClientDataSet cds;
    QLabel* StaticTxt = nullptr;
    DBGrid* DbGrd = nullptr;
    QPushButton* btnExit = nullptr;  // "退    出"

private:
    DataSetModel* model_ = nullptr;
};

// Kinds: 0 goods duplicates, 1 partner duplicates (text: the compared field, e.g. "[条码]"),
// -1 goods import errors, 99 goods costed by specific identification, 98 lines sold below cost.
void ShowImportDuplicatedList(const Variant& packet, int kind, const QString& text);

}  // namespace belq
