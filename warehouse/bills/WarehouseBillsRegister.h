#pragma once
// The warehouse bills' entries in the main window's dispatcher and in the bill opener table.

namespace belq::warehouse {

void registerWarehouseBills();

}  // namespace belq::warehouse
