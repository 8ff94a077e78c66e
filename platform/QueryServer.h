#pragma once
// The query-server routines: the one connection to the query server object, free SQL on the
// account set's database and on the system database, and the list methods. Every routine fills in
// the log-in values of the application-server client, calls the method by name and reports a
// failure in the plain message dialog; only ExecSystemSQL recovers from a broken connection.
//
// Free SQL is composed by the callers: every text typed by a user goes in through sqlQuote().

#include "RemoteConnection.h"
#include "Variant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace belq {

class ClientDataSet;

inline const QString kQueryServerName = QStringLiteral("QueryMethod.QueryMethodServer");
inline const QString kQueryServerGuid = QStringLiteral("{3DDEDFD0-7612-47AA-88D7-521FC542431F}");
inline const QString kSystemDatabase = QStringLiteral("MySystem");

// The connection (null until the first ConnectQueryServer).
RemoteConnection* QueryConnection();
bool ConnectQueryServer();
bool SetupQueryServerConnection(RemoteConnection& connection);
// Frees the connection at the end of the process.
void ReleaseQueryConnection();

// Free SQL.
bool ExecSystemSQL(const QString& sql);
bool ExecAccountSQL(const QString& sql);
bool QueryAccountSQL(const QString& sql, Variant& data);

// List methods.
bool FetchBOMGoods(int finishedWarehouse, int componentsWarehouse, int bomIdx, Variant& head, Variant& lines);
bool FetchGridLayout(int gridId, int& frozenColumns, int& recordLimit, Variant& layout);
bool FetchQuotableBills(int tradeUnitIdx, int warehouseIdx, int quoteKind, const QDateTime& begin, const QDateTime& end, Variant& bills, Variant& lines);
bool FetchStorageGroup(int warehouseIdx, int sortOrGoodsIdx, int mode, const QDateTime& begin, const QDateTime& end, Variant& data);
bool FetchSelectGoods(int mode, int tradeUnitIdx, int warehouseIdx, const QString& filter, Variant& pagingKey, Variant& data, int& totalCount,
                      double& totalQuantity, int pageSize, bool flag);
bool FetchBillRelation(int direction, int billType, int billIdx, Variant& data);
bool FetchTradeList(const QString& areaCode, const QString& sortCode, const QString& condition, Variant& data);
bool FetchReport(int reportNo, Variant& data);
bool FetchUsersAndGroups(Variant& groups, Variant& users);
bool FetchDepartmentsAndOperators(Variant& departments, Variant& operators);
double FetchStockQuantity(int goodsIdx, int warehouseIdx);
bool FetchAccountSets(int companyIdx, int edition, Variant& data);
bool CheckSortHasItems(int sortIdx, int treeKind);
bool LoadRightsAndPrices(Variant& rights, Variant& prices);
bool UpdateGridLayout(const Variant& columnDelta, int gridId, int frozenColumns, int recordLimit);
bool UploadReportPacket(const Variant& packet);

// SQL helpers.
bool IsTradeUnitUnused(int tradeUnitIdx);
void FillUnitPickList(int goodsIdx, QStringList& pickList, ClientDataSet& units);
bool IsDataSetEmpty(const ClientDataSet* dataSet);
void SortDataSetBy(ClientDataSet& dataSet, const QString& fieldNames);

}  // namespace belq
