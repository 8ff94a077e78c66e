/*
 * Client-side gateway to the application server, with message boxes and a registry of open
 * windows. Each server method goes through callMain: it finds the method's shape, checks the
 * arguments against it, sends them over Connection through callServer, copies results back into
 * by-reference arguments and shows the server's text when a write fails. guarded turns any
 * exception into an HResult and keeps its text in LastFailureText. The ready-made calls build on
 * those methods and pass each HResult to OleCheck. Open windows are kept in two parallel lists,
 * OpenFormKeys and OpenFormNames, where position i in one always matches position i in the other.
 * Window actions go through mainWindowHooks, and ServerClient works only while the two globals are
 * set.
 */
#include "AppClient.h"

#include <stdexcept>

#include "BillCatalogue.h"
#include "ClientDataSet.h"
#include "MainMethods.h"
#include "MsgBox.h"
#include "Wire.h"

#include <QTimer>

#include <QDate>

namespace belq {

// ServerClient needs both globals to be set; the destructor clears each one only if it still
// points at the instance being destroyed.
TAppClient* AppClient = nullptr;
IAppClient* AppClientIntf = nullptr;

// ServerClient throws instead of returning a null client, so callers never have to check for one.
IAppClient& ServerClient() {
    if (!AppClient || !AppClientIntf) throw std::runtime_error("no application-server client");
    return *AppClientIntf;
}

// The day-zero value of the OLE automation date scale; callers pass it for a second date argument
// they do not use.
QDateTime zeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

namespace {

const QString kPromptCaption = QStringLiteral("提示信息");

// A value shown as text; arrays and packets have no text form.
QString variantText(const Variant& v) {
    // Array, packet and delta values throw here; every other kind uses its toString text.
    switch (v.kind()) {
        case VariantKind::Array:
        case VariantKind::Packet:
        case VariantKind::Delta:
            throw std::runtime_error("the value cannot be shown as text");
        default:
            return v.toString();
    }
}

// An empty command gives a null QChar, which matches neither 'U' nor 'Q', so showWriteFailure
// shows nothing for it.
QChar commandKind(const QString& command) { return command.isEmpty() ? QChar() : command.at(0); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Open-window lists

int TFormStringList::indexOf(const QString& s) const {
    // Case-insensitive linear search where the first match wins, so "Form1" finds an entry added
    // as "FORM1"; -1 when nothing matches.
    for (int i = 0; i < strings_.size(); ++i)
        if (strings_.at(i).compare(s, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// strings_ and objects_ grow together, so the returned index, count() - 1, addresses both.
int TFormStringList::add(const QString& s, std::unique_ptr<TFormObj> obj) {
    strings_.append(s);
    objects_.push_back(std::move(obj));
    return count() - 1;
}

// The index is not checked; callers pass one they found with indexOf.
void TFormStringList::removeAt(int index) {
    strings_.removeAt(index);
    objects_.erase(objects_.begin() + index);
}

MainWindowHooks& mainWindowHooks() {
    // A function-local static is created on first use and shared by every caller, so hooks
    // installed once stay in effect for the whole program.
    static MainWindowHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------------------------
// Stock-shortage display

StockShortageHandler& stockShortageHandler() {
    static StockShortageHandler handler;
    return handler;
}

QString StockShortageReason(ShortageOf what) {
    return what == ShortageOf::Reversal ? QStringLiteral("库存不足，以下货品的出库数量大于库存数量，单据不能红冲：")
                                        : QStringLiteral("库存不足，以下货品的出库数量大于库存数量，单据未审核：");
}

// An installed handler takes over completely and skips the default message box built below.
void ShowStockShortage(const Variant& packet, ShortageOf what) {
    if (stockShortageHandler()) {
        stockShortageHandler()(packet, what);
        return;
    }
    QStringList lines{StockShortageReason(what)};
    if (const DataPacket* p = packet.packet()) {
        // A field missing from the packet gives -1, and cell turns that index, or a row too short
        // for it, into an empty text instead of failing.
        const int name = p->fieldIndex(QStringLiteral("GOODNAME"));
        const int code = p->fieldIndex(QStringLiteral("GOODCODE"));
        const int out = p->fieldIndex(QStringLiteral("OUTNUM"));
        const int stock = p->fieldIndex(QStringLiteral("STORAGENUM"));
        const int lack = p->fieldIndex(QStringLiteral("QUENUM"));
        auto cell = [](const VariantList& row, int i) { return i >= 0 && i < int(row.size()) ? row[i].toString() : QString(); };
        // Each row becomes one line (code, name, out quantity, stock, shortage) under the reason
        // line, and all lines are joined with line breaks.
        for (const VariantList& row : p->rows)
            lines << QStringLiteral("%1 %2  出库数量 %3  库存数量 %4  差数量 %5")
                         .arg(cell(row, code), cell(row, name), cell(row, out), cell(row, stock), cell(row, lack));
    }
    msgbox::ShowMsgBox(lines.join(QLatin1Char('\n')), QStringLiteral("明细库存情况"), 1);
}

// ---------------------------------------------------------------------------------------------
// Construction

TAppClient::TAppClient(QObject* owner) : QObject(owner) {}

// The connection is released first; a global is cleared only while it still points at this
// instance, so a client registered later keeps its registration.
TAppClient::~TAppClient() {
    Connection.reset();
    if (AppClient == this) AppClient = nullptr;
    if (AppClientIntf == static_cast<IAppClient*>(this)) AppClientIntf = nullptr;
}

void TAppClient::NoteLoginEnded() {
    // While one notice is pending, later login-ended errors are ignored, so the user sees one
    // message box.
    if (LoginEnded) return;
    LoginEnded = true;
    msgbox::ShowMsgBox(QString::fromUtf8(wire::kLoginEndedByRestore), QStringLiteral("提示信息"), 1);
    // Message boxes stay held until the return to the login window has run.
    msgbox::setHeld(true);
    // The zero-delay timer defers the return until control is back in the event loop; using this
    // as the context drops the call if the client is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (mainWindowHooks().returnToLogin) mainWindowHooks().returnToLogin();
        msgbox::setHeld(false);
        LoginEnded = false;
    });
}

// The exception text must equal wire::kLoginEndedByRestore exactly; a longer or shorter text does
// not count.
bool IsLoginEndedError(const std::exception& e) { return qstrcmp(e.what(), wire::kLoginEndedByRestore) == 0; }

void TAppClient::callServer(const QString& method, VariantList& args) {
    // Without a connection nothing is sent; the call fails with a TransportError.
    if (!Connection) throw TransportError(text::kNotConnected.toStdString());
    int status = 0;
    try {
        status = Connection->call(method, args);
    } catch (const ServerError& e) {
        // A login-ended error is noted and then rethrown unchanged, so guarded still records it as
        // the failure text.
        if (IsLoginEndedError(e)) NoteLoginEnded();
        throw;
    }
    // A status other than zero becomes a ServerError naming the method and the status.
    if (status != 0) throw ServerError(QStringLiteral("服务器方法 %1 执行失败（状态 %2）").arg(method).arg(status).toStdString());
}

template <class F>
HResult TAppClient::guarded(F&& f) {
    // On success kSOk is returned and LastFailureText is left as it was, so it only holds the text
    // of the latest failure.
    try {
        f();
        return kSOk;
    } catch (const std::exception& e) {
        LastFailureText = QString::fromUtf8(e.what());
    } catch (...) {
        LastFailureText = QStringLiteral("未知的错误");
    }
    return kEUnexpected;
}

// ---------------------------------------------------------------------------------------------
// IAppClient: the server's methods, every one through callMain

namespace {

// Where the method's shape marks an argument by reference, the caller's variable takes the answer; a
// value the caller passed as a constant (a text, a date) it does not take back.
void takeBack(Variant& to, const Variant& v) { to = v; }
void takeBack(bool& to, const Variant& v) { to = v.toBool(); }
void takeBack(int& to, const Variant& v) { to = v.toInt(); }
void takeBack(QString& to, const Variant& v) { to = v.toString(); }
// This template receives const arguments (texts and dates passed as constants), so those are never
// written; for non-const bool, int, QString and Variant arguments the exact-match overloads above
// are preferred.
template <class T>
void takeBack(const T&, const Variant&) {}

// A failed write shows the server's text by the kind of its command. UDeltaData maps the text of a "U"
// and a "Q" command alike; UDeltaDataAudit shows a "U" command's message, or the rows the stock lacks
// when there is none, and maps a "Q" command's text; the other writes map a "U" command's text and
// show a "Q" command's as it stands.
void showWriteFailure(const wire::MainShape& m, const VariantList& a) {
    // Only a 'U' or 'Q' command shows anything; for other commands the failure is not shown at
    // all.
    const QChar k = commandKind(a[size_t(m.commandArg)].toString());
    const Variant& error = a[size_t(m.errorArg)];
    if (k != QLatin1Char('U') && k != QLatin1Char('Q')) return;
    // A shape with a message argument takes the first branch; a stock shortage is shown only for a
    // 'U' command whose message is empty, and isReversalCommand picks the reversal wording.
    if (m.messageArg >= 0) {
        const QString message = a[size_t(m.messageArg)].toString();
        if (k == QLatin1Char('Q'))
            TAppClient::ShowServerError(variantText(error));
        else if (!message.isEmpty())
            TAppClient::ShowServerError(message);
        else
            ShowStockShortage(error, bills::isReversalCommand(a[size_t(m.commandArg)].toString()) ? ShortageOf::Reversal : ShortageOf::Audit);
    } else if (k == QLatin1Char('U') || qstrcmp(m.name, "UDeltaData") == 0) {
        TAppClient::ShowServerError(variantText(error));
    } else {
        TAppClient::ShowErrorText(variantText(error));
    }
}

}  // namespace

template <class... Args>
HResult TAppClient::callMain(const char* method, Args&... args) {
    // Everything below runs inside guarded, so a bad shape, a server failure, or a value
    // variantText cannot show all end in kEUnexpected with the failure text kept.
    return guarded([&] {
        const wire::MainShape* m = wire::findMainShape(QLatin1String(method));
        if (!m) throw std::logic_error("no such method of the application server");
        // Each argument is copied into a Variant in order; the shape check runs before anything is
        // sent, so a wrong count or kind never reaches the server.
        VariantList a{Variant(args)...};
        QString mismatch;
        if (!wire::checkShape(m->name, m->shape, a, &mismatch)) throw std::logic_error(mismatch.toStdString());
        callServer(QLatin1String(m->name), a);
        size_t i = 0;
        ((wire::byReference(m->shape[i]) ? takeBack(args, a[i]) : void(), ++i), ...);
        // Only write shapes have a success flag to test; a false flag at flagArg shows the
        // server's text through showWriteFailure.
        if (m->write && !a[size_t(m->flagArg)].toBool()) showWriteFailure(*m, a);
    });
}

// Both arguments are ignored and the call always succeeds.
HResult TAppClient::SetParam(int, const Variant&) { return kSOk; }

HResult TAppClient::QDataByInt(int accountIdx, int value, Variant& data, const QString& command, bool& success) {
    return callMain("QDataByInt", accountIdx, value, data, command, success);
}

HResult TAppClient::QTwoDataByInt(int value, Variant& data1, Variant& data2, const QString& command, bool& success) {
    return callMain("QTwoDataByInt", value, data1, data2, command, success);
}

HResult TAppClient::QThreeDataByInt(int value, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) {
    return callMain("QThreeDataByInt", value, data1, data2, data3, command, success);
}

// The two reads by a text alone name the logged-in account set first.
HResult TAppClient::QDataByStr(const QString& text, Variant& data, const QString& command, bool& success) {
    // AccountIdx is copied into a local because callMain takes every argument by reference and
    // could write back into it, which would change the logged-in account set.
    int account = AccountIdx;
    return callMain("QDataByStr", account, text, data, command, success);
}

HResult TAppClient::QTwoDataByStr(const QString& text, Variant& data1, Variant& data2, const QString& command, bool& success) {
    return callMain("QTwoDataByStr", text, data1, data2, command, success);
}

HResult TAppClient::QThreeDataByStr(const QString& text, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) {
    return callMain("QThreeDataByStr", text, data1, data2, data3, command, success);
}

HResult TAppClient::QDataByIntAndStr(int value, const QString& text, Variant& data, const QString& command, bool& success) {
    int account = AccountIdx;
    return callMain("QDataByIntAndStr", account, value, text, data, command, success);
}

HResult TAppClient::QTwoDataByIntAndStr(int value, const QString& text, Variant& data1, Variant& data2, const QString& command, bool& success) {
    return callMain("QTwoDataByIntAndStr", value, text, data1, data2, command, success);
}

HResult TAppClient::QThreeDataByIntAndStr(int value, const QString& text, Variant& data1, Variant& data2, Variant& data3, const QString& command,
                                          bool& success) {
    return callMain("QThreeDataByIntAndStr", value, text, data1, data2, data3, command, success);
}

HResult TAppClient::QTwoDataByTwoInt(int value1, int value2, Variant& data1, Variant& data2, const QString& command, bool& success) {
    return callMain("QTwoDataByTwoInt", value1, value2, data1, data2, command, success);
}

HResult TAppClient::QThreeDataByTwoInt(int value1, int value2, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) {
    return callMain("QThreeDataByTwoInt", value1, value2, data1, data2, data3, command, success);
}

HResult TAppClient::QTwoDataByTwoStr(const QString& text1, const QString& text2, Variant& data1, Variant& data2, const QString& command, bool& success) {
    return callMain("QTwoDataByTwoStr", text1, text2, data1, data2, command, success);
}

HResult TAppClient::QThreeDataByTwoStr(const QString& text1, const QString& text2, Variant& data1, Variant& data2, Variant& data3, const QString& command,
                                       bool& success) {
    return callMain("QThreeDataByTwoStr", text1, text2, data1, data2, data3, command, success);
}

HResult TAppClient::QTwoDataByIntAndDate(int value1, int value2, const QDateTime& date1, const QDateTime& date2, Variant& data1, Variant& data2,
                                         const QString& command, bool& success) {
    return callMain("QTwoDataByIntAndDate", value1, value2, date1, date2, data1, data2, command, success);
}

HResult TAppClient::QTwoDataByThreeIntAndStr(int value1, int value2, int value3, const QString& text, Variant& data1, Variant& data2, const QString& command,
                                             bool& success) {
    return callMain("QTwoDataByThreeIntAndStr", value1, value2, value3, text, data1, data2, command, success);
}

HResult TAppClient::QTwoDataByTwoIntAndTwoStr(int value1, int value2, const QString& text1, const QString& text2, Variant& data1, Variant& data2,
                                              const QString& command, bool& success) {
    return callMain("QTwoDataByTwoIntAndTwoStr", value1, value2, text1, text2, data1, data2, command, success);
}

HResult TAppClient::UDeltaData(int accountIdx, const QString& userName, Variant& delta, bool& success, Variant& param, const QString& command) {
    return callMain("UDeltaData", accountIdx, userName, delta, success, param, command);
}

HResult TAppClient::UTwoDeltaData(int value1, int value2, const QString& text, Variant& delta1, Variant& delta2, bool& success, Variant& error,
                                  const QString& command) {
    return callMain("UTwoDeltaData", value1, value2, text, delta1, delta2, success, error, command);
}

HResult TAppClient::UTwoDeltaDataAndOutInt(int value1, int value2, const QDateTime& date, const QString& text, Variant& delta1, Variant& delta2, int& outValue,
                                           bool& success, Variant& error, const QString& command) {
    return callMain("UTwoDeltaDataAndOutInt", value1, value2, date, text, delta1, delta2, outValue, success, error, command);
}

HResult TAppClient::UDeltaDataByIntAndStr(int value, const QString& text1, const QString& text2, Variant& delta, bool& success, Variant& error,
                                          const QString& command) {
    return callMain("UDeltaDataByIntAndStr", value, text1, text2, delta, success, error, command);
}

HResult TAppClient::UtwoDeltaDataByThree(int value1, int value2, const QString& text1, const QString& text2, Variant& delta1, Variant& delta2, bool& success,
                                         Variant& error, const QString& command) {
    return callMain("UtwoDeltaDataByThree", value1, value2, text1, text2, delta1, delta2, success, error, command);
}

HResult TAppClient::UDeltaDataAudit(int accountIdx, const QString& userName, Variant& delta, bool& success, Variant& error, QString& message,
                                    const QString& command) {
    return callMain("UDeltaDataAudit", accountIdx, userName, delta, success, error, message, command);
}

HResult TAppClient::GetDataBySqlStr(const QString& text1, const QString& text2, const QString& text3, const QString& text4, int value1, int value2,
                                    Variant& data1, Variant& data2, bool& success) {
    return callMain("GetDataBySqlStr", text1, text2, text3, text4, value1, value2, data1, data2, success);
}

HResult TAppClient::ServerIfCarried(int accountIdx, const QDateTime& date, bool& flag1, bool& flag2) {
    return callMain("ServerIfCarried", accountIdx, date, flag1, flag2);
}

// ---------------------------------------------------------------------------------------------
// IAppClient: local methods

HResult TAppClient::Reserved1() { return kSOk; }
HResult TAppClient::Reserved2(int) { return kSOk; }
HResult TAppClient::GetUserIdx(int& userIdx) {
    userIdx = UserIdx;
    return kSOk;
}
HResult TAppClient::GetUserName(QString& userName) {
    userName = UserName;
    return kSOk;
}
HResult TAppClient::Reserved3(int&) { return kSOk; }
HResult TAppClient::Reserved4(int) { return kSOk; }
HResult TAppClient::Reserved5(int) { return kSOk; }
HResult TAppClient::Reserved6() { return kSOk; }

// ---------------------------------------------------------------------------------------------
// Message services

int TAppClient::ShowMsgBox(const QString& text, const QString& caption, int kind) { return msgbox::ShowMsgBox(text, caption, kind); }

// The number returned by the message box is passed on to the caller unchanged.
int TAppClient::ShowPromptBox(const QString& text, int kind) { return msgbox::ShowPromptBox(text, kind); }

void TAppClient::ShowErrorText(const QString& text) { ShowMsgBox(text, QStringLiteral("错误信息"), 0); }

void TAppClient::ShowServerError(const QString& text) {
    const QString caption = QStringLiteral("错误");
    // Checks run in order and the first match wins, so a text containing both "connection" and
    // "DELETE" shows the connection message; contains here is case-sensitive.
    if (text.contains(QStringLiteral("重复键")))
        ShowMsgBox(QStringLiteral("插入了重复记录"), caption, 0);
    else if (text.contains(QStringLiteral("connection")))
        ShowMsgBox(QStringLiteral("连接错误"), caption, 0);
    else if (text.contains(QStringLiteral("DELETE")))
        ShowMsgBox(QStringLiteral("该记录已被引用"), caption, 0);
    else
        ShowMsgBox(text, QStringLiteral("错误提示"), 0);
}

bool TAppClient::AskYesNo(const QString& text) { return msgbox::AskYesNo(text); }

// ---------------------------------------------------------------------------------------------
// Connection services

bool TAppClient::ConnectAppServer() {
    // The connection object is created once with the main server's name and identifier and reused
    // for each later reconnect.
    if (!Connection) Connection = std::make_unique<RemoteConnection>(kMainServerName, kMainServerGuid);
    return SetupAppServerConnection(*Connection);
}

bool TAppClient::SetupAppServerConnection(RemoteConnection& connection) {
    try {
        // Closing first lets this method reopen a connection that is already open, with the
        // current ServerHost.
        connection.close();
        connection.setHost(ServerHost);
        connection.setPort(RemoteConnection::defaultPort());
        connection.open();
        ConnectRefusal.clear();
        return true;
    } catch (const ServerError& e) {
        // ConnectRefusal keeps the server's refusal text; it is cleared on success and on any
        // other failure, so it is non-empty only after a ServerError.
        ConnectRefusal = e.text();
        return false;
    } catch (...) {
        ConnectRefusal.clear();
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Ready-made calls

QString TAppClient::billCode(int billType, int accountIdx, const QDateTime& billDate, bool forSave) {
    Variant p1, p2;
    // ok goes in carrying forSave and, where the shape marks it by reference, comes back as the
    // server's success flag; a false flag gives an empty code.
    bool ok = forSave;
    OleCheck(QTwoDataByIntAndDate(billType, accountIdx, billDate, zeroDate(), p1, p2, QStringLiteral("QSYSTGetCodeByDJAndDate"), ok));
    return ok ? p1.toString() : QString();
}

QString TAppClient::GetBillCode(int billType, int accountIdx, const QDateTime& billDate) { return billCode(billType, accountIdx, billDate, false); }

QString TAppClient::GetBillCodeForSave(int billType, int accountIdx, const QDateTime& billDate) { return billCode(billType, accountIdx, billDate, true); }

int TAppClient::GetUpdateIdValue(int kind, const QDateTime& date) {
    Variant p1, p2;
    bool ok = false;
    OleCheck(QTwoDataByIntAndDate(kind, AccountIdx, date, zeroDate(), p1, p2, QStringLiteral("QSYSTGetUpdateIdValue"), ok));
    // A failed lookup gives 0, not an error.
    return ok ? p1.toInt() : 0;
}

void TAppClient::GetBillData(int billType, int move, int billIdx, Variant& master, Variant& detail, bool& success) {
    // detail goes to the server holding the user index and comes back with the detail rows.
    detail = Variant(UserIdx);
    OleCheck(QTwoDataByThreeIntAndStr(billType, move, billIdx, QString(), master, detail, QStringLiteral("QSYSTGetDataByBtAndId"), success));
}

void TAppClient::VoidBill(int billType, int billIdx, const QString& userName, const Variant& action, bool& success) {
    // The action and the account set are copied because UTwoDeltaData takes both as writable
    // Variants; the account set is sent in the second delta position.
    Variant actionPacket = action;
    Variant account(AccountIdx);
    Variant error;
    OleCheck(UTwoDeltaData(billType, billIdx, userName, actionPacket, account, success, error, QStringLiteral("USYSTUpdateCancleBill")));
}

bool TAppClient::IsDateCarried(int accountIdx, const QDateTime& date) {
    bool f1 = false, f2 = false;
    OleCheck(ServerIfCarried(accountIdx, date, f1, f2));
    // The date counts as carried only if the server sets both flags.
    return f1 && f2;
}

double TAppClient::GetGoodCostPrice(int goodsIdx) {
    Variant p;
    bool ok = false;
    OleCheck(QDataByInt(AccountIdx, goodsIdx, p, QStringLiteral("QBSCEGetGoodCostPrice"), ok));
    return ok ? p.toDouble() : 0.0;
}

void TAppClient::GetGridConfig(int gridType, Variant& packet) {
    bool ok = false;
    OleCheck(QDataByInt(AccountIdx, gridType, packet, QStringLiteral("QSYSTGetGrideByType"), ok));
}

int TAppClient::CodeExists(const QString& code, int kind) {
    // p carries the kind to the server and holds the answer afterwards; 0 when the server reports
    // no success.
    Variant p(kind);
    bool ok = false;
    OleCheck(QDataByStr(code, p, QStringLiteral("QBSCEIfExistByCode"), ok));
    return ok ? p.toInt() : 0;
}

QString TAppClient::GetAdminPassword() {
    Variant p;
    bool ok = false;
    OleCheck(QDataByInt(AccountIdx, 0, p, QStringLiteral("QUSERGetAdminPass"), ok));
    // The text is returned whatever the success flag says.
    return p.toString();
}

bool TAppClient::HasRight(int userIdx, int rightsObject, int bit) {
    // The shortcut tests the logged-in UserIdx, so user 1 gets every right without a server call;
    // the query itself uses the userIdx argument.
    if (UserIdx == 1) return true;
    Variant user(userIdx), database(DatabaseName);
    bool ok = false;
    OleCheck(QTwoDataByTwoInt(rightsObject, bit, user, database, QStringLiteral("QSYSTPersonHasPur"), ok));
    return ok;
}

void TAppClient::LoadOwnCompanyInfo() {
    Variant p;
    bool ok = false;
    OleCheck(QDataByInt(AccountIdx, -1, p, QStringLiteral("QBSCEGetTradeunitben"), ok));
    if (!ok) return;
    ClientDataSet ds;
    // The fields are created first, so a missing packet still leaves a usable empty data set and
    // all four company fields end up empty.
    ds.createDataSet({{QStringLiteral("unitname"), FieldType::String, 50},
                      {QStringLiteral("dianhua"), FieldType::String, 50},
                      {QStringLiteral("dizhi"), FieldType::String, 100},
                      {QStringLiteral("remark"), FieldType::String, 100}});
    if (p.packet()) ds.appendData(p.packetPtr());
    ds.first();
    const bool any = !ds.isEmpty();
    CompanyName = any ? ds.value(QStringLiteral("unitname")).toString() : QString();
    CompanyPhone = any ? ds.value(QStringLiteral("dianhua")).toString() : QString();
    CompanyAddress = any ? ds.value(QStringLiteral("dizhi")).toString() : QString();
    CompanyNote = any ? ds.value(QStringLiteral("remark")).toString() : QString();
}

bool TAppClient::CheckBillDate(const QDateTime& date) {
    if (!BooksOpened) {
        ShowMsgBox(QStringLiteral("系统未开帐!"), kPromptCaption, 1);
        return false;
    }
    // Only the date parts are compared, so a bill dated on the opening day itself is accepted.
    if (date.date() < OpenDate.date()) {
        ShowMsgBox(QStringLiteral("日期不能选择开帐日期") + OpenDate.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("以前!"), kPromptCaption,
                   1);
        return false;
    }
    return true;
}

void TAppClient::SortDataSetByField(ClientDataSet& dataSet, const QString& fieldName) {
    // Each call switches between the two sort mechanisms: a data set sorted by field names gets a
    // named index such as "iCODE" for field CODE, and one sorted by a named index goes back to
    // field names. The other setting is cleared first so the two never apply at once.
    if (!dataSet.indexFieldNames().isEmpty()) {
        const QString name = QStringLiteral("i") + fieldName;
        dataSet.setIndexFieldNames(QString());
        dataSet.addIndex(name, fieldName, fieldName);
        dataSet.setIndexName(name);
    } else {
        dataSet.setIndexName(QString());
        dataSet.setIndexFieldNames(fieldName);
    }
}

// ---------------------------------------------------------------------------------------------
// Open-window registry

int TAppClient::openAndRegister(const QString& key, IFormInformation* form) {
    // A null form, for example when no creation hook is installed, gives -1 and registers nothing.
    if (!form) return -1;
    const MainWindowHooks& h = mainWindowHooks();
    int style = 0;
    OleCheck(form->GetFormStyle(style));
    // The form is placed 175 to the right of the splitter position, or at 175 when no splitter
    // hook is set.
    OleCheck(form->SetLeft((h.splitterLeft ? h.splitterLeft() : 0) + 175));
    OleCheck(form->SetTop(0));
    OleCheck(form->BeforeShow());
    OleCheck(form->Show());
    // The form is shown before it is registered, so a failure while showing it leaves no entry
    // behind.
    return RegisterOpenForm(key, form);
}

int TAppClient::OpenClassForm(const QString& className) {
    // An already-open form returns its existing index and is not created again.
    const int open = OpenFormKeys.indexOf(className);
    if (open >= 0) return open;
    const MainWindowHooks& h = mainWindowHooks();
    IFormInformation* form = h.createFormByClass ? h.createFormByClass(className) : nullptr;
    return openAndRegister(className, form);
}

int TAppClient::OpenNumberedForm(int reportNo) {
    // The report number's decimal text is the key, so report 12 uses the key "12".
    const QString key = QString::number(reportNo);
    const int open = OpenFormKeys.indexOf(key);
    if (open >= 0) return open;
    const MainWindowHooks& h = mainWindowHooks();
    IFormInformation* form = h.createReportForm ? h.createReportForm(reportNo) : nullptr;
    return openAndRegister(key, form);
}

int TAppClient::RegisterOpenForm(const QString& key, IFormInformation* form) {
    const int open = OpenFormKeys.indexOf(key);
    // A key already present returns its index, so both lists keep one entry per key.
    if (open >= 0) return open;
    QString name;
    OleCheck(form->GetName(name));
    // Names and keys are appended together, so the index returned for the key also addresses the
    // name and the form object.
    OpenFormNames.add(name, std::make_unique<TFormObj>(form));
    return OpenFormKeys.add(key);
}

void TAppClient::GetOpenForm(int index, IFormInformation*& form) const {
    // An out-of-range index leaves form as it was.
    if (index < 0 || index >= OpenFormNames.count()) return;
    form = OpenFormNames.object(index)->GetForm();
}

void TAppClient::UnregisterOpenForm(const QString& formName) {
    // The lookup is by form name and ignores case; because both lists share positions, index i is
    // removed from each before the tab at i is closed.
    const int i = OpenFormNames.indexOf(formName);
    if (i < 0) return;
    OpenFormNames.removeAt(i);
    OpenFormKeys.removeAt(i);
    RemoveFormTab(i);
}

void TAppClient::RemoveFormTab(int index) {
    const MainWindowHooks& h = mainWindowHooks();
    if (h.removeTab) h.removeTab(index);
    const int remaining = OpenFormKeys.count();
    // The tab at the same position, or the last one if none is left there, is activated: with 3
    // forms left after removing index 3, index 2 becomes active.
    if (remaining > 0 && h.activateTab) h.activateTab(index < remaining ? index : remaining - 1);
}

}  // namespace belq
