/*
 * Owns the one query-server connection and turns each query-server routine into a call by method
 * name with an argument list. Each routine builds the list, mostly the lead() values of the
 * application-server client followed by its own inputs, output slots and a trailing success flag.
 * queryCall sends the list and raises on any transport or status failure. The routine then copies
 * its outputs back from fixed positions and, on a false flag, shows the server's text in a plain
 * message. ConnectQueryServer must have run first, or queryCall throws.
 */
#include "QueryServer.h"

#include "AppClient.h"
#include "ClientDataSet.h"
#include "MsgBox.h"

#include <memory>

namespace belq {

namespace {

std::unique_ptr<RemoteConnection>& connectionSlot() {
    // Function-local static, so the connection exists only once ConnectQueryServer creates it and
    // is freed by ReleaseQueryConnection.
    static std::unique_ptr<RemoteConnection> c;
    return c;
}

// Calls a method of the query server; every failure of the transport or the server raises.
void queryCall(const QString& method, VariantList& args) {
    RemoteConnection* c = QueryConnection();
    if (!c) throw TransportError(text::kNotConnected.toStdString());
    // With the application-server client present, the call goes through its CallServer, otherwise
    // straight to the connection; any non-zero status raises ServerError naming the method.
    const int status = AppClient ? AppClient->CallServer(*c, method, args) : c->call(method, args);
    if (status != 0) throw ServerError(QStringLiteral("%1 failed (status %2)").arg(method).arg(status).toStdString());
}

TAppClient& client() {
    if (!AppClient) throw std::runtime_error("no application-server client");
    return *AppClient;
}

void showPlain(const QString& text) { msgbox::ShowMessage(text); }

}  // namespace

RemoteConnection* QueryConnection() { return connectionSlot().get(); }

bool ConnectQueryServer() {
    auto& c = connectionSlot();
    // Created once and reused; each later call closes and reopens the same connection.
    if (!c) c = std::make_unique<RemoteConnection>(kQueryServerName, kQueryServerGuid);
    return SetupQueryServerConnection(*c);
}

bool SetupQueryServerConnection(RemoteConnection& connection) {
    try {
        // Closing first lets this run again to reconnect to the current ServerHost.
        connection.close();
        connection.setHost(AppClient ? AppClient->ServerHost : QString());
        connection.setPort(RemoteConnection::defaultPort());
        connection.open();
        if (AppClient) AppClient->ConnectRefusal.clear();
        return true;
    } catch (const ServerError& e) {
        // The server said why it refused the connection: the log-in window shows its words.
        if (AppClient) AppClient->ConnectRefusal = e.text();
        return false;
    } catch (...) {
        // Any other failure clears the refusal text, so a stale server reason is not shown.
        if (AppClient) AppClient->ConnectRefusal.clear();
        return false;
    }
}

void ReleaseQueryConnection() { connectionSlot().reset(); }

// ---------------------------------------------------------------------------------------------
// Free SQL

bool ExecSystemSQL(const QString& sql) {
    try {
        // By position: database, SQL, a slot for the server's text, and the success flag the
        // server writes at index 3.
        VariantList a{kSystemDatabase, sql, QString(), false};
        queryCall(QStringLiteral("ExecSQL"), a);
        return a[3].toBool();
    } catch (...) {
        // On any failure this reconnects the query server and the application server three times
        // in a row, then answers false; the SQL itself is not sent again.
        for (int i = 0; i < 3; ++i) {
            ConnectQueryServer();
            if (AppClient) AppClient->ConnectAppServer();
        }
        return false;
    }
}

namespace {
// A free-SQL failure shows as "::" and the server's text; a refusal for a right the user lacks
// ("您没有【打印设置】该单据的权限！") is the window's own word, shown as it stands.
QString freeSqlFailure(const QString& text) { return text.startsWith(QStringLiteral("您没有")) ? text : QStringLiteral("::") + text; }
}  // namespace

bool ExecAccountSQL(const QString& sql) {
    VariantList a{client().DatabaseName, sql, QString(), false};
    queryCall(QStringLiteral("ExecSQL"), a);
    if (a[3].toBool()) return true;
    showPlain(freeSqlFailure(a[2].toString()));
    return false;
}

bool QueryAccountSQL(const QString& sql, Variant& data) {
    // data goes out in slot 2 and comes back replaced by the result packet, or by the failure text
    // when the flag at slot 3 is false.
    VariantList a{client().DatabaseName, sql, data, false};
    queryCall(QStringLiteral("QuerySQL"), a);
    data = a[2];
    if (a[3].toBool()) return true;
    showPlain(freeSqlFailure(data.toString()));
    return false;
}

// ---------------------------------------------------------------------------------------------
// List methods

namespace {
// The common lead: account-set IDX, database name, user IDX.
VariantList lead() {
    TAppClient& c = client();
    // Three values, so a caller using withLead finds its own first argument at index 3:
    // FetchGridLayout's gridId is a[3] and frozenColumns returns in a[4].
    return VariantList{c.AccountIdx, c.DatabaseName, c.UserIdx};
}

VariantList withLead(std::initializer_list<Variant> rest) {
    VariantList a = lead();
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
}

// On failure the server puts its message in the first output slot, so each caller passes that slot
// here to be shown.
bool reportFailure(bool ok, const Variant& shown) {
    if (!ok) showPlain(shown.toString());
    return ok;
}
}  // namespace

bool FetchBOMGoods(int finishedWarehouse, int componentsWarehouse, int bomIdx, Variant& head, Variant& lines) {
    VariantList a = withLead({finishedWarehouse, componentsWarehouse, bomIdx, head, lines, false});
    queryCall(QStringLiteral("GetBOMGood"), a);
    head = a[6];
    lines = a[7];
    return reportFailure(a[8].toBool(), head);
}

bool FetchGridLayout(int gridId, int& frozenColumns, int& recordLimit, Variant& layout) {
    VariantList a = withLead({gridId, frozenColumns, recordLimit, layout, false});
    queryCall(QStringLiteral("GetGridData"), a);
    frozenColumns = a[4].toInt();
    recordLimit = a[5].toInt();
    layout = a[6];
    return reportFailure(a[7].toBool(), layout);
}

bool FetchQuotableBills(int tradeUnitIdx, int warehouseIdx, int quoteKind, const QDateTime& begin, const QDateTime& end, Variant& bills, Variant& lines) {
    VariantList a = withLead({tradeUnitIdx, warehouseIdx, quoteKind, begin, end, bills, lines, false});
    queryCall(QStringLiteral("GetBillGood"), a);
    bills = a[8];
    lines = a[9];
    return reportFailure(a[10].toBool(), bills);
}

bool FetchStorageGroup(int warehouseIdx, int sortOrGoodsIdx, int mode, const QDateTime& begin, const QDateTime& end, Variant& data) {
    // The dates come before the warehouse here, unlike in FetchQuotableBills; data lands at index
    // 8 and the flag at 9.
    VariantList a = withLead({begin, end, warehouseIdx, sortOrGoodsIdx, mode, data, false});
    queryCall(QStringLiteral("QueryStorageGroup"), a);
    data = a[8];
    return reportFailure(a[9].toBool(), data);
}

bool FetchSelectGoods(int mode, int tradeUnitIdx, int warehouseIdx, const QString& filter, Variant& pagingKey, Variant& data, int& totalCount,
                      double& totalQuantity, int pageSize, bool flag) {
    TAppClient& c = client();
    // No lead(): mode comes first and the system user is added, so the flag sits at 9 and the
    // totals follow it at 10 and 11.
    VariantList a{mode,      c.DatabaseName, c.UserIdx, c.SysUser,  tradeUnitIdx,  warehouseIdx, filter,
                  pagingKey, data,           false,     totalCount, totalQuantity, pageSize,     flag};
    queryCall(QStringLiteral("QuerySelectGood"), a);
    pagingKey = a[7];
    data = a[8];
    totalCount = a[10].toInt();
    totalQuantity = a[11].toDouble();
    return reportFailure(a[9].toBool(), data);
}

bool FetchBillRelation(int direction, int billType, int billIdx, Variant& data) {
    VariantList a = withLead({direction, billType, billIdx, data, false});
    queryCall(QStringLiteral("GetBillRelation"), a);
    data = a[6];
    return reportFailure(a[7].toBool(), data);
}

bool FetchTradeList(const QString& areaCode, const QString& sortCode, const QString& condition, Variant& data) {
    // The system user takes index 3, which moves data to 7 and the flag to 8.
    VariantList a = withLead({client().SysUser, areaCode, sortCode, condition, data, false});
    queryCall(QStringLiteral("QueryTradeList"), a);
    data = a[7];
    return reportFailure(a[8].toBool(), data);
}

bool FetchReport(int reportNo, Variant& data) {
    VariantList a = withLead({client().SysUser, client().LookOtherBill, reportNo, data, false});
    queryCall(QStringLiteral("QueryReport"), a);
    data = a[6];
    return reportFailure(a[7].toBool(), data);
}

namespace {
// The calls that answer two packets of the account set's database.
bool fetchTwo(const QString& method, Variant& first, Variant& second) {
    // Only the database name leads, so the two packets return at 1 and 2 and the flag at 3.
    VariantList a{client().DatabaseName, first, second, false};
    queryCall(method, a);
    first = a[1];
    second = a[2];
    return reportFailure(a[3].toBool(), first);
}
}  // namespace

bool FetchUsersAndGroups(Variant& groups, Variant& users) { return fetchTwo(QStringLiteral("GetUserGroup"), groups, users); }

bool FetchDepartmentsAndOperators(Variant& departments, Variant& operators) { return fetchTwo(QStringLiteral("GetDepartOper"), departments, operators); }

double FetchStockQuantity(int goodsIdx, int warehouseIdx) {
    VariantList a{client().DatabaseName, goodsIdx, warehouseIdx, Variant(), false};
    queryCall(QStringLiteral("GetRealStorNum"), a);
    // A failure shows the text in slot 3 and answers 0.0, the same as a zero stock.
    if (!reportFailure(a[4].toBool(), a[3])) return 0.0;
    return a[3].toDouble();
}

bool FetchAccountSets(int companyIdx, int edition, Variant& data) {
    VariantList a{companyIdx, edition, data, false};
    queryCall(QStringLiteral("GetAccount"), a);
    data = a[2];
    return reportFailure(a[3].toBool(), data);
}

bool CheckSortHasItems(int sortIdx, int treeKind) {
    // Sort 0 is answered as having no items without asking the server.
    if (sortIdx == 0) return false;
    VariantList a = withLead({sortIdx, treeKind, false});
    queryCall(QStringLiteral("CheckSortHaveSub"), a);
    // The flag itself is the answer; a false flag shows no message here.
    return a[5].toBool();
}

bool LoadRightsAndPrices(Variant& rights, Variant& prices) {
    VariantList a = withLead({rights, prices, false});
    queryCall(QStringLiteral("GetLimitPrice"), a);
    rights = a[3];
    prices = a[4];
    return reportFailure(a[5].toBool(), rights);
}

bool UpdateGridLayout(const Variant& columnDelta, int gridId, int frozenColumns, int recordLimit) {
    VariantList a = withLead({gridId, frozenColumns, recordLimit, columnDelta, false});
    queryCall(QStringLiteral("UpdateGridData"), a);
    return reportFailure(a[7].toBool(), a[6]);
}

bool UploadReportPacket(const Variant& packet) {
    const QString database = client().DatabaseName;
    VariantList a{database, packet, false};
    queryCall(QStringLiteral("SaveReport"), a);
    if (a[2].toBool()) return true;
    // A refusal with a reason (no right, a layout too large) answers it in place of the database name.
    const QString reason = a[0].toString();
    // Empty text or the unchanged database name means no reason was given, so only the bare
    // failure message shows.
    showPlain(reason.isEmpty() || reason == database ? QStringLiteral("保存失败！") : QStringLiteral("保存失败！\n") + reason);
    return false;
}

// ---------------------------------------------------------------------------------------------
// SQL helpers

bool IsTradeUnitUnused(int tradeUnitIdx) {
    const QString idx = QString::number(tradeUnitIdx);
    // The unit counts as unused only if none of these bill tables refers to it; union merges the
    // IDs into one result.
    const QString sql = QStringLiteral("SELECT IDX FROM DEIM_STOCKORDERMTB    where PRIVIDERIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_STOCKMTB         where PROVIDERIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_RESTOCKMTB       where PROVIDERIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_SALEBILLMTB      where TRADEUNITIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_SALEORDERMTB     where TRADEUNITIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_SALERECEDEMTB    where TRADEUNITIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_OTHERINCOMEMTB   where TRADEUNITIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_PAYMENTMTB       where GATHERUNITIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_GATHERMTB        where PAYUNITIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_EXPENSEMTB       where TRADEUNITIDX = ") + idx +
                        QStringLiteral(" union SELECT IDX FROM DEIM_ADJUSTRECEPAYMTB where TRADEUNITIDX = ") + idx;
    Variant data;
    // A failed query answers false, so the unit is treated as in use.
    if (!QueryAccountSQL(sql, data)) return false;
    const DataPacket* p = data.packet();
    // No packet or no rows means no bill refers to the unit.
    return !p || p->rows.empty();
}

void FillUnitPickList(int goodsIdx, QStringList& pickList, ClientDataSet& units) {
    pickList.clear();
    Variant data;
    // On a failed query the pick list stays empty and units keeps its earlier data.
    if (!QueryAccountSQL(QStringLiteral("SELECT B.Unit,A.UnitRate FROM BEIM_GOODSUB A  INNER JOIN BEIM_UNIT B ON "
                                        "A.UNITIDX=B.IDX  WHERE A.MAINTABLEIDX = ") +
                             QString::number(goodsIdx),
                         data))
        return;
    units.setData(data);
    if (!units.active()) return;
    units.first();
    while (!units.eof()) {
        pickList.append(units.value(QStringLiteral("Unit")).toString().trimmed());
        units.next();
    }
    // Rewinds so the caller finds units on its first record, which matches pickList's first entry.
    units.first();
}

bool IsDataSetEmpty(const ClientDataSet* dataSet) { return !dataSet || dataSet->isEmpty(); }

void SortDataSetBy(ClientDataSet& dataSet, const QString& fieldNames) {
    dataSet.setIndexName(QString());
    dataSet.setIndexFieldNames(fieldNames);
}

}  // namespace belq
