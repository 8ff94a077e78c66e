#pragma once
// The set-up the server's bill tests share: one live AppServer for the test file, direct access to its
// demo account set beside it, the goods bill types by number, and master data made straight in the
// books for fixtures.

#include "DemoFiles.h"
#include "LiveAppServer.h"
#include "ServerSession.h"

#include "posting/BillTypes.h"

#include <QDate>
#include <QObject>

#include <memory>

namespace belq::test {

inline const QString kDb = kDemoDatabase;
using Fields = FixtureFields;
using Files = DemoFiles;

inline const server::posting::BillType& typeOf(int type) { return *server::posting::goodsBillType(type); }

// The header of a goods bill of `t` dated today, by department and salesman 1: `partner` in the type's
// counterpart column (a bill of a workshop or an employee names the demo's first one), `out` and `in`
// in its warehouse columns (`out` alone where both are one column).
inline Fields todaysHeader(const server::posting::BillType& t, int64_t partner, int64_t out, int64_t in) {
    Fields h{{QStringLiteral("BILLDATE"), Variant(QDate::currentDate())},
             {QStringLiteral("DepartID"), Variant(int64_t(1))},
             {QStringLiteral("OperID"), Variant(int64_t(1))}};
    if (t.counterpart) h.append({QString::fromLatin1(t.counterpart), Variant(t.tradeUnit ? partner : int64_t(1))});
    if (t.whOut) h.append({QString::fromLatin1(t.whOut), Variant(out)});
    if (t.whIn && (!t.whOut || qstrcmp(t.whOut, t.whIn) != 0)) h.append({QString::fromLatin1(t.whIn), Variant(in)});
    return h;
}

// Line `sno` of a goods bill of `t`: `q` of `goods` at `price` in the base unit (and `batch`, where given),
// without a discount, its amount after the discount `q` × `price` (the price of the bill unit too, where
// the amount follows it), under a negative IDX as a new line carries.
inline Fields billLine(const server::posting::BillType& t, int sno, int64_t goods, double q, double price, const QString& batch = QString()) {
    Fields l{{QStringLiteral("IDX"), Variant(int64_t(-sno))}, {QStringLiteral("SNO"), Variant(int64_t(sno))},
             {QString::fromLatin1(t.goods), Variant(goods)},  {QString::fromLatin1(t.qty), Variant(q)},
             {QStringLiteral("numbill"), Variant(q)},         {QStringLiteral("unitrate"), Variant(1.0)},
             {QString::fromLatin1(t.price), Variant(price)},  {QString::fromLatin1(t.amount), Variant(q * price)}};
    if (qstricmp(t.lines, "DEIM_ZUZHUANGSUB") != 0 && qstricmp(t.lines, "DEIM_CHAIXIESUB") != 0) {
        l.append({QStringLiteral("AGIO"), Variant(1.0)});
        if (qstricmp(t.price, "UNITPRICEBILL") != 0) l.append({QStringLiteral("UNITPRICEBILL"), Variant(price)});
    }
    if (!batch.isEmpty()) l.append({QStringLiteral("Batch"), Variant(batch)});
    return l;
}

class LiveBooks : public QObject {
protected:
    LiveAppServer server;
    std::unique_ptr<Files> f;
    int goodsSeq = 0;

    // Starts the server and opens its databases; false when the server did not start.
    bool startBooks() {
        if (!server.start()) return false;
        f = std::make_unique<Files>(server.dataDir());
        return true;
    }
    int64_t newWarehouse(const QString& name) { return f->insert(QStringLiteral("INSERT INTO DEIM_STM (STMNAM) VALUES ('%1')").arg(name)); }
    int64_t newPartner(const QString& code, const QString& name) {
        return f->insert(QStringLiteral("INSERT INTO BEIM_TRADEUNIT (UnitCode, UnitName) VALUES ('%1', '%2')").arg(code, name));
    }
    // The next goods of the file: code and name (and GOODSPEC, where given) end in its number; costed by
    // `costMethod` (10002: moving average).
    int64_t nextGoods(const QString& code, const QString& name, int costMethod = 10002, const QString& spec = QString()) {
        const QString n = QString::number(++goodsSeq);
        if (spec.isEmpty())
            return f->insert(
                QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, COSTCHECKIDX) VALUES ('%1', '%2', %3)").arg(code + n, name + n).arg(costMethod));
        return f->insert(QStringLiteral("INSERT INTO BEIM_GOODS (GOODCODE, GOODNAME, GOODSPEC, COSTCHECKIDX) VALUES ('%1', '%2', '%3', %4)")
                             .arg(code + n, name + n, spec + n)
                             .arg(costMethod));
    }
};

}  // namespace belq::test
