/*
 * The first data module made becomes the global BelquarDataModule; only that one clears it when
 * destroyed.
 */
#include "DataModule.h"

namespace belq {

TBelquarDataModule* BelquarDataModule = nullptr;

TBelquarDataModule::TBelquarDataModule(QObject* owner) : QObject(owner) {
    if (!BelquarDataModule) BelquarDataModule = this;
}

TBelquarDataModule::~TBelquarDataModule() {
    if (BelquarDataModule == this) BelquarDataModule = nullptr;
}

}  // namespace belq
