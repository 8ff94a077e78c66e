#pragma once
// The data set, its model and the grid, declared for headers that only hold pointers to them.

namespace belq {
class ClientDataSet;
class DBGrid;
class DataSetModel;
}  // namespace belq
