/*
 * Runs the goods, partners and lists registrations in order.
 */
#include "MasterdataRegister.h"

namespace belq::masterdata {

void Register() {
    registerGoods();
    registerPartners();
    registerLists();
}

}  // namespace belq::masterdata
