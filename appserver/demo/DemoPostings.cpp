// The demo account set's first postings: a purchase of a few goods into the first warehouse and a sale
// of part of them, saved and audited through the engine's own routines, so that a new user sees stock,
// costs and balances. Without goods, a warehouse or partners there is nothing to post.
#include "posting/Posting.h"

#include "demo/Demo.h"

namespace belq::server {

namespace {

using namespace posting;

// Answers the first column of the query's first row as an id. No row, a NULL (which min() gives
// over an empty table) or a DbError from the query all give 0, and the caller reads 0 as "none".
int64_t firstId(sqlite3* db, const QString& sql) {
    try {
        Stmt st(db, sql);
        return st.step() && !st.isNull(0) ? st.int64(0) : 0;
    } catch (const DbError&) {
        return 0;
    }
}

}  // namespace

// Every named field is declared as a String field. Each row becomes one Insert row, its values in
// the order of the names, with the types their Variants carry.
DeltaPacket inserts(const QStringList& names, const std::vector<VariantList>& rows) {
    DeltaPacket d;
    for (const QString& n : names) d.fields.push_back(FieldDef{n, FieldType::String, 0, false});
    for (const VariantList& r : rows) {
        DeltaRow row;
        row.kind = ChangeKind::Insert;
        row.current = r;
        d.rows.push_back(std::move(row));
    }
    return d;
}

// The first of January of the current year, given to the audit as the books' opening day.
QDate demoOpeningDay() { return QDate(QDate::currentDate().year(), 1, 1); }

bool seedDemoPostings(sqlite3* db, QString* error) {
    // Each id below is the lowest IDX of its table, or 0 when the table has none.
    const int64_t stm = firstId(db, QStringLiteral("SELECT min(IDX) FROM DEIM_STM"));
    // The purchase is booked from a supplier, the sale to a customer.
    const int64_t supplier = firstId(db, QStringLiteral("SELECT min(IDX) FROM BEIM_TRADEUNIT WHERE ifnull(ISPROVIDER, 0) <> 0"));
    const int64_t customer = firstId(db, QStringLiteral("SELECT min(IDX) FROM BEIM_TRADEUNIT WHERE ifnull(ISPROVIDER, 0) = 0"));
    const int64_t depart = firstId(db, QStringLiteral("SELECT min(IDX) FROM BEIM_DEPARTMENT"));
    const int64_t oper = firstId(db, QStringLiteral("SELECT min(IDX) FROM BEIM_EMPLOYEE"));
    std::vector<std::pair<int64_t, QString>> goods;
    {
        // Takes up to three goods in IDX order. ifnull counts a good without COSTCHECKIDX as
        // 10002, the value every line writes into CostID.
        Stmt st(db, QStringLiteral("SELECT IDX, GOODNAME FROM BEIM_GOODS WHERE ifnull(COSTCHECKIDX, 10002) = 10002 ORDER BY IDX LIMIT 3"));
        while (st.step()) goods.push_back({st.int64(0), st.text(1)});
    }
    // Without a warehouse, partners or goods the demo gets no postings, and the answer is still
    // true. depart and oper may still be 0 here.
    if (stm <= 0 || supplier <= 0 || customer <= 0 || goods.empty()) return true;

    Identity who;
    who.userIdx = 1;
    who.userName = QStringLiteral("admin");
    Settings s;
    s.booksOpen = true;
    s.openDay = demoOpeningDay();
    const QDate today = QDate::currentDate();
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));

    // Lines and header carry their amounts before and after discount as a bill saved in the client does.
    auto post = [&](int type, const char* partnerCol, int64_t partner, const char* whCol, const char* lineBeforeCol, const char* amountCol,
                    const char* beforeCol, const char* afterCol, double share) -> bool {
        const BillType* t = goodsBillType(type);
        std::vector<VariantList> rows;
        int sno = 0;
        double totalQty = 0, total = 0;
        for (const auto& [g, name] : goods) {
            ++sno;
            // Worked numbers with share 1.0. A purchase (type 2) books 100 of each good at 12, 14
            // and 16, so totalQty is 300 and total is 4200. A sale (type 14) books 40 of each at
            // 21, 24 and 27, giving 120 and 2880, and leaves 60 of each good in stock.
            const double qty = (type == 2 ? 100.0 : 40.0) * share;
            const double price = type == 2 ? 10.0 + 2 * sno : 18.0 + 3 * sno;
            totalQty += qty;
            total += qty * price;
            // The values follow the order of the names in `lines`. Quantity, billed quantity and
            // what is left all equal qty, unit rate and AGIO are 1.0, and the three prices are
            // equal. Both amounts are qty*price, so no discount shows.
            rows.push_back({Variant(int64_t(-sno)), Variant(int64_t(sno)), Variant(g), Variant(name), Variant(qty), Variant(qty), Variant(1.0), Variant(price),
                            Variant(price), Variant(price), Variant(1.0), Variant(qty * price), Variant(qty * price), Variant(qty), Variant(int64_t(10002))});
        }
        DeltaPacket head =
            inserts({QStringLiteral("BILLDATE"), QString::fromLatin1(partnerCol), QString::fromLatin1(whCol), QStringLiteral("DepartID"),
                     QStringLiteral("OperID"), QStringLiteral("REMARK"), QStringLiteral("NUM"), QString::fromLatin1(beforeCol), QString::fromLatin1(afterCol)},
                    {{Variant(day), Variant(partner), Variant(stm), Variant(depart), Variant(oper), Variant(QStringLiteral("演示数据")), Variant(totalQty),
                      Variant(total), Variant(total)}});
        DeltaPacket lines =
            inserts({QStringLiteral("IDX"), QStringLiteral("SNO"), QStringLiteral("GoodID"), QStringLiteral("GoodName"), QStringLiteral("NUMBER"),
                     QStringLiteral("numbill"), QStringLiteral("unitrate"), QStringLiteral("UNITPRICE"), QStringLiteral("beunitpricebill"),
                     QStringLiteral("UNITPRICEBILL"), QStringLiteral("AGIO"), QString::fromLatin1(lineBeforeCol), QString::fromLatin1(amountCol),
                     QStringLiteral("LEAVENUMbill"), QStringLiteral("CostID")},
                    rows);
        int64_t idx = -1;
        // saveBill writes the new bill's id into idx, and the audit then uses it.
        if (!saveBill(db, who, type, Variant(std::move(head)), Variant(std::move(lines)), &idx, error)) return false;
        Outcome out;
        // A stock shortage gets a message of its own; any other failure passes on the audit's own
        // error.
        if (!auditBill(db, s, who, *t, idx, Variant(), &out)) {
            *error = out.shortage ? QStringLiteral("演示数据库存不足") : out.error;
            return false;
        }
        return true;
    };
    try {
        // The purchase is posted first so that the sale finds the stock it takes. && skips the
        // sale once the purchase fails, and a DbError from either becomes the error text.
        return post(2, "PROVIDERIDX", supplier, "STORAGEIDX", "CalMoney", "AFDISCOUTPRICE", "SUMMONEY", "AFDISCOUNTMONEY", 1.0) &&
               post(14, "TRADEUNITIDX", customer, "STMIDX", "AFAGIOPRICE", "AFDISCOUNTMONEY", "SUNMONEY", "AFDISCNTMONEY", 1.0);
    } catch (const DbError& e) {
        *error = e.text();
        return false;
    }
}

}  // namespace belq::server
