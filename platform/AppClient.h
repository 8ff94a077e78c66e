#pragma once
// TAppClient: the one application-server client of the program. It implements IAppClient over the
// main connection, shows the error of a failed write before it answers, keeps the log-in state and
// the list of open hosted windows, and offers the ready-made calls that many windows share.

#include "AppClientIntf.h"
#include "FormInformation.h"
#include "RemoteConnection.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace belq {

class ClientDataSet;

inline const QString kMainServerName = QStringLiteral("ServerBelq.ServerRDataModule");
inline const QString kMainServerGuid = QStringLiteral("{E4DB460D-1D71-48F7-9498-B2B84F404F6D}");

// Holder of an open window's interface in OpenFormNames.
class TFormObj {
public:
    explicit TFormObj(IFormInformation* form) : form_(form) {}
    IFormInformation* GetForm() const { return form_; }

private:
    IFormInformation* form_;
};

// A string list that compares without regard to case, optionally owning one TFormObj per entry.
class TFormStringList {
public:
    int count() const { return int(strings_.size()); }
    int indexOf(const QString& s) const;
    int add(const QString& s, std::unique_ptr<TFormObj> obj = nullptr);
    void removeAt(int index);
    const QString& at(int index) const { return strings_.at(index); }
    TFormObj* object(int index) const { return objects_.at(index).get(); }
    QStringList strings() const { return strings_; }

private:
    QStringList strings_;
    std::vector<std::unique_ptr<TFormObj>> objects_;
};

// What the main window and the dispatcher provide to the open-window registry; set by the main
// window when it is made. Unset members mean: nothing is made, no tab to update, splitter at 0.
struct MainWindowHooks {
    std::function<IFormInformation*(const QString& className)> createFormByClass;
    std::function<IFormInformation*(int reportNo)> createReportForm;
    std::function<int()> splitterLeft;
    std::function<void(int index)> removeTab;
    std::function<void(int index)> activateTab;
    // Back to the account-set choice and the user log-in after the server ended the log-in (a restore).
    std::function<void()> returnToLogin;
};
MainWindowHooks& mainWindowHooks();

// What the server refused for want of stock: a bill's audit, or the red reversal of an audited bill
// (a reversal command of the bill catalogue).
enum class ShortageOf { Audit, Reversal };
// The line above the rows, saying what was refused ("…单据未审核：", "…单据不能红冲：").
QString StockShortageReason(ShortageOf what);
// Shows the rows of a refused audit or reversal (stock-shortage packet). Replaced by the shortage list
// window; the default lists the rows in a warning box under the reason.
using StockShortageHandler = std::function<void(const Variant& packet, ShortageOf what)>;
StockShortageHandler& stockShortageHandler();
void ShowStockShortage(const Variant& packet, ShortageOf what);

// Whether a call failed because the server ended the log-in (wire::kLoginEndedByRestore).
bool IsLoginEndedError(const std::exception& e);

class TAppClient : public QObject, public IAppClient {
    Q_OBJECT
public:
    explicit TAppClient(QObject* owner = nullptr);
    ~TAppClient() override;

    // ---- Fields (log-in state)
    std::unique_ptr<RemoteConnection> Connection;
    QDateTime OpenDate;
    QString CompanyName, CompanyPhone, CompanyAddress, CompanyNote;
    QString UserName;
    QString CorpCode;
    QString ServerHost;
    QString AccountName;
    QString DatabaseName;
    TFormStringList OpenFormKeys;
    TFormStringList OpenFormNames;
    int UserIdx = 0;
    int Edition = 1;
    int CorpIdx = 0;
    int PrevAccountIdx = 0;
    int TableFlag = -1;
    int AccountIdx = 0;
    int AccountYear = 0;
    int BillStyle = 0;
    bool CostPerWarehouse = false;
    bool LookPrice = false;
    bool AllowNegativeStock = false;
    bool BooksOpened = false;
    bool SysUser = false;
    bool LookOtherBill = false;
    bool StockOrderPriceVisible = false, StockPriceVisible = false, StockRecedePriceVisible = false, SaleOrderPriceVisible = false, SalePriceVisible = false,
         SaleRecedePriceVisible = false, DrawPriceVisible = false, ReStuffPriceVisible = false, BscInPriceVisible = false, BscOutPriceVisible = false,
         ProductInPriceVisible = false, DiaoboPriceVisible = false, PandianPriceVisible = false;
    bool AutoConfirmQuery = false;

    // Text of the last failure caught inside an interface method (for diagnostics).
    QString LastFailureText;
    // Why the server refused the last connection it refused, in its own words (empty when the last
    // connection failed otherwise or succeeded); the log-in window shows it.
    QString ConnectRefusal;

    // ---- IAppClient
    HResult SetParam(int param, const Variant& value) override;
    HResult QDataByInt(int accountIdx, int value, Variant& data, const QString& command, bool& success) override;
    HResult QTwoDataByInt(int value, Variant& data1, Variant& data2, const QString& command, bool& success) override;
    HResult QThreeDataByInt(int value, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) override;
    HResult QDataByStr(const QString& text, Variant& data, const QString& command, bool& success) override;
    HResult QTwoDataByStr(const QString& text, Variant& data1, Variant& data2, const QString& command, bool& success) override;
    HResult QThreeDataByStr(const QString& text, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) override;
    HResult QDataByIntAndStr(int value, const QString& text, Variant& data, const QString& command, bool& success) override;
    HResult QTwoDataByIntAndStr(int value, const QString& text, Variant& data1, Variant& data2, const QString& command, bool& success) override;
    HResult QThreeDataByIntAndStr(int value, const QString& text, Variant& data1, Variant& data2, Variant& data3, const QString& command,
                                  bool& success) override;
    HResult QTwoDataByTwoInt(int value1, int value2, Variant& data1, Variant& data2, const QString& command, bool& success) override;
    HResult QThreeDataByTwoInt(int value1, int value2, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) override;
    HResult QTwoDataByTwoStr(const QString& text1, const QString& text2, Variant& data1, Variant& data2, const QString& command, bool& success) override;
    HResult QThreeDataByTwoStr(const QString& text1, const QString& text2, Variant& data1, Variant& data2, Variant& data3, const QString& command,
                               bool& success) override;
    HResult QTwoDataByIntAndDate(int value1, int value2, const QDateTime& date1, const QDateTime& date2, Variant& data1, Variant& data2, const QString& command,
                                 bool& success) override;
    HResult QTwoDataByThreeIntAndStr(int value1, int value2, int value3, const QString& text, Variant& data1, Variant& data2, const QString& command,
                                     bool& success) override;
    HResult QTwoDataByTwoIntAndTwoStr(int value1, int value2, const QString& text1, const QString& text2, Variant& data1, Variant& data2,
                                      const QString& command, bool& success) override;
    HResult UDeltaData(int accountIdx, const QString& userName, Variant& delta, bool& success, Variant& param, const QString& command) override;
    HResult UTwoDeltaData(int value1, int value2, const QString& text, Variant& delta1, Variant& delta2, bool& success, Variant& error,
                          const QString& command) override;
    HResult UTwoDeltaDataAndOutInt(int value1, int value2, const QDateTime& date, const QString& text, Variant& delta1, Variant& delta2, int& outValue,
                                   bool& success, Variant& error, const QString& command) override;
    HResult UDeltaDataByIntAndStr(int value, const QString& text1, const QString& text2, Variant& delta, bool& success, Variant& error,
                                  const QString& command) override;
    HResult UtwoDeltaDataByThree(int value1, int value2, const QString& text1, const QString& text2, Variant& delta1, Variant& delta2, bool& success,
                                 Variant& error, const QString& command) override;
    HResult Reserved1() override;
    HResult Reserved2(int value) override;
    HResult GetUserIdx(int& userIdx) override;
    HResult GetUserName(QString& userName) override;
    HResult Reserved3(int& value) override;
    HResult Reserved4(int value) override;
    HResult Reserved5(int value) override;
    HResult Reserved6() override;
    HResult GetDataBySqlStr(const QString& text1, const QString& text2, const QString& text3, const QString& text4, int value1, int value2, Variant& data1,
                            Variant& data2, bool& success) override;
    HResult ServerIfCarried(int accountIdx, const QDateTime& date, bool& flag1, bool& flag2) override;
    HResult UDeltaDataAudit(int accountIdx, const QString& userName, Variant& delta, bool& success, Variant& error, QString& message,
                            const QString& command) override;

    // ---- The end of a log-in: a restore of the account set (this client's or another's) ends every
    // log-in to it on the server. NoteLoginEnded tells the user once (wire::kLoginEndedByRestore), holds
    // the message boxes, so that the failed calls of the working windows show nothing more, and once the
    // call that found it has returned, hands over to the main window (MainWindowHooks::returnToLogin),
    // which closes every window and shows the log-in. LoginEnded is set meanwhile.
    void NoteLoginEnded();
    bool LoginEnded = false;

    // ---- Message services (through the shared message-box layer)
    static int ShowMsgBox(const QString& text, const QString& caption, int kind);
    static int ShowPromptBox(const QString& text, int kind);
    static void ShowErrorText(const QString& text);
    static void ShowServerError(const QString& text);
    static bool AskYesNo(const QString& text);

    // ---- Connection services
    bool ConnectAppServer();
    bool SetupAppServerConnection(RemoteConnection& connection);

    // ---- Ready-made calls (a failure code raises OleSysError)
    QString GetBillCode(int billType, int accountIdx, const QDateTime& billDate);
    QString GetBillCodeForSave(int billType, int accountIdx, const QDateTime& billDate);
    int GetUpdateIdValue(int kind, const QDateTime& date);
    void GetBillData(int billType, int move, int billIdx, Variant& master, Variant& detail, bool& success);
    void VoidBill(int billType, int billIdx, const QString& userName, const Variant& action, bool& success);
    bool IsDateCarried(int accountIdx, const QDateTime& date);
    double GetGoodCostPrice(int goodsIdx);
    void GetGridConfig(int gridType, Variant& packet);
    int CodeExists(const QString& code, int kind);
    // The server never hands out a password digest: asked without a typed digest it refuses and this
    // answers its refusal text, which matches no digest. Confirmations send the typed digest to the
    // server instead (ServerCheckAdminPassword).
    QString GetAdminPassword();
    bool HasRight(int userIdx, int rightsObject, int bit);
    void LoadOwnCompanyInfo();
    bool CheckBillDate(const QDateTime& date);
    static void SortDataSetByField(ClientDataSet& dataSet, const QString& fieldName);

    // ---- Open-window registry
    int OpenClassForm(const QString& className);
    int OpenNumberedForm(int reportNo);
    int RegisterOpenForm(const QString& key, IFormInformation* form);
    void GetOpenForm(int index, IFormInformation*& form) const;
    void UnregisterOpenForm(const QString& formName);
    void RemoveFormTab(int index);

private:
    // Calls the server method of the same name on the main connection; throws on any failure.
    void callServer(const QString& method, VariantList& args);
    template <class F>
    HResult guarded(F&& f);
    // Calls a method of the main object by its shape in the shared table (common/MainMethods.h): the
    // arguments go in their order, the by-reference ones come back into the caller's variables, and a
    // failed write shows its error.
    template <class... Args>
    HResult callMain(const char* method, Args&... args);
    int openAndRegister(const QString& key, IFormInformation* form);
    QString billCode(int billType, int accountIdx, const QDateTime& billDate, bool forSave);
};

// The globals of the program.
extern TAppClient* AppClient;
extern IAppClient* AppClientIntf;

// The interface to the server of the logged-in program; throws when there is none.
IAppClient& ServerClient();

// Date value 0 of the server protocol (the day before the first date any bill can carry).
QDateTime zeroDate();

}  // namespace belq
