#pragma once
// The shared data module: client data sets that several windows share (the user's rights and
// price columns, the category-tree caches and scratch sets). It has no logic of its own.

#include "ClientDataSet.h"

#include <QObject>

namespace belq {

class TBelquarDataModule : public QObject {
    Q_OBJECT
public:
    explicit TBelquarDataModule(QObject* owner = nullptr);
    ~TBelquarDataModule() override;

    TMYC_ClientDataSet cdsLimit;     // rights: OBJECTIDX, PURVIEWIDX
    TMYC_ClientDataSet cdsPrice;     // one row of the user's price-column settings
    TMYC_ClientDataSet cdsGoodSort;  // goods category tree
    TMYC_ClientDataSet cdsUnitSort;  // partner category tree
    TMYC_ClientDataSet cdsAreaSort;  // area tree
    TMYC_ClientDataSet cdsBillSort;  // grid-group tree of the grid layout editor
    TMYC_ClientDataSet cdsIDTemp;    // scratch set of the tree routines
    TMYC_ClientDataSet cdsSG;        // scratch set of the purchase and sales windows
    TMYC_ClientDataSet cdsStm;       // read (empty) by the bill-of-materials window
    TMYC_ClientDataSet cdsGoods;     // read (empty) by the stock-by-warehouse window
};

extern TBelquarDataModule* BelquarDataModule;

}  // namespace belq
