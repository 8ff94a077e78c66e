// The sales and purchase bill windows against a scripted server: starting and saving a bill (the
// number proposed, then taken right before the first save, nothing counted by the client), the save
// choice, the question before a new bill, navigation notices, the state display, barcode merging,
// the missing-batch refusal of the audit, the validation order and the corrections of typed values.
#include "AppClient.h"
#include "BatchEditor.h"
#include "CostPriceDialog.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FakeServer.h"
#include "MsgBox.h"
#include "Openers.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"
#include "TestAppClient.h"
#include "bills/SaleBill.h"
#include "bills/StockBill.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>

using namespace belq;
using namespace belq::trading;
using namespace belq::goodsbill;
namespace mb = belq::msgbox;

namespace {

// Builds a field definition from a Latin-1 name, a type and an optional size; the fourth member is
// always false here, so every fake column is built the same way apart from those three.
FieldDef F(const char* name, FieldType t, int size = 0) { return FieldDef{QString::fromLatin1(name), t, size, false}; }

// Returns the header columns the fake answers for the shape query and uses for stored bills.
// Positions matter: tests fill rows by index, with 0 IDX, 1 BILLNUMBER, 2 BILLDATE, 8 AUDIT, 9
// ISCANCLE and 10 ishongchong, so the shared block must keep its order.
QVector<FieldDef> headerFields(bool sales) {
    QVector<FieldDef> f{F("IDX", FieldType::Integer),          F("BILLNUMBER", FieldType::String, 50),
                        F("BILLDATE", FieldType::DateTime),    F("BILLTYPEIDX", FieldType::Integer),
                        F("DepartID", FieldType::Integer),     F("OperID", FieldType::Integer),
                        F("REMARK", FieldType::String, 300),   F("NUM", FieldType::Float),
                        F("AUDIT", FieldType::Boolean),        F("ISCANCLE", FieldType::Boolean),
                        F("ishongchong", FieldType::Integer),  F("hcidx", FieldType::Integer),
                        F("memo", FieldType::String, 50),      F("BillManID", FieldType::Integer),
                        F("BillMan", FieldType::String, 50),   F("AuditMan", FieldType::String, 50),
                        F("PAYMENTDATE", FieldType::DateTime), F("PROMPT", FieldType::DateTime)};
    // Only the trailing columns differ by kind. Sales get a partner, a settlement and two money
    // fields, and tests read the sale total as AFDISCNTMONEY. Purchases get a provider, a storage
    // and their own totals, read as AFDISCOUNTMONEY.
    if (sales)
        f += {F("TRADEUNITIDX", FieldType::Integer), F("STMIDX", FieldType::Integer), F("SUNMONEY", FieldType::Float), F("AFDISCNTMONEY", FieldType::Float),
              F("jiagetype", FieldType::String, 30)};
    else
        f += {F("PROVIDERIDX", FieldType::Integer), F("STORAGEIDX", FieldType::Integer), F("SUMMONEY", FieldType::Float),
              F("AFDISCOUNTMONEY", FieldType::Float)};
    // The shared columns come first, so indices 0 to 17 mean the same for both kinds.
    return f;
}

// Returns the line columns of both kinds, in the names the window's lines are read by (GoodID,
// numbill, NUMBER, MORELESSNUM, SNO and so on), followed by the extras of each kind.
QVector<FieldDef> lineFields(bool sales) {
    // The window writes and tests read these names: numbill is the typed quantity, NUMBER the
    // quantity times unitrate, MORELESSNUM the stock left, and SNO the line order.
    QVector<FieldDef> f{F("IDX", FieldType::Integer),         F("MAINTABLEIDX", FieldType::Integer),  F("SNO", FieldType::Integer),
                        F("GoodID", FieldType::Integer),      F("GoodCode", FieldType::String, 30),   F("GoodName", FieldType::String, 50),
                        F("GoodSpec", FieldType::String, 50), F("TiaoMa", FieldType::String, 50),     F("GoodUnit", FieldType::String, 10),
                        F("isMUnit", FieldType::Boolean),     F("unitrate", FieldType::Float),        F("numbill", FieldType::Float),
                        F("NUMBER", FieldType::Float),        F("beunitpricebill", FieldType::Float), F("AGIO", FieldType::Float),
                        F("UNITPRICEBILL", FieldType::Float), F("UNITPRICE", FieldType::Float),       F("MORELESSNUM", FieldType::Float),
                        F("LEAVENUMbill", FieldType::Float),  F("CostID", FieldType::Integer),        F("BatchID", FieldType::Integer),
                        F("Batch", FieldType::String, 50),    F("ZiDingYi1", FieldType::String, 100), F("REMARK", FieldType::String, 300),
                        F("QuoteSubID", FieldType::Integer)};
    // Sale lines carry AFAGIOPRICE and AFDISCOUNTMONEY. Purchase lines carry CalMoney,
    // AFDISCOUTPRICE and QUOTEBILLNUM, which purchaseQuote checks.
    if (sales)
        f += {F("AFAGIOPRICE", FieldType::Float), F("AFDISCOUNTMONEY", FieldType::Float), F("ADDUCTIONBILLCODE", FieldType::String, 100)};
    else
        f += {F("CalMoney", FieldType::Float), F("AFDISCOUTPRICE", FieldType::Float), F("QUOTEBILLNUM", FieldType::String, 100)};
    // Both kinds share columns 0 to 24, so code that reads lines by name works for either window.
    return f;
}

// A stored bill of the fake: header and lines packets.
struct StoredBill {
    // Each stored bill is held as a pair of packets, the same form the fake hands back on a load
    // at argument slots 4 and 5.
    DataPacket header, lines;
};

// The goods rows the fake goods picker hands back.
DataPacket pickedGoods(int goods, int cost, double price, double stock, bool multiUnit = false) {
    // The packet has a single row. The column names are in the picker's own spelling (GOODSIDX,
    // COSTCHCKIDX, UnitRate), not the line names.
    DataPacket p;
    p.fields = {F("GOODSIDX", FieldType::Integer),    F("GOODCODE", FieldType::String, 30), F("GOODNAME", FieldType::String, 50),
                F("GOODUNIT", FieldType::String, 10), F("COSTCHCKIDX", FieldType::Integer), F("isMUnit", FieldType::Boolean),
                F("UnitRate", FieldType::Float),      F("NUMBER", FieldType::Float),        F("UNITPRICE", FieldType::Float),
                F("AGIO", FieldType::Float),          F("PIFAJIA", FieldType::Float)};
    // For goods 9 the row is: code "G9", a name, one unit, the cost value given, the multi-unit
    // flag, unit rate 1, stock as NUMBER, price, AGIO 1.0 and PIFAJIA at twice the price. With
    // rate 1 and discount 1, one picked piece at price 10 gives money 10.
    p.rows.push_back({Variant(int32_t(goods)), Variant(QStringLiteral("G%1").arg(goods)), Variant(QStringLiteral("货品%1").arg(goods)),
                      Variant(QStringLiteral("个")), Variant(int32_t(cost)), Variant(multiUnit), Variant(1.0), Variant(stock), Variant(price), Variant(1.0),
                      Variant(price * 2)});
    return p;
}

// Collects the text of every box shown since the last clearShown. Tests check with contains()
// because an audit or save may show several boxes, and only one of them is of interest.
QStringList texts() {
    QStringList out;
    for (const mb::ShownBox& b : mb::script::shown()) out << b.text;
    return out;
}

}  // namespace

// Drives the sale and purchase bill windows against a FakeServer whose calls all land in handle().
// The members below record what the window sent and steer what the fake answers. init() resets
// every one of them before each test.
class TestBillWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeServer> server_;
    // Holds the bills the fake can load and navigate. As a std::map it is ordered by IDX, and the
    // navigation moves in handle() rely on that order.
    std::map<int, StoredBill> bills_;  // by IDX, bill type of the test
    // Selects which field set the shape query answers with; purchase tests set it to false before
    // opening the window.
    bool sales_ = true;
    // Makes the numbers NO-1, NO-2 and so on. It counts both proposals and takes, so each
    // numbering call gets a new number.
    int codeCounter_ = 0;
    // Records the order of numbering calls, for example propose on open, propose on a date change,
    // take on the first save.
    QStringList codeCalls_;  // "propose" / "take"
    // Keeps the full argument list of each save call, so tests can look at the deltas and the
    // flags the window sent.
    QVector<VariantList> saves_;
    // Records the command string of each audit or reversal, for example USALEUpdateAuditBill.
    QStringList postings_;    // commands of audits and reversals
    // If this stays empty, the window sent no free SQL, which is how the test shows a moved bill
    // updates no counter itself.
    QStringList freeSql_;     // ExecSQL texts
    // When true, the query that names LLNumber returns one row, which the window reads as goods
    // falling short.
    bool shortage_ = false;   // the shortage query finds a goods
    // Each entry is "<AccountIdx> MTB" or "<AccountIdx> SUB", so tests can count the shape reads
    // per account set.
    QStringList shapeReads_;  // the tables' fields asked for: "<account set> MTB|SUB"
    // When true, the shape query returns a packet without columns, which the window must refuse to
    // open with.
    bool noShape_ = false;    // the fields are answered without a column

    // Takes each remote call by object and method name, fills the out-slots of the argument list
    // in place and sets a success flag. The slot numbers are the positions the window's calls use;
    // error is never written, so failures show only through the flag.
    void handle(const QString& object, const QString& method, VariantList& a, QString& error) {
        Q_UNUSED(error);
        // QueryMethod calls are the query-server side: SQL reads, free SQL, grid layouts and
        // lists. Everything else is the bill service.
        if (object.startsWith(QLatin1String("QueryMethod"))) {
            if (method == QLatin1String("QuerySQL")) {
                const QString sql = a[1].toString();
                DataPacket p;
                // Picks the answer by text inside the SQL rather than by exact statement, so any
                // wording of these queries still matches.
                if (sql.contains(QLatin1String("LLNumber"))) {  // the client-side shortage question
                    p.fields = {F("IDX", FieldType::Integer), F("LLNumber", FieldType::Float)};
                    // One row with IDX 5 and LLNumber 3 is enough for the window to see a
                    // shortage. Without shortage_ the same columns come back with no rows.
                    if (shortage_) p.rows = {{Variant(int32_t(5)), Variant(3.0)}};
                } else if (sql.contains(QLatin1String("BEIM_GOODSUB"))) {
                    // Two units for the multi-unit picker: a piece at rate 1 and a box at rate 12.
                    // unitChangeOnAMultiUnitLine turns quantity 2 into NUMBER 24 with these.
                    p.fields = {F("Unit", FieldType::String, 10), F("UnitRate", FieldType::Float)};
                    p.rows = {{Variant(QStringLiteral("个")), Variant(1.0)}, {Variant(QStringLiteral("箱")), Variant(12.0)}};
                } else if (sql.contains(QLatin1String("WHERE 1 = 0"))) {
                    const bool header = sql.contains(QLatin1String("MTB"));
                    // Records the account set current at the time of the read, which lets
                    // tableFieldsPerAccountSet show a new read after AccountIdx changes.
                    shapeReads_ << QString::number(AppClient->AccountIdx) + (header ? QStringLiteral(" MTB") : QStringLiteral(" SUB"));
                    if (!noShape_) p.fields = header ? headerFields(sales_) : lineFields(sales_);
                }
                // Every QuerySQL answers success at slot 3, even with an empty packet, so an
                // unknown query reads as "no rows" rather than a failure.
                a[2] = Variant(std::move(p));
                a[3] = Variant(true);
            } else if (method == QLatin1String("ExecSQL")) {
                // Free SQL is only recorded; the success flag is the last argument, whatever the
                // call's length.
                freeSql_ << a[1].toString();
                a[a.size() - 1] = Variant(true);
            } else if (method == QLatin1String("GetGridData")) {
                // Slots 4 and 5 are set to fixed integers, and slot 6 gets a layout packet with
                // columns but no rows, so the grid opens with no stored layout.
                a[4] = Variant(int32_t(0));
                a[5] = Variant(int32_t(-1));
                DataPacket layout;
                layout.fields = {F("ID", FieldType::Integer),          F("ListID", FieldType::Integer),      F("ItemIndex", FieldType::Integer),
                                 F("ItemName", FieldType::String, 50), F("ShowName", FieldType::String, 50), F("FieldName", FieldType::String, 50),
                                 F("Width", FieldType::Integer),       F("Color", FieldType::String, 20),    F("Visible", FieldType::Boolean),
                                 F("SumType", FieldType::Integer),     F("FieldType", FieldType::Integer)};
                a[6] = Variant(std::move(layout));
                a[7] = Variant(true);
            } else {
                // Any other QueryMethod call succeeds with its out-slots untouched, so lists the
                // window loads come up empty.
                a[a.size() - 1] = Variant(true);  // lists answer empty
            }
            return;
        }
        // Numbering: slot 7 says whether the number is taken or only proposed. The answer goes in
        // slot 4, and slot 7 is reused for success.
        if (method == QLatin1String("QTwoDataByIntAndDate")) {  // numbering
            const bool take = a[7].toBool();
            codeCalls_ << (take ? QStringLiteral("take") : QStringLiteral("propose"));
            // Pre-increments, so the first call of a test gives NO-1.
            a[4] = Variant(QStringLiteral("NO-%1").arg(++codeCounter_));
            a[7] = Variant(true);
        } else if (method == QLatin1String("QTwoDataByThreeIntAndStr")) {  // bill loads
            // Loads: slot 1 is the move and slot 2 the IDX moved from. With bills 5 and 6, move 1
            // from 5 finds nothing, move 2 from 5 finds 6, move 3 finds 5 and move 4 finds 6.
            const int move = a[1].toInt(), idx = a[2].toInt();
            int found = 0;
            if (!bills_.empty()) {
                switch (move) {
                    case 0:
                    case 9:
                        // Moves 0 and 9 only succeed for an IDX that is stored.
                        found = bills_.count(idx) ? idx : 0;
                        break;
                    case 1: {
                        // lower_bound gives the first key not below idx, so the key before it is
                        // the largest key below idx.
                        auto it = bills_.lower_bound(idx);
                        if (it != bills_.begin()) found = std::prev(it)->first;
                        break;
                    }
                    case 2: {
                        // upper_bound skips idx itself, so a move from the last bill finds
                        // nothing.
                        auto it = bills_.upper_bound(idx);
                        if (it != bills_.end()) found = it->first;
                        break;
                    }
                    case 3:
                        found = bills_.begin()->first;
                        break;
                    case 4:
                        found = bills_.rbegin()->first;
                        break;
                    default:
                        break;
                }
            }
            // IDX 0 stands for "not found", so a stored bill with IDX 0 could never be loaded. The
            // fake's keys are 5, 6, 8 or 101 upward.
            if (found) {
                a[4] = Variant(bills_[found].header);
                a[5] = Variant(bills_[found].lines);
            }
            // Slot 7 reports whether a bill came back, and that is what the window's navigation
            // returns.
            a[7] = Variant(found != 0);
        } else if (method == QLatin1String("UTwoDeltaDataAndOutInt")) {  // save
            // Kept before slot 6 is overwritten, so saves_ holds the arguments as the window sent
            // them.
            saves_.push_back(a);
            // A new header gets the next IDX; a changed one keeps its bill; unchanged lines stay.
            int idx = a[6].toInt();
            // A header delta whose first row is a Modify keeps the IDX it originally had. Any
            // other header delta is a new bill and gets 100 plus the save count, so the first save
            // of a test gives 101. With no header delta, the IDX the window sent in slot 6 is
            // kept.
            const DeltaPacket* h = a[4].delta();
            if (h && !h->rows.empty() && h->rows.front().kind == ChangeKind::Modify)
                idx = h->rows.front().original[size_t(h->fieldIndex(QStringLiteral("IDX")))].toInt();
            else if (h)
                idx = 100 + int(saves_.size());
            StoredBill& b = bills_[idx];
            if (h) {
                b.header.fields = h->fields;
                b.header.rows.clear();
                // The stored header becomes the current values of the delta rows, and IDX is then
                // forced to the key, so a reload returns the assigned number.
                for (const DeltaRow& r : h->rows) b.header.rows.push_back(r.current);
                const int i = b.header.fieldIndex(QStringLiteral("IDX"));
                for (VariantList& r : b.header.rows) r[size_t(i)] = Variant(int32_t(idx));
            }
            if (const DeltaPacket* d = a[5].delta()) {
                b.lines.fields = d->fields;
                // Only inserted lines are added to the stored lines. Changed or deleted lines
                // leave them as they were, and a line-only save appends to the bill found by slot
                // 6.
                for (const DeltaRow& r : d->rows)
                    if (r.kind == ChangeKind::Insert) b.lines.rows.push_back(r.current);
            }
            // The assigned IDX goes back in slot 6, which is what CurrentBillIdx reports after the
            // save.
            a[6] = Variant(int32_t(idx));
            a[7] = Variant(true);
        } else if (method == QLatin1String("UDeltaDataAudit")) {
            // Audits and plain delta posts record their command from different slots, slot 6 and
            // slot 5, and both report success at slot 3.
            postings_ << a[6].toString();
            a[3] = Variant(true);
        } else if (method == QLatin1String("UDeltaData")) {
            postings_ << a[5].toString();
            a[3] = Variant(true);
        } else {
            // An unknown method fails through its last argument instead of being silently
            // accepted.
            a[a.size() - 1] = Variant(false);
        }
    }

    template <class W>
    W* open() {
        // ShowSaleBill and ShowStock both return a QWidget. qobject_cast gives null when nothing
        // opened or the window is not a W, which tests check with QVERIFY(w).
        QWidget* w = sales_ ? ShowSaleBill(false, -1) : ShowStock(false, -1);
        return qobject_cast<W*>(w);
    }
    // Header with a partner, a warehouse, a department and an operator chosen through the pickers.
    void fillHeader(TGoodsBillForm* w) {
        // Both pickers return true with fixed choices: partner 3 and warehouse 2. selectBatches in
        // batchLinesReplaceTheClickedLine only answers for warehouse 2.
        sharedOpeners().selectTradeUnit = [](int& idx, QString& name) {
            idx = 3;
            name = QStringLiteral("客户甲");
            return true;
        };
        sharedOpeners().selectWarehouse = [](int& idx, QString& name) {
            idx = 2;
            name = QStringLiteral("主仓");
            return true;
        };
        // The pickers are reached through the header buttons, so the window's own code writes the
        // partner and the warehouse. The department and the operator are set directly.
        w->findChild<QToolButton*>(QStringLiteral("btnProvideName"))->click();
        w->findChild<QToolButton*>(QStringLiteral("btnSTMNAME"))->click();
        w->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1)));
        w->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(4)));
    }
    void pickerGives(int goods, int cost, double price = 10, double stock = 50) {
        // The lambda captures by value, so later calls to pickerGives replace the picker, and
        // every AddPickedGoods after one call picks the same goods.
        sharedOpeners().findGoods = [goods, cost, price, stock](Variant& picked) { picked = Variant(pickedGoods(goods, cost, price, stock)); };
    }
    void scan(TGoodsBillForm* w, const QString& code) {
        // The text is set first, because BarcodeEntered reads the edit. The picker installed by
        // pickerGives provides the goods.
        w->edtBarcode->setText(code);
        w->BarcodeEntered();
    }
    double lineValue(TGoodsBillForm* w, int row, const char* field) {
        return w->CdsDetail.valueAt(row, w->CdsDetail.fieldIndex(QString::fromLatin1(field))).toDouble();
    }
    // A sale with one line of goods 9 costed by `cost`, saved, read back and audited; the boxes shown are the audit's.
    void auditOneLineSale(std::unique_ptr<TFM_SALEBILL>& w, int cost) {
        // QVERIFY returns from this helper only, so callers check QTest::currentTestFailed()
        // before their own checks.
        w.reset(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(9, cost);
        w->AddPickedGoods();
        QVERIFY(w->SaveBill());
        // Reloads the saved bill before the audit, so the audit runs on the bill as stored.
        QVERIFY(w->LoadBill(0));
        // Cleared right before the audit, so texts() afterwards holds only the boxes the audit
        // showed.
        mb::script::clearShown();
        w->AuditAction();
    }

private slots:
    void initTestCase() {
        // Every remote call of the test, from any window, is routed into handle().
        server_ = std::make_unique<FakeServer>([this](const QString& o, const QString& m, VariantList& a, QString& e) { handle(o, m, a, e); });
        test::exportPort(server_->port());
        test::newLocalAppClient();
        // These client fields are set before connecting, and init() puts AccountIdx back to 1
        // before each test.
        AppClient->AccountIdx = 1;
        AppClient->DatabaseName = QStringLiteral("demo_db");
        AppClient->UserIdx = 1;
        AppClient->UserName = QStringLiteral("admin");
        AppClient->BooksOpened = true;
        AppClient->OpenDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        QVERIFY(AppClient->ConnectAppServer());
        QVERIFY(ConnectQueryServer());
    }
    void cleanupTestCase() {
        // The client and its interface pointer are cleared together, the query connection is
        // released, and the fake server is stopped last.
        delete AppClient;
        AppClient = nullptr;
        AppClientIntf = nullptr;
        ReleaseQueryConnection();
        server_.reset();
    }
    void init() {
        // Starts scripting of the message boxes, so queued answers are used and the shown boxes
        // are recorded for the test.
        mb::script::begin();
        bills_.clear();
        // All fake state returns to a sale window with no stored bills, no numbers given and no
        // recorded calls, so the outcome of a test does not depend on which test ran before it.
        sales_ = true;
        codeCounter_ = 0;
        codeCalls_.clear();
        saves_.clear();
        postings_.clear();
        freeSql_.clear();
        shortage_ = false;
        shapeReads_.clear();
        noShape_ = false;
        // AccountIdx, BillStyle and AllowNegativeStock are changed by tableFieldsPerAccountSet,
        // SetBillStyle and shortageQuestion, so each is reset here.
        AppClient->AccountIdx = 1;
        AppClient->BillStyle = 1;
        AppClient->AllowNegativeStock = false;
    }
    void cleanup() {
        mb::script::end();
        // Default openers mean a picker set by one test is gone in the next;
        // purchaseValidationOrder relies on this to click with no partner picker.
        sharedOpeners() = SharedOpeners{};
    }

    void newBillProposesAndFirstSaveTakesTheNumber() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        QVERIFY(w);
        // The test expects the sale window to set TableFlag to 14, and the same value arrives in
        // slot 8 of the save.
        QCOMPARE(AppClient->TableFlag, 14);
        QCOMPARE(w->CurrentBillIdx(), -1);
        QCOMPARE(codeCalls_, QStringList{QStringLiteral("propose")});
        QCOMPARE(w->edtBillNumber->text(), QStringLiteral("NO-1"));
        // A date change of a new bill proposes again.
        w->dtpBillDate->setDate(QDate::currentDate().addDays(-1));
        // A new bill proposes a new number on every date change, so NO-1 becomes NO-2.
        QCOMPARE(codeCalls_.size(), 2);
        QCOMPARE(w->edtBillNumber->text(), QStringLiteral("NO-2"));

        fillHeader(w.get());
        pickerGives(7, 10002, 10, 50);
        w->AddPickedGoods();
        QCOMPARE(w->CdsDetail.recordCount(), 1);
        mb::script::clearShown();
        QVERIFY(w->SaveBill());
        // The first save takes a number: NO-1 and NO-2 were only proposed, so the header sent
        // carries NO-3.
        QCOMPARE(codeCalls_.last(), QStringLiteral("take"));
        QCOMPARE(saves_.size(), 1);
        const VariantList& a = saves_.front();
        QCOMPARE(a[9].toString(), QStringLiteral("USTOGUpdateProductInSto"));
        QCOMPARE(a[8].toInt(), 14);
        const DeltaPacket* header = a[4].delta();
        QVERIFY(header && header->rows.size() == 1);
        // Sent as the BILLNUMBER of the single header row, read by field index from the delta's
        // own columns.
        QCOMPARE(header->rows.front().current[size_t(header->fieldIndex(QStringLiteral("BILLNUMBER")))].toString(), QStringLiteral("NO-3"));
        QVERIFY(a[5].delta() && a[5].delta()->rows.size() == 1);
        // 101 is 100 plus one save, as the fake assigns.
        QCOMPARE(w->CurrentBillIdx(), 101);
        // The saved bill is read back: the header holds its key, so a later change is sent as such.
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("IDX")).asInteger(), 101);
        // A second save without changes sends nothing.
        QVERIFY(w->SaveBill());
        // With nothing changed, the window makes no save call, so saves_ still holds one entry.
        QCOMPARE(saves_.size(), 1);
    }

    // The fields of a bill's tables are the server's, read once per account set: a second window asks
    // nothing, another account set asks again, and a window whose fields do not come does not open.
    void tableFieldsPerAccountSet() {
        // A fresh account set makes the first window read both tables; the second window in the
        // same set must read nothing.
        AppClient->AccountIdx = 7;
        std::unique_ptr<TFM_SALEBILL> first(open<TFM_SALEBILL>());
        QVERIFY(first);
        QCOMPARE(shapeReads_, (QStringList{QStringLiteral("7 MTB"), QStringLiteral("7 SUB")}));
        std::unique_ptr<TFM_SALEBILL> second(open<TFM_SALEBILL>());
        QVERIFY(second);
        QCOMPARE(shapeReads_.size(), 2);
        AppClient->AccountIdx = 8;
        noShape_ = true;
        // With no columns in the answer, opening fails. Only the MTB read happens, so the SUB
        // table is never asked for.
        std::unique_ptr<QWidget> refused(ShowSaleBill(false, -1));
        QVERIFY(!refused);
        QCOMPARE(shapeReads_.mid(2), QStringList{QStringLiteral("8 MTB")});
    }

    // "过账提示": "保存单据" saves and reports, "审核过账" saves and audits, "取消操作" does nothing.
    void saveChoice() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(7, 10002);
        w->AddPickedGoods();
        // A zero-delay timer fires only once an event loop runs, which happens inside SaveChoice
        // while the choice dialog is up. A direct click before the call would find no dialog.
        const auto answer = [](const char* button) {
            QTimer::singleShot(0, [button] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TFRM_SetDialog*>(t)) {
                        // "audit" and "save" pick their buttons; any other word clicks cancel.
                        QPushButton* b = QByteArray(button) == "audit" ? d->btnAudit : QByteArray(button) == "save" ? d->btnSave : d->btnCancel;
                        b->click();
                    }
            });
        };
        answer("cancel");
        w->SaveChoice();
        QVERIFY(saves_.isEmpty());
        answer("save");
        w->SaveChoice();
        QCOMPARE(saves_.size(), 1);
        QCOMPARE(mb::script::last().text, QStringLiteral("保存成功！"));
        // An unchanged bill sends no save, so a header change is needed for the audit choice to
        // make a second save.
        w->SetHeaderValue(QStringLiteral("REMARK"), Variant(QStringLiteral("再存")));
        mb::script::clearShown();
        answer("audit");
        w->SaveChoice();
        QCOMPARE(saves_.size(), 2);
        QCOMPARE(postings_, QStringList{QStringLiteral("USALEUpdateAuditBill")});
        QVERIFY(texts().contains(QStringLiteral("审核成功！")));
    }

    void movedSavedBillCountsNothingItself() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(7, 10002);
        w->AddPickedGoods();
        QVERIFY(w->SaveBill());
        // A move-0 load reads the stored bill back, so the number and the date shown are the
        // stored ones.
        QVERIFY(w->LoadBill(0));
        const QString stored = w->edtBillNumber->text();
        const QDate day = w->dtpBillDate->date();
        w->dtpBillDate->setDate(day.addDays(3));
        QVERIFY(w->dateMoved);
        // Moving a saved bill's date shows a new number; moving it back restores the stored number
        // and clears dateMoved.
        QVERIFY(w->edtBillNumber->text() != stored);
        w->dtpBillDate->setDate(day);  // back to the stored day: the stored number again
        QVERIFY(!w->dateMoved);
        QCOMPARE(w->edtBillNumber->text(), stored);
        w->dtpBillDate->setDate(day.addDays(3));
        QVERIFY(w->SaveBill());
        // The moved bill is saved as a second save call, and freeSql_ must stay empty, since the
        // numbering goes through the server call only.
        QCOMPARE(saves_.size(), 2);
        QVERIFY(freeSql_.isEmpty());  // no counter update by free SQL
    }

    // Yes to the question of a new bill keeps the bill on screen as typed and sends nothing (the user
    // saves it himself); No drops it, and nothing is sent either.
    void newBillQuestionYesKeepsTheBill() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(7, 10002);
        w->AddPickedGoods();
        const QString number = w->edtBillNumber->text();
        mb::script::clearShown();
        // Yes makes NewBill return false with everything kept: the same number, still IDX -1, the
        // one line, and no save sent.
        mb::script::queue(mb::Yes);
        QVERIFY(!w->NewBill());
        QCOMPARE(mb::script::shown().size(), 1);
        QCOMPARE(mb::script::shown().first().text, QStringLiteral("数据没有保存, 保存数据？"));
        QCOMPARE(saves_.size(), 0);
        QCOMPARE(w->CurrentBillIdx(), -1);
        QCOMPARE(w->CdsDetail.recordCount(), 1);
        QCOMPARE(w->CdsDetail.fieldByName(QStringLiteral("GoodID")).asInteger(), 7);
        QCOMPARE(w->edtBillNumber->text(), number);
        // No: the changes are dropped, nothing is sent.
        mb::script::queue(mb::No);
        QVERIFY(w->NewBill());
        QCOMPARE(mb::script::shown().size(), 2);
        QVERIFY(w->CdsDetail.isEmpty());
        QCOMPARE(saves_.size(), 0);
    }

    void navigationNotices() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        mb::script::clearShown();
        // With no stored bills, a move to the last bill fails and shows the no-bill notice.
        QVERIFY(!w->LastBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("无单据信息"));
        StoredBill b;
        b.header.fields = headerFields(true);
        b.lines.fields = lineFields(true);
        for (int idx : {5, 6}) {
            // The row is built at full header width, and only the fields the state display reads
            // are set. Bill 6 is audited (index 8) and has 1 in ishongchong (index 10); bill 5 has
            // neither.
            VariantList r(size_t(b.header.fields.size()));
            r[0] = Variant(int32_t(idx));
            r[1] = Variant(QStringLiteral("XSKD-%1").arg(idx));
            r[2] = Variant(QDateTime(QDate(2026, 1, idx), QTime(0, 0)));
            r[8] = Variant(idx == 6);
            r[9] = Variant(false);
            r[10] = Variant(int32_t(idx == 6 ? 1 : 0));
            // b is reused, so each pass replaces the header row and stores a copy under its IDX.
            b.header.rows = {r};
            bills_[idx] = b;
        }
        QVERIFY(w->FirstBill());
        QCOMPARE(w->CurrentBillIdx(), 5);
        // From bill 5 no key is lower, so the move fails, the notice is shown and bill 5 stays
        // current with its actions enabled.
        QVERIFY(!w->PriorBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("此单为第一单"));
        QCOMPARE(w->CurrentBillIdx(), 5);
        QVERIFY(w->acts.actSaveData->isEnabled());
        QVERIFY(w->acts.actCancleData->isEnabled());
        QVERIFY(w->NextBill());
        // Audited and reversed: read-only, no second reversal, the memo shown.
        QCOMPARE(w->CurrentBillIdx(), 6);
        QVERIFY(!w->acts.actSaveData->isEnabled());
        QVERIFY(!w->acts.actUnAuditData->isEnabled());
        QVERIFY(w->CdsMain.readOnly() && w->CdsDetail.readOnly());
        QCOMPARE(w->lblState->text(), QStringLiteral("已红冲"));
        QVERIFY(!w->lblMemo->isHidden());
        QVERIFY(!w->UnauditBill());
        QVERIFY(postings_.isEmpty());
        QVERIFY(!w->NextBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("此单为最后一单"));
    }

    void barcodeMerge_data() {
        QTest::addColumn<bool>("noMerge");
        QTest::addColumn<int>("cost");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("firstNumber");
        // Three scans of one code: merging gives one line of 3. With merging off, or with the cost
        // value these tests use for batch goods, 10003, each scan adds a line of 1.
        QTest::newRow("merged") << false << 10002 << 1 << 3.0;
        QTest::newRow("not merged") << true << 10002 << 3 << 1.0;
        QTest::newRow("batch goods") << false << 10003 << 3 << 1.0;
    }
    void barcodeMerge() {
        QFETCH(bool, noMerge);
        QFETCH(int, cost);
        QFETCH(int, lines);
        QFETCH(double, firstNumber);
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(9, cost, 10, 50);
        w->chkNoMerge->setChecked(noMerge);
        for (int i = 0; i < 3; ++i) scan(w.get(), QStringLiteral("690123"));
        QCOMPARE(w->CdsDetail.recordCount(), lines);
        QCOMPARE(lineValue(w.get(), 0, "NUMBER"), firstNumber);
        QCOMPARE(lineValue(w.get(), 0, "numbill"), firstNumber);
        // Stock 50 and price 10 mean that a merged line of 3 holds 47 left and money 30, while a
        // single line holds 49 and 10.
        QCOMPARE(lineValue(w.get(), 0, "MORELESSNUM"), 50 - firstNumber);
        QCOMPARE(lineValue(w.get(), 0, "AFDISCOUNTMONEY"), 10 * firstNumber);
        // The header quantity is 3 in every case, whether merged or split.
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("NUM")).asFloat(), 3.0);
        QCOMPARE(AppClient->TableFlag, 14);
        // After the scans the merge flag is cleared and the barcode edit emptied, ready for the
        // next scan.
        QVERIFY(!w->mergeFlag);
        QVERIFY(w->edtBarcode->text().isEmpty());
        // SNO numbers the lines from 1 without gaps.
        for (int r = 0; r < lines; ++r) QCOMPARE(w->CdsDetail.valueAt(r, w->CdsDetail.fieldIndex(QStringLiteral("SNO"))).toInt(), r + 1);
    }

    void scanWithoutPartnerIsRefused() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        pickerGives(9, 10002);
        // With no partner chosen, the scan is refused with the sale caption and no line is added.
        scan(w.get(), QStringLiteral("690123"));
        QCOMPARE(mb::script::last().text, QStringLiteral("请选择往来单位！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("销售开单"));
        QVERIFY(w->CdsDetail.isEmpty());
    }

    void typedValuesAreCorrected() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(9, 10002, 10, 50);
        w->AddPickedGoods();
        auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
        // Types through the grid model as the user would. setData returns true when the edit is
        // taken, even if the window corrects the value afterwards.
        const auto type = [&](const char* field, const QVariant& v) {
            return model->setData(model->index(0, model->columnOfField(QString::fromLatin1(field))), v, Qt::EditRole);
        };
        // A zero quantity is refused with a box and set back to 1; a negative discount is set back
        // to 1.0 the same way.
        QVERIFY(type("numbill", 0));
        QCOMPARE(mb::script::last().text, QStringLiteral("数量不可小于等于0！"));
        QCOMPARE(lineValue(w.get(), 0, "numbill"), 1.0);
        QVERIFY(type("AGIO", -0.5));
        QCOMPARE(mb::script::last().text, QStringLiteral("折扣不可小于0！"));
        QCOMPARE(lineValue(w.get(), 0, "AGIO"), 1.0);
        QVERIFY(type("numbill", 2));
        QVERIFY(type("beunitpricebill", 100));
        QVERIFY(type("AGIO", 0.9));
        // Quantity 2 at price 100 gives 200, and discount 0.9 gives 180. With a single line, the
        // header total is also 180.
        QCOMPARE(lineValue(w.get(), 0, "AFAGIOPRICE"), 200.0);
        QCOMPARE(lineValue(w.get(), 0, "AFDISCOUNTMONEY"), 180.0);
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("AFDISCNTMONEY")).asFloat(), 180.0);
        // The goods columns of a line that has goods take no typing.
        QVERIFY(!type("GoodName", QStringLiteral("x")));
    }

    void missingBatchStopsTheAudit() {
        std::unique_ptr<TFM_SALEBILL> w;
        // 10003 makes the single line a batch goods with no batch, which the audit must stop at.
        auditOneLineSale(w, 10003);
        if (QTest::currentTestFailed()) return;
        QVERIFY(texts().contains(QStringLiteral("请输入批号！")));
        // The batch prompt replaces the audit failure box; missingBatch is set and nothing is
        // posted.
        QVERIFY(!texts().contains(QStringLiteral("审核失败！")));
        QVERIFY(w->missingBatch);
        QVERIFY(postings_.isEmpty());
    }

    void auditPostsAndReports() {
        std::unique_ptr<TFM_SALEBILL> w;
        // 10002 is the cost value the tests use for goods without batches, so the audit posts the
        // sale audit command once and reports success.
        auditOneLineSale(w, 10002);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(postings_, QStringList{QStringLiteral("USALEUpdateAuditBill")});
        QVERIFY(texts().contains(QStringLiteral("审核成功！")));
    }

    // The purchase bill's validation: the warehouse first, then the supplier, the lines, the
    // department and the operator.
    void purchaseValidationOrder() {
        sales_ = false;
        std::unique_ptr<TFRM_STOCK> w(open<TFRM_STOCK>());
        QVERIFY(w);
        // The purchase window is expected to set TableFlag to 2 and to hide the no-merge box.
        QCOMPARE(AppClient->TableFlag, 2);
        QVERIFY(w->chkNoMerge->isHidden());
        QVERIFY(!w->ValidateBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("请选择仓库！"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("采购开单"));
        w->SetHeaderValue(QStringLiteral("STORAGEIDX"), Variant(int32_t(2)));
        QVERIFY(!w->ValidateBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("往来单位不能为空!"));
        // cleanup() reset the openers, so this click runs with no partner picker and nothing is
        // chosen; the next check would still fail on the partner.
        w->findChild<QToolButton*>(QStringLiteral("btnProvideName"))->click();  // no picker: nothing chosen
        sharedOpeners().selectTradeUnit = [](int& idx, QString& name) {
            idx = 3;
            name = QStringLiteral("供应商乙");
            return true;
        };
        w->findChild<QToolButton*>(QStringLiteral("btnProvideName"))->click();
        QVERIFY(!w->ValidateBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("货品信息不能为空!"));
        // Price 9 with stock 0, since a purchase brings stock in.
        pickerGives(9, 10002, 9, 0);
        w->AddPickedGoods();
        QVERIFY(!w->ValidateBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("请选择部门！"));
        w->SetHeaderValue(QStringLiteral("DepartID"), Variant(int32_t(1)));
        QVERIFY(!w->ValidateBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("业务员信息不能为空!"));
        w->SetHeaderValue(QStringLiteral("OperID"), Variant(int32_t(4)));
        QVERIFY(w->ValidateBill());
        // Purchase pick: the proposed price is after discount; a second pick of a moving-average goods
        // adds a further line, a batch goods already on the bill is skipped.
        QCOMPARE(lineValue(w.get(), 0, "UNITPRICE"), 9.0);
        QCOMPARE(lineValue(w.get(), 0, "AFDISCOUTPRICE"), 9.0);
        // Goods 9 with 10002 picked again becomes a second line, while goods 11 with 10003 is
        // added only once over two picks.
        w->AddPickedGoods();
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        pickerGives(11, 10003, 5, 0);
        w->AddPickedGoods();
        w->AddPickedGoods();
        QCOMPARE(w->CdsDetail.recordCount(), 3);
    }

    void purchaseReversalGoesThroughTheShortageMethod() {
        sales_ = false;
        std::unique_ptr<TFRM_STOCK> w(open<TFRM_STOCK>());
        StoredBill b;
        b.header.fields = headerFields(false);
        b.lines.fields = lineFields(false);
        // One audited bill with no reversal mark, at IDX 8, is the only bill, so LastBill loads
        // it.
        VariantList r(size_t(b.header.fields.size()));
        r[0] = Variant(int32_t(8));
        r[8] = Variant(true);
        r[9] = Variant(false);
        r[10] = Variant(int32_t(0));
        b.header.rows = {r};
        bills_[8] = b;
        QVERIFY(w->LastBill());
        QVERIFY(w->acts.actUnAuditData->isEnabled());
        // An audited bill enables unauditing but disables quoting.
        QVERIFY(!w->btnQuote->isEnabled());
        mb::script::clearShown();
        w->ReversalAction();
        // The reversal goes through the stock unaudit command and reports success.
        QCOMPARE(postings_, QStringList{QStringLiteral("USTOCUpdateUnAuditStoc")});
        QVERIFY(texts().contains(QStringLiteral("红冲成功！")));
    }

    void leavingWithLineChangesAsks() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        // A new bill whose header was filled by the window itself does not ask on leaving, and no
        // box appears.
        QVERIFY(w->CanLeaveBill());  // a header change alone does not ask
        QCOMPARE(mb::script::count(), 0);
        fillHeader(w.get());
        pickerGives(9, 10002);
        w->AddPickedGoods();
        // Once a line exists, leaving asks, and No keeps the window.
        mb::script::queue(mb::No);
        QVERIFY(!w->CanLeaveBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("是否确定退出单据？"));
    }

    void printOfANewBillDoesNothing() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        // Printing a bill never saved shows nothing at all; printing a saved bill with an unsaved
        // change asks for a save first.
        w->PrintAction();
        QCOMPARE(mb::script::count(), 0);
        fillHeader(w.get());
        pickerGives(9, 10002);
        w->AddPickedGoods();
        QVERIFY(w->SaveBill());
        w->SetHeaderValue(QStringLiteral("REMARK"), Variant(QStringLiteral("改")));
        w->PrintAction();
        QCOMPARE(mb::script::last().text, QStringLiteral("单据未保存，先保存单据!"));
    }

    // The cost-price dialog: only the price column is editable, a price still being typed belongs to
    // the answer, a negative price is refused and 0 passes, every row comes back with its keys; closing without
    // "确定" answers nothing.
    void costPriceDialog() {
        DataPacket p;
        p.fields = {F("IDX", FieldType::Integer),         F("MAINTABLEIDX", FieldType::Integer), F("GoodCode", FieldType::String, 30),
                    F("GoodName", FieldType::String, 50), F("GoodSpec", FieldType::String, 50),  F("Batch", FieldType::String, 50),
                    F("price", FieldType::Float)};
        // Two rows of main bill 5: row 0 has a batch, row 1 none, and both prices are 0.
        p.rows.push_back({Variant(int32_t(11)), Variant(int32_t(5)), Variant("A"), Variant("甲"), Variant(""), Variant("B1"), Variant(0.0)});
        p.rows.push_back({Variant(int32_t(12)), Variant(int32_t(5)), Variant("B"), Variant("乙"), Variant(""), Variant(""), Variant(0.0)});
        TForm2 dialog;
        dialog.CdsDetail.setData(Variant(p));
        auto* model = static_cast<DataSetModel*>(dialog.GrdDetail->model());
        QVERIFY(dialog.GrdDetail->column(QStringLiteral("GoodName"))->readOnly);
        QVERIFY(!dialog.GrdDetail->column(QStringLiteral("price"))->readOnly);
        // The price is typed but not posted: the dataset stays in Edit, and BitBtn1Click must
        // still count it.
        QVERIFY(model->setData(model->index(1, model->columnOfField(QStringLiteral("price"))), 7.5, Qt::EditRole));
        QCOMPARE(dialog.CdsDetail.state(), DataSetState::Edit);  // not posted yet
        // A negative price is refused: the dialog stays. A row left at 0 passes.
        QVERIFY(model->setData(model->index(0, model->columnOfField(QStringLiteral("price"))), -1.0, Qt::EditRole));
        dialog.BitBtn1Click();
        QVERIFY(!dialog.confirmed());
        QCOMPARE(mb::script::last().text, QStringLiteral("成本价不能小于0！"));
        QVERIFY(model->setData(model->index(0, model->columnOfField(QStringLiteral("price"))), 0.0, Qt::EditRole));
        dialog.BitBtn1Click();
        QVERIFY(dialog.confirmed());
        const DataPacket* out = dialog.confirmedPacket().packet();
        QVERIFY(out && out->rows.size() == 2);
        // Rows come back in order with their keys. Index 6 is price, so row 1 holds 7.5 and row 0
        // holds 0.
        QCOMPARE(out->rows[0][0].toInt(), 11);
        QCOMPARE(out->rows[1][1].toInt(), 5);
        QCOMPARE(out->rows[1][6].toDouble(), 7.5);
        QCOMPARE(out->rows[0][6].toDouble(), 0.0);
        TForm2 closed;
        closed.CdsDetail.setData(Variant(p));
        // Rejecting without the confirm button leaves the dialog with no answer.
        closed.reject();
        QVERIFY(!closed.confirmed());
    }

    // Three batches chosen for the batch line between two other goods take its place, numbered on
    // without gaps, each with the clicked line's figures and its batch's stock.
    void batchLinesReplaceTheClickedLine() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        for (int goods : {5, 6, 7}) {
            // Goods 6 alone gets 10003, so the middle line is the batch goods, and locate makes it
            // the clicked line.
            pickerGives(goods, goods == 6 ? 10003 : 10002, 10, 50);
            w->AddPickedGoods();
        }
        QVERIFY(w->CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(6))));
        sharedOpeners().selectBatches = [](int warehouse, int goods, Variant& batches) {
            // The picker answers only for warehouse 2, as fillHeader chose, and goods 6; otherwise
            // PickLineBatches gets false.
            if (warehouse != 2 || goods != 6) return false;
            DataPacket p;
            p.fields = {F("IDX", FieldType::Integer), F("BatchCode", FieldType::String, 50), F("StockPrice", FieldType::Float),
                        F("USABLENUMBER", FieldType::Float)};
            // Batches 71 to 73, coded B1 to B3, with usable stock 10, 20 and 30.
            for (int i = 1; i <= 3; ++i) p.rows.push_back({Variant(int32_t(70 + i)), Variant(QStringLiteral("B%1").arg(i)), Variant(4.0), Variant(10.0 * i)});
            batches = Variant(std::move(p));
            return true;
        };
        w->PickLineBatches();
        QCOMPARE(w->CdsDetail.recordCount(), 5);
        QStringList got;
        ClientDataSet& l = w->CdsDetail;
        for (l.first(); !l.eof(); l.next())
            got << QStringLiteral("%1:%2:%3:%4")
                       .arg(l.fieldByName(QStringLiteral("SNO")).asInteger())
                       .arg(l.fieldByName(QStringLiteral("GoodID")).asInteger())
                       .arg(l.fieldByName(QStringLiteral("Batch")).asString())
                       .arg(l.fieldByName(QStringLiteral("MORELESSNUM")).asFloat());
        // Each batch line holds one piece, so usable stock minus 1 gives 9, 19 and 29. The other
        // lines hold 50 minus 1, that is 49. SNO runs 1 to 5 around the three batch lines.
        QCOMPARE(got, (QStringList{QStringLiteral("1:5::49"), QStringLiteral("2:6:B1:9"), QStringLiteral("3:6:B2:19"), QStringLiteral("4:6:B3:29"),
                                   QStringLiteral("5:7::49")}));
    }

    // Purchase: two incoming batches typed for the batch goods between two other goods. The first
    // takes the clicked line, the second follows it and the later line moves down; each batch line
    // has its quantity and the clicked line's price.
    void incomingBatchesFollowTheGoods() {
        sales_ = false;
        std::unique_ptr<TFRM_STOCK> w(open<TFRM_STOCK>());
        fillHeader(w.get());
        for (int goods : {5, 6, 7}) {
            pickerGives(goods, goods == 6 ? 10003 : 10002, 9, 0);
            w->AddPickedGoods();
        }
        QVERIFY(w->CdsDetail.locate(QStringLiteral("GoodID"), Variant(int32_t(6))));
        bool edited = false;
        // The batch editor is modal, so the timer fills it from inside PickLineBatches. If no
        // editor is open, the lambda returns and edited stays false, which fails the test.
        QTimer::singleShot(0, [&edited] {
            TBatchEditForm* e = TBatchEditForm::current();
            if (!e) return;
            for (const auto& [batch, qty] : {std::pair{"P1", "4"}, std::pair{"P2", "3"}}) {
                e->batchEdit()->setText(QString::fromLatin1(batch));
                e->quantityEdit()->setText(QString::fromLatin1(qty));
                e->addBatch();
            }
            // Two batches are added before confirm: P1 with 4 and P2 with 3.
            e->confirm();
            edited = true;
        });
        w->PickLineBatches();
        QVERIFY(edited);
        QStringList got;
        ClientDataSet& l = w->CdsDetail;
        // Ordered by SNO, so the walk sees the lines in bill order whatever their stored order.
        l.setIndexFieldNames(QStringLiteral("SNO"));
        for (l.first(); !l.eof(); l.next())
            got << QStringLiteral("%1:%2:%3:%4:%5")
                       .arg(l.fieldByName(QStringLiteral("SNO")).asInteger())
                       .arg(l.fieldByName(QStringLiteral("GoodID")).asInteger())
                       .arg(l.fieldByName(QStringLiteral("Batch")).asString())
                       .arg(l.fieldByName(QStringLiteral("numbill")).asFloat())
                       .arg(l.fieldByName(QStringLiteral("UNITPRICE")).asFloat());
        QCOMPARE(got, (QStringList{QStringLiteral("1:5::1:9"), QStringLiteral("2:6:P1:4:9"), QStringLiteral("3:6:P2:3:9"), QStringLiteral("4:7::1:9")}));
        // All lines cost 9, and the quantities 1, 4, 3 and 1 make the total 81.
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("AFDISCOUNTMONEY")).asFloat(), 9.0 * (1 + 4 + 3 + 1));
    }

    // A line in pieces changed to boxes of 12: the quantity stays, NUMBER and the price follow.
    void unitChangeOnAMultiUnitLine() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        // A multi-unit goods at price 10 with stock 60, picked in pieces at rate 1.
        sharedOpeners().findGoods = [](Variant& picked) { picked = Variant(pickedGoods(5, 10002, 10, 60, true)); };
        w->AddPickedGoods();
        // The unit picklist is filled from the query that names BEIM_GOODSUB, so it lists piece
        // and box.
        w->RefreshUnitPickList();
        QCOMPARE(w->GrdDetail->column(QStringLiteral("GoodUnit"))->pickList, (QStringList{QStringLiteral("个"), QStringLiteral("箱")}));
        auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
        QVERIFY(model->setData(model->index(0, model->columnOfField(QStringLiteral("numbill"))), 2, Qt::EditRole));
        QVERIFY(model->setData(model->index(0, model->columnOfField(QStringLiteral("GoodUnit"))), QStringLiteral("箱"), Qt::EditRole));
        QCOMPARE(lineValue(w.get(), 0, "unitrate"), 12.0);
        QCOMPARE(lineValue(w.get(), 0, "numbill"), 2.0);
        // Quantity 2 in boxes of 12 gives NUMBER 24 and price 10 × 12 = 120. Stock 60 pieces is 5
        // boxes, so 3 are left.
        QCOMPARE(lineValue(w.get(), 0, "NUMBER"), 24.0);
        QCOMPARE(lineValue(w.get(), 0, "beunitpricebill"), 120.0);
        QCOMPARE(lineValue(w.get(), 0, "MORELESSNUM"), 60.0 / 12 - 2);
    }

    // Enter walks quantity -> price -> the next line's quantity; the unit column takes no typing.
    void gridKeys() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(5, 10002);
        w->AddPickedGoods();
        pickerGives(6, 10002);
        w->AddPickedGoods();
        auto* model = static_cast<DataSetModel*>(w->GrdDetail->model());
        const auto at = [&](int row, const char* f) { return model->index(row, model->columnOfField(QString::fromLatin1(f))); };
        // The stand-in server stores no layout: the grid shows the quantity as every stored layout does
        // (Enter goes only to a column the grid shows).
        w->GrdDetail->setColumnVisible(QStringLiteral("numbill"), true);
        w->GrdDetail->setCurrentIndex(at(0, "numbill"));
        // GridKey returns true when it takes the key: Enter moves from the quantity to the price,
        // then to the next line's quantity.
        QVERIFY(w->GridKey(Qt::Key_Return));
        QCOMPARE(w->GrdDetail->currentIndex(), at(0, "beunitpricebill"));
        QVERIFY(w->GridKey(Qt::Key_Return));
        QCOMPARE(w->GrdDetail->currentIndex(), at(1, "numbill"));
        w->GrdDetail->setCurrentIndex(at(1, "GoodUnit"));
        // A letter in the unit column is dropped, which counts as taken; Tab is never taken.
        QVERIFY(w->GridKey(Qt::Key_A));     // dropped
        QVERIFY(!w->GridKey(Qt::Key_Tab));  // never filtered
        w->GrdDetail->setCurrentIndex(at(1, "GoodName"));
        QVERIFY(w->GridKey(Qt::Key_A));  // a line with goods takes no typing in its goods columns
    }

    // With negative stock allowed the audit first asks when the stored lines would go short; No stops it.
    void shortageQuestion() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(5, 10002);
        w->AddPickedGoods();
        QVERIFY(w->SaveBill());
        // Allowing negative stock makes the audit run the shortage query first; shortage_ makes it
        // return a row.
        AppClient->AllowNegativeStock = true;
        shortage_ = true;
        mb::script::queue(mb::No);
        // No stops the audit with nothing posted; Yes then posts the sale audit.
        QVERIFY(!w->AuditBill());
        QCOMPARE(mb::script::last().text, QStringLiteral("当前为允许负库存！有货品库存不足！是否继续审核!"));
        QVERIFY(postings_.isEmpty());
        mb::script::queue(mb::Yes);
        QVERIFY(w->AuditBill());
        QCOMPARE(postings_, QStringList{QStringLiteral("USALEUpdateAuditBill")});
        // Nothing short: nothing asked.
        shortage_ = false;
        mb::script::clearShown();
        QVERIFY(w->AuditBill());
        QCOMPARE(mb::script::count(), 0);
    }

    // Quoting purchase-order lines: the order's figures, the remark of the order, the link to the
    // order line; a batch goods already on the bill is not quoted twice.
    void purchaseQuote() {
        sales_ = false;
        std::unique_ptr<TFRM_STOCK> w(open<TFRM_STOCK>());
        w->SetHeaderValue(QStringLiteral("STORAGEIDX"), Variant(int32_t(2)));
        w->SetHeaderValue(QStringLiteral("PROVIDERIDX"), Variant(int32_t(3)));
        int quotedKind = 0;
        sharedOpeners().quoteOrder = [&quotedKind](int partner, int warehouse, int kind, Variant& lines, QString& remark) {
            // quotedKind takes the kind only when the call passes partner 3 and warehouse 0; any
            // other pair gives -1.
            quotedKind = partner == 3 && warehouse == 0 ? kind : -1;
            DataPacket p;
            p.fields = {F("IDX", FieldType::Integer),         F("BillNumber", FieldType::String, 30),
                        F("GOODSIDX", FieldType::Integer),    F("GOODNAME", FieldType::String, 50),
                        F("GOODUNIT", FieldType::String, 10), F("CostCheckIDX", FieldType::Integer),
                        F("UNITPRICE", FieldType::Float),     F("AGIO", FieldType::Float),
                        F("UnitRate", FieldType::Float),      F("LEAVENUM", FieldType::Float),
                        F("REMARK", FieldType::String, 300)};
            // Row 41: five boxes of 12 left at 24 with discount 0.9 and a remark. Row 42: a batch
            // goods, three pieces at 2.
            p.rows.push_back({Variant(int32_t(41)), Variant("CGDD-1"), Variant(int32_t(5)), Variant("甲"), Variant("箱"), Variant(int32_t(10002)),
                              Variant(24.0), Variant(0.9), Variant(12.0), Variant(5.0), Variant("行")});
            p.rows.push_back({Variant(int32_t(42)), Variant("CGDD-1"), Variant(int32_t(6)), Variant("乙"), Variant("个"), Variant(int32_t(10003)), Variant(2.0),
                              Variant(1.0), Variant(1.0), Variant(3.0), Variant("")});
            lines = Variant(std::move(p));
            remark = QStringLiteral("订单摘要");
        };
        w->QuoteBills();
        QCOMPARE(quotedKind, 1);
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("REMARK")).asString(), QStringLiteral("订单摘要"));
        QCOMPARE(w->CdsDetail.recordCount(), 2);
        // The discount style shows the AGIO column, so the order's discount is taken.
        QCOMPARE(lineValue(w.get(), 0, "numbill"), 5.0);
        // 5 boxes × 12 = 60 pieces, 24 × 0.9 = 21.6 a box, 21.6 / 12 = 1.8 a piece, 5 × 24 = 120
        // before discount and 5 × 21.6 = 108 after.
        QCOMPARE(lineValue(w.get(), 0, "NUMBER"), 60.0);
        QCOMPARE(lineValue(w.get(), 0, "beunitpricebill"), 24.0);
        QCOMPARE(lineValue(w.get(), 0, "UNITPRICEBILL"), 21.6);
        QCOMPARE(lineValue(w.get(), 0, "UNITPRICE"), 1.8);
        QCOMPARE(lineValue(w.get(), 0, "CalMoney"), 120.0);
        QCOMPARE(lineValue(w.get(), 0, "AFDISCOUTPRICE"), 108.0);
        // The line keeps the order line it came from (41) and the order's number.
        QCOMPARE(lineValue(w.get(), 0, "QuoteSubID"), 41.0);
        QCOMPARE(w->CdsDetail.valueAt(0, w->CdsDetail.fieldIndex(QStringLiteral("QUOTEBILLNUM"))).toString(), QStringLiteral("CGDD-1"));
        // The quoted line is not multi-unit, even though its rate is 12.
        QVERIFY(!w->CdsDetail.valueAt(0, w->CdsDetail.fieldIndex(QStringLiteral("isMUnit"))).toBool());
        w->QuoteBills();
        // Quoting again adds row 41 again but skips the batch goods already on the bill. The total
        // is 108 + 108 + the first quote's 3 × 2 = 222.
        QCOMPARE(w->CdsDetail.recordCount(), 3);  // the moving-average goods again, the batch goods not
        QCOMPARE(w->CdsMain.fieldByName(QStringLiteral("AFDISCOUNTMONEY")).asFloat(), 108.0 + 108.0 + 6.0);
    }

    void receiptStyleRefusedWithDiscountLines() {
        std::unique_ptr<TFM_SALEBILL> w(open<TFM_SALEBILL>());
        fillHeader(w.get());
        pickerGives(9, 10002);
        w->AddPickedGoods();
        w->CdsDetail.edit();
        // The discount is written straight into the dataset, without the grid, so a line with a
        // discount exists before the style change.
        w->CdsDetail.fieldByName(QStringLiteral("AGIO")).setValue(Variant(0.8));
        w->CdsDetail.post();
        // Style 0 is refused while a line has a discount: BillStyle stays 1 and the discount
        // button stays checked.
        w->SetBillStyle(0);
        QCOMPARE(mb::script::last().text, QStringLiteral("单据明细中有折扣，无法切换单据格式！"));
        QCOMPARE(AppClient->BillStyle, 1);
        QVERIFY(w->btnDiscountStyle->isChecked());
    }
};

// QTEST_MAIN creates the application these widget tests need and runs every private slot in order,
// with init and cleanup around each one.
QTEST_MAIN(TestBillWindow)
#include "tst_bill_window.moc"
