// Receivable and payable reports: the balances of every partner, the ledger of one partner with its
// running balance, its reconciliation at goods-line level, and the summaries and details of the
// receivables and payables per partner over a range.
//
// Every figure is read from the money ledger RecePayLog (ReceMoney for the receivable side, PayMoney
// for the payable side) under the balance rule of report::partnerBalanceSql, so the reports agree:
//   balance in the balances list = the last running balance of the partner's ledger from the first
//   day (opening balances are dated 1900-01-01) = what the partner lists and pickers show;
//   and for any range: ledger opening (the balance before the begin day) + the range's rows = the
//   balance at the end day.
// The summaries and their details are not balances: they total what was raised in the range, by the
// bills that raise a receivable or a payable (raisedBy), receipts and payments aside.
// The opening balance of a range comes from the last month snapshot before it plus the ledger rows
// after the snapshot (report::partnerBalancesBefore), so a month's ledger does not read the history
// before it.
//
// Who sees what, always from the session, by the caller's views (store/ScopeViews.h) and nothing of
// the handlers' own:
// - a narrowed caller sees the partners his views show (BEIM_TRADEUNIT), as in every partner list;
// - a partner's balance is a fact of the partner: the balances window, the ledgers' opening, running
//   and closing balances and the reconciliation's are read from the partner's whole ledger
//   (main.RecePayLog, main.RecePayMonth: the rows' `fullTables`), the same figure for every user who
//   may see the partner. Settlement is by partner, so a clerk's receipt settles the administrator's
//   bills: counted on his own bills alone his balance would be wrong.
// - a ledger row of a bill the caller may not open (another user's without LOOKOTHERBILL) shows its
//   day, bill type, number and amounts, so that every balance it moves adds up on the screen, but no
//   remark and, in the reconciliation, no goods lines: those are read through the caller's views, which
//   give nothing of such a bill (the row is one line of the bill's whole amount);
// - the summaries of what was raised in a range are no balances: they total the caller's bills as his
//   views give them;
// - the amounts of a goods bill's rows are blank for a user who may not see that bill type's prices
//   (report::pricesVisible); balances and totals stay, they are the partner's money figures.
//
// Commands (QTwoDataByIntAndDate: [0] account set, [1] second integer, [2] begin, [3] end, [4] first
// packet, [5] second packet, [6] command, [7] flag; begin and end count as whole days):
//   QQURYGetShouldReceAndPayx  [4] search kind (1 pinyin, 2 code, 3 name), [5] search text; answers
//       the balance rows in [4]. The user IDX and the SYS flag the client sends are not read.
//   QQURYGetShouldReceveSub / QQURYGetShouldPaySub  [4] partner IDX, [5] summary text (empty: none),
//       [7] true: keep the rows whose summary contains the text, false: the rows whose summary does not;
//       answers the ledger rows in [4] and the balance before the begin day as text in [5].
//   QQURYGetShouldReceveSubGood  [4] partner IDX, [7] true receivable, false payable; answers one row
//       per goods line of the partner's goods bills (one row for a money bill), after an opening row
//       that carries the balance before the begin day.
//   QQURYGetShoudReceveMtb / QQURYGetShoudPayMtb  what was raised in the range per partner.
//   QQURYGetShoudReceveSub / QQURYGetShoudPaySub  [4] partner IDX (-1: all): the bills behind it.
#include "core/Command.h"

#include "BillCatalogue.h"
#include "Rounding.h"
#include "Wire.h"
#include "core/Log.h"
#include "core/ServerContext.h"
#include "posting/BillTypes.h"
#include "query/ReportKit.h"
#include "query/TradeList.h"
#include "store/Packet.h"
#include "store/ReaderCrew.h"
#include "store/ScopeViews.h"
#include "store/WriteQueue.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string>

namespace belq::server {

namespace {

using posting::BillType;

constexpr int roReceveStan = 175;
// The bill types the opening balances' ledger rows carry.
constexpr int kOpeningRece = -2, kOpeningPay = -3;

enum class Side { Rece, Pay };

QString moneyColumn(Side s) { return s == Side::Rece ? QStringLiteral("ReceMoney") : QStringLiteral("PayMoney"); }

// The bill types that write partner ledger rows: goods bills with a money effect, money bills with a
// partner side.
std::vector<const BillType*> ledgerTypes() {
    std::vector<const BillType*> out;
    int n = 0;
    const BillType* all = posting::billTypes(&n);
    for (int i = 0; i < n; ++i) {
        const BillType& t = all[i];
        if (t.money != posting::MoneyEffect::None || (t.cash && t.cash->ledger != posting::MoneyEffect::None)) out.push_back(&t);
    }
    return out;
}

// The red-reversal mark (ishongchong) of the bills a ledger names: 1 the reversed bill, 2 the reversing
// one, 0 every other. Few bills are ever reversed, so the marked ones are read once per answer (each
// header's partial index on ishongchong holds only them) and every ledger row looks its bill up here,
// instead of reading its bill's header row by row.
class RedReversals {
public:
    explicit RedReversals(sqlite3* db) {
        QHash<QLatin1String, const QHash<int, int>*> byHeader;
        for (const BillType* t : ledgerTypes()) {
            const QLatin1String header(t->header);
            auto it = byHeader.constFind(header);
            if (it == byHeader.constEnd()) {
                auto& marks = tables_.emplace_back();
                Stmt st(db, QStringLiteral("SELECT IDX, ishongchong FROM %1 WHERE ishongchong <> 0").arg(header));
                while (st.step()) marks.insert(int(st.int64(0)), int(st.int64(1)));
                it = byHeader.insert(header, &marks);
            }
            types_.insert(t->type, *it);
        }
        none_ = std::all_of(tables_.begin(), tables_.end(), [](const QHash<int, int>& m) { return m.isEmpty(); });
    }
    int of(int type, int billId) const {
        if (none_) return 0;
        const QHash<int, int>* marks = types_.value(type);
        return marks ? marks->value(billId, 0) : 0;
    }

private:
    std::deque<QHash<int, int>> tables_;
    QHash<int, const QHash<int, int>*> types_;
    bool none_ = true;
};

QString typeName(int type) {
    static const QHash<int, QString> names = [] {
        QHash<int, QString> h{{kOpeningRece, QStringLiteral("期初应收")}, {kOpeningPay, QStringLiteral("期初应付")}};
        int n = 0;
        const BillType* all = posting::billTypes(&n);
        for (int i = 0; i < n; ++i) h.insert(all[i].type, QString::fromUtf8(all[i].caption));
        return h;
    }();
    return names.value(type);
}

// What the session's user may see: the partners his views show, the amounts of the bill types whose
// prices he may see.
struct LedgerView {
    sqlite3* db = nullptr;
    const Identity* who = nullptr;
    mutable QHash<int, bool> prices;

    bool partnerVisible(int idx) const {
        Stmt st(db, QStringLiteral("SELECT 1 FROM BEIM_TRADEUNIT WHERE IDX = ?1"));
        st.bind(1, int64_t(idx));
        return st.step();
    }
    bool amountsVisible(int type) const {
        if (type <= 0) return true;
        auto it = prices.constFind(type);
        if (it == prices.constEnd()) it = prices.insert(type, report::pricesVisible(db, *who, type));
        return *it;
    }
};

LedgerView viewOf(CommandContext& c) {
    LedgerView v;
    v.db = c.accountDb();
    v.who = &c.who;
    return v;
}

// The WHERE terms of a ledger read, with their bound values.
struct LedgerWhere {
    QString sql = QStringLiteral(" WHERE 1 = 1");
    std::vector<Variant> binds;
    QString bind(const Variant& v) {
        binds.push_back(v);
        return QStringLiteral("?%1").arg(binds.size());
    }
};

// The terms every ledger read shares: one side's non-zero rows of one partner, the day range
// ["from", "to") ("": open).
LedgerWhere ledgerWhere(Side side, int partner, const QString& from, const QString& to) {
    LedgerWhere w;
    w.sql += QStringLiteral(" AND L.%1 <> 0").arg(moneyColumn(side));
    w.sql += QStringLiteral(" AND L.TradeID = %1").arg(w.bind(Variant(int64_t(partner))));
    if (!from.isEmpty()) w.sql += QStringLiteral(" AND L.BillDate >= %1").arg(w.bind(Variant(from)));
    if (!to.isEmpty()) w.sql += QStringLiteral(" AND L.BillDate < %1").arg(w.bind(Variant(to)));
    return w;
}

struct LedgerRow {
    int type = 0;
    int billId = 0;
    QString billNo;
    Variant date;  // date-time, null when the stored text is not a date
    int partner = 0;
    double amount = 0;
    QString remark;
    int hc = 0;
};

Variant dateValue(const QString& text);

// A text column read row after row: a row that repeats the previous row's text reuses the value
// made of it (ledgers sorted by day repeat their days; most remarks are empty).
template <class T>
class TextColumn {
public:
    // make: the value of a text (a null QString for NULL).
    template <class Make>
    const T& read(sqlite3_stmt* st, int col, Make make) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const size_t n = size_t(sqlite3_column_bytes(st, col));
        const bool null = p == nullptr;
        if (!have_ || null != null_ || (!null && (n != bytes_.size() || std::memcmp(bytes_.data(), p, n) != 0))) {
            have_ = true;
            null_ = null;
            bytes_.assign(null ? "" : p, null ? 0 : n);
            value_ = make(null ? QString() : QString::fromUtf8(p, qsizetype(n)));
        }
        return value_;
    }

private:
    std::string bytes_;
    bool have_ = false, null_ = false;
    T value_;
};

// The rows of one partner's whole ledger in day order (a partner the caller's views show: the caller
// checks it): BillType, BillID, BillNo, BillDate, TradeID, the side's amount, REMARK (the bill's
// red-reversal mark comes from RedReversals). The remark is read through the caller's view of the
// ledger: none for a row of a bill he may not open.
Stmt ledgerStatement(const LedgerView& v, Side side, int partner, const QString& from, const QString& to) {
    LedgerWhere w = ledgerWhere(side, partner, from, to);
    const QString remark = narrowedReads(v.db) ? QStringLiteral("(SELECT V.REMARK FROM RecePayLog V WHERE V.IDX = L.IDX)") : QStringLiteral("L.REMARK");
    Stmt st(v.db,
            QStringLiteral("SELECT L.BillType, L.BillID, L.BillNo, L.BillDate, L.TradeID, L.%1, %2 FROM main.RecePayLog L").arg(moneyColumn(side), remark) +
                w.sql + QStringLiteral(" ORDER BY L.BillDate, L.IDX"));
    for (size_t i = 0; i < w.binds.size(); ++i) bindVariant(st.get(), int(i + 1), w.binds[i]);
    return st;
}

// Hands each visible ledger row to `visit` in day order, as the statement steps.
template <class Visit>
void forLedgerRows(const LedgerView& v, Side side, int partner, const QString& from, const QString& to, Visit visit) {
    Stmt st = ledgerStatement(v, side, partner, from, to);
    const RedReversals reversals(v.db);
    TextColumn<Variant> dates;
    TextColumn<QString> remarks;
    sqlite3_stmt* s = st.get();
    LedgerRow r;
    while (st.step()) {
        const int partnerId = int(sqlite3_column_int64(s, 4));
        r.type = int(sqlite3_column_int64(s, 0));
        r.billId = int(sqlite3_column_int64(s, 1));
        r.billNo = st.text(2);
        r.date = dates.read(s, 3, [](const QString& t) { return dateValue(t); });
        r.partner = partnerId;
        r.amount = sqlite3_column_double(s, 5);
        r.remark = remarks.read(s, 6, [](const QString& t) { return t; });
        r.hc = reversals.of(r.type, r.billId);
        visit(r);
    }
}

std::vector<LedgerRow> ledgerRows(const LedgerView& v, Side side, int partner, const QString& from, const QString& to) {
    std::vector<LedgerRow> out;
    forLedgerRows(v, side, partner, from, to, [&](const LedgerRow& r) { out.push_back(r); });
    return out;
}

// The partner's balance before the day `from` ("" : nothing before), from its whole ledger.
double openingOf(const LedgerView& v, Side side, int partner, const QDate& from) {
    if (!from.isValid()) return 0;
    const report::PartnerBalance b = report::partnerBalancesBefore(v.db, from, partner).value(partner);
    return roundMoney(side == Side::Rece ? b.rece : b.pay);
}

// The day range of the arguments: [begin day, end day + 1).
struct Range {
    QDate begin, end;
    QString from() const { return begin.isValid() ? report::day(begin) : QString(); }
    QString to() const { return end.isValid() ? report::day(end.addDays(1)) : QString(); }
};
Range rangeOf(const CommandContext& c) { return {report::dayOf(c.args[2]), report::dayOf(c.args[3])}; }

// The date-time value of a ledger day, parsed once per day of an answer (rows share their days).
Variant dateValue(const QString& text) {
    thread_local QHash<QString, Variant> days;
    if (days.size() > 100000) days.clear();
    auto it = days.constFind(text);
    if (it != days.constEnd()) return *it;
    DateTimeValue dt;
    return days.insert(text, DateTimeValue::fromText(text, &dt) ? Variant(dt) : Variant()).value();
}

// A packet with its fields declared up front.
struct Col {
    const char* name;
    FieldType type;
    int size = 0;
};
DataPacket packetOf(std::initializer_list<Col> cols) {
    DataPacket p;
    for (const Col& c : cols) p.fields.push_back(FieldDef{QString::fromLatin1(c.name), c.type, c.size, false});
    return p;
}

Variant money(double v) { return Variant(roundMoney(v)); }

// roundMoney(a + b) for two amounts already rounded to cents. Below 10^11 the sum of two such
// doubles lies within far less than half a cent of the sum of their cents, so the rounded sum is
// that many cents, counted in integers without the decimal rounding.
double addMoney(double a, double b) {
    if (std::fabs(a) < 1e11 && std::fabs(b) < 1e11) return double(std::llround(a * 100) + std::llround(b * 100)) / 100;
    return roundMoney(a + b);
}

// A ledger's running balance, row after row: the rounded sum of the balance before and the row's amount
// rounded to cents (as addMoney adds), counted in whole cents while both lie below 10^11. Amounts as
// stored are nearly always whole cents already; those are taken as they stand, without the decimal
// rounding (which would give them back unchanged).
class RunningBalance {
public:
    explicit RunningBalance(double opening) : value_(opening) { recount(); }
    double value() const { return value_; }
    // Adds a stored amount; answers it rounded to cents.
    double add(double stored) {
        double amount = stored;
        int64_t cents = 0;
        if (!wholeCents(stored, &cents)) {
            amount = roundMoney(stored);
            cents = std::fabs(amount) < 1e11 ? std::llround(amount * 100) : 0;
        }
        if (inCents_ && std::fabs(amount) < 1e11) {
            cents_ += cents;
            value_ = double(cents_) / 100;
            inCents_ = std::fabs(value_) < 1e11;
        } else {
            value_ = addMoney(value_, amount);
            recount();
        }
        return amount;
    }

    // True when v is the double nearest to a whole number of cents (below 10^13 of them), and so its
    // own rounding to cents; *cents is that number.
    static bool wholeCents(double v, int64_t* cents) {
        // Whole amounts and halves (and quarters) are whole cents without the division below: v * 4 is
        // exact, and so are j * 25 cents and their hundredth.
        if (std::fabs(v) < 1e11) {
            const double q = v * 4;
            const int64_t j = int64_t(q);
            if (double(j) == q) {
                *cents = j * 25;
                return true;
            }
        }
        const double m = v * 100;
        if (!(m > -1e13 && m < 1e13)) return false;
        const int64_t k = int64_t(m < 0 ? m - 0.5 : m + 0.5);
        if (double(k) / 100 != v) return false;
        *cents = k;
        return true;
    }

private:
    void recount() {
        inCents_ = std::fabs(value_) < 1e11;
        if (inCents_) cents_ = std::llround(value_ * 100);
    }

    double value_;
    int64_t cents_ = 0;
    bool inCents_ = false;
};

int partnerArg(const Variant& v) { return v.isNull() ? -1 : int(v.toInt64()); }

// ---------------------------------------------------------------- the balances of every partner

bool getShouldReceAndPay(CommandContext& c) {
    PartnerFilter f;
    const int kind = c.args[4].toInt();
    const QString text = c.args[5].toString().trimmed();
    if (!text.isEmpty()) {
        switch (kind) {
            case 1:
                f.field = QStringLiteral("SPELLCODE");
                break;
            case 2:
                f.field = QStringLiteral("UNITCODE");
                break;
            case 3:
                f.field = QStringLiteral("UNITNAME");
                break;
            default:
                return c.fail(QStringLiteral("未知的查询方式：%1").arg(kind));
        }
        f.text = text.left(100);
    }
    const LedgerView v = viewOf(c);
    const DataPacket partners = partnerListRows(v.db, f);

    // One pass over the ledger: per partner, what raised each side (opening balances, sales,
    // purchases, increases), what lowered it (receipts, payments, returns, decreases) and the balance.
    QStringList raiseRece{QString::number(kOpeningRece)}, raisePay{QString::number(kOpeningPay)};
    for (const BillType* t : ledgerTypes()) {
        const bool rece = t->cash ? t->cash->ledger == posting::MoneyEffect::Receivable : t->money == posting::MoneyEffect::Receivable;
        const int sign = t->cash ? t->cash->ledgerSign : t->moneySign;
        if (sign > 0) (rece ? raiseRece : raisePay) << QString::number(t->type);
    }
    // The whole ledger of the partners the caller's views show (only those are answered).
    Stmt st(v.db, QStringLiteral("SELECT L.TradeID, total(CASE WHEN L.BillType IN (%1) THEN L.ReceMoney END), total(L.ReceMoney), "
                                 "total(CASE WHEN L.BillType IN (%2) THEN L.PayMoney END), total(L.PayMoney) FROM main.RecePayLog L%3 GROUP BY L.TradeID")
                      .arg(raiseRece.join(QLatin1Char(',')), raisePay.join(QLatin1Char(',')),
                           narrowedReads(v.db) ? QStringLiteral(" WHERE L.TradeID IN (SELECT IDX FROM BEIM_TRADEUNIT)") : QString()));
    struct Sums {
        double raisedRece = 0, rece = 0, raisedPay = 0, pay = 0;
    };
    QHash<int, Sums> sums;
    while (st.step()) sums.insert(int(st.int64(0)), {st.real(1), st.real(2), st.real(3), st.real(4)});

    DataPacket p = packetOf({{"SNO", FieldType::Integer},
                             {"UNITNAME", FieldType::WideString, 50},
                             {"UNITCODE", FieldType::WideString, 50},
                             {"TRADEUNITIDX", FieldType::Integer},
                             {"SHOUDRECEVEBLN", FieldType::Float},
                             {"HAVERECEVEBLN", FieldType::Float},
                             {"LEFTSHOUDRECEVE", FieldType::Float},
                             {"ADDUPARREARAGESUM", FieldType::Float},
                             {"ADDUPGIVEBACKSUM", FieldType::Float},
                             {"LEFTOUGHTPAY", FieldType::Float},
                             {"SHOUDRECEVE", FieldType::Float},
                             {"SHOUDPAY", FieldType::Float}});
    const int fi = partners.fieldIndex(QStringLiteral("IDX")), fn = partners.fieldIndex(QStringLiteral("UNITNAME")),
              fc = partners.fieldIndex(QStringLiteral("UNITCODE"));
    int sno = 0;
    for (const VariantList& r : partners.rows) {
        const int idx = int(r[size_t(fi)].toInt64());
        const Sums s = sums.value(idx);
        const double rece = roundMoney(s.rece), pay = roundMoney(s.pay);
        const double raisedRece = roundMoney(s.raisedRece), raisedPay = roundMoney(s.raisedPay);
        p.rows.push_back({Variant(int32_t(++sno)), Variant(r[size_t(fn)].toString()), Variant(r[size_t(fc)].toString()), Variant(int32_t(idx)),
                          Variant(raisedRece), money(raisedRece - rece), Variant(rece), Variant(raisedPay), money(raisedPay - pay), Variant(pay), Variant(rece),
                          Variant(pay)});
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

// ---------------------------------------------------------------- the ledger of one partner

QVector<FieldDef> ledgerFields() {
    return packetOf({{"HAPPENDATE", FieldType::DateTime},
                     {"BILLTYPE", FieldType::WideString, 30},
                     {"TRADEUNITIDX", FieldType::Integer},
                     {"BILLNUMBER", FieldType::WideString, 30},
                     {"HAPPENMONEY", FieldType::Float},
                     {"MAINTABLEIDX", FieldType::Integer},
                     {"ADDMONEY", FieldType::Float},
                     {"DECREEMONEY", FieldType::Float},
                     {"RECEVEMONEY", FieldType::Float},
                     {"BILLTYPEIDX", FieldType::Integer},
                     {"remark", FieldType::WideString, 200},
                     {"ishongchong", FieldType::Integer}})
        .fields;
}

// What the rows of one ledger answer are written with.
struct LedgerRows {
    int partner = 0;
    QString filter;         // the summary text ("": every row shows)
    bool contains = false;  // show the rows whose summary contains it (false: those whose summary does not)
};

// Whether the text [p, p + n) sorts before the text `day` as ORDER BY sorts texts: byte by byte.
bool textBefore(const char* p, size_t n, const QByteArray& day) {
    const int c = std::memcmp(p, day.constData(), std::min(n, size_t(day.size())));
    return c < 0 || (c == 0 && n < size_t(day.size()));
}

// Whether the n bytes at p are the text `last`. Day texts are short: they are compared in words, without
// a call to memcmp.
bool sameText(const char* p, size_t n, const std::string& last) {
    if (n != last.size()) return false;
    const char* q = last.data();
    const auto word = [](const char* at) {
        uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    if (n < 8 || n > 24) return std::memcmp(p, q, n) == 0;
    if (word(p) != word(q) || word(p + n - 8) != word(q + n - 8)) return false;
    return n <= 16 || word(p + 8) == word(q + 8);
}

// Writes the ledger rows `st` steps (ledgerStatement's columns) into `out` in the answer's wire form.
// `shown(type)`: whether the amounts of a bill type show; `balance` counts the running balance
// (add: a stored amount, answered rounded to cents) and writes its cell (cell). With `until` set, stops
// before the first row dated that day or later. Answers false when the answer grew beyond what one
// message carries.
template <class Shown, class Balance>
bool writeLedgerRows(Stmt& st, wire::PacketWriter& out, const LedgerRows& spec, const RedReversals& reversals, Shown shown, Balance& balance,
                     const QByteArray& until = QByteArray()) {
    using wire::PacketWriter;
    sqlite3_stmt* s = st.get();
    // Per bill type: its caption and the partner in wire form (the two cells that follow the day), its
    // BILLTYPEIDX cell, and whether its amounts show (a ledger holds few types).
    struct TypeInfo {
        int type;
        QByteArray lead;
        QByteArray typeCell;
        bool shown;
    };
    std::vector<TypeInfo> types;
    const TypeInfo* info = nullptr;
    // Each column is taken once as a value and read through it: each sqlite3_column_* call goes through
    // the statement's entry and exit checks again.
    const auto text = [&](sqlite3_value* v) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        out.utf8(p ? p : "", p ? sqlite3_value_bytes(v) : 0);
    };
    // Cells that repeat are written as runs of bytes made once: each type's caption with the partner,
    // and the day, which many rows share with the row before (rows come in day order) and is parsed
    // only when it changes.
    const QByteArray nullCell = PacketWriter::cells([](PacketWriter& w) { w.null(); });
    const auto dayCellOf = [&](const char* text, size_t bytes) {
        DateTimeValue parsed;
        return parseDateTimeText(text, int(bytes), &parsed) ? PacketWriter::cells([&](PacketWriter& w) { w.dateTime(parsed); }) : nullCell;
    };
    std::string lastDay;  // the text day of the rows before (when haveDay), and its cell
    bool haveDay = false;
    QByteArray dayCell = nullCell;
    while (st.step()) {
        // The day: a text day like the row before's was before `until` too, and has its cell made.
        sqlite3_value* dayValue = sqlite3_column_value(s, 3);
        const int dayType = sqlite3_value_type(dayValue);
        const QByteArray* day = &dayCell;
        QByteArray otherDay;
        if (dayType == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(dayValue));
            const size_t n = size_t(sqlite3_value_bytes(dayValue));
            if (!haveDay || !sameText(p, n, lastDay)) {
                if (!until.isEmpty() && !textBefore(p, n, until)) break;
                lastDay.assign(p, n);
                haveDay = true;
                dayCell = dayCellOf(p, n);
            }
        } else {
            // NULL and numbers sort before every text, blobs after.
            if (!until.isEmpty() && dayType == SQLITE_BLOB) break;
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(dayValue));
            otherDay = p ? dayCellOf(p, size_t(sqlite3_value_bytes(dayValue))) : nullCell;
            day = &otherDay;
        }
        const double amount = balance.add(sqlite3_value_double(sqlite3_column_value(s, 5)));
        sqlite3_value* const remark = sqlite3_column_value(s, 6);
        // The running balance covers every row; the summary filter only chooses which rows show.
        if (!spec.filter.isEmpty()) {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(remark));
            const QString summary = p ? QString::fromUtf8(p, sqlite3_value_bytes(remark)) : QString();
            if (summary.contains(spec.filter, Qt::CaseInsensitive) != spec.contains) continue;
        }
        const int type = int(sqlite3_value_int64(sqlite3_column_value(s, 0)));
        const int32_t billId = int32_t(sqlite3_value_int64(sqlite3_column_value(s, 1)));
        if (!info || info->type != type) {
            auto it = std::find_if(types.begin(), types.end(), [type](const TypeInfo& t) { return t.type == type; });
            if (it == types.end()) {
                const QByteArray caption = typeName(type).toUtf8();
                const auto lead = [&](PacketWriter& w) {
                    w.utf8(caption.constData(), caption.size());
                    w.int32(int32_t(spec.partner));
                };
                it = types.insert(types.end(), TypeInfo{.type = type,
                                                        .lead = PacketWriter::cells(lead),
                                                        .typeCell = PacketWriter::cells([&](PacketWriter& w) { w.int32(int32_t(type)); }),
                                                        .shown = shown(type)});
            }
            info = &*it;
        }
        out.encoded(*day);
        out.encoded(info->lead);
        text(sqlite3_column_value(s, 2));
        if (info->shown) {
            out.real(amount);
            out.int32(billId);
            out.real(amount > 0 ? amount : 0.0);
            out.real(amount < 0 ? -amount : 0.0);
        } else {
            out.null();
            out.int32(billId);
            out.null();
            out.null();
        }
        balance.cell(out);
        out.encoded(info->typeCell);
        text(remark);
        out.int32(int32_t(reversals.of(type, billId)));
        out.endRow();
        if (!out.fits()) return false;
    }
    return true;
}

QString tooLarge() { return QStringLiteral("查询结果过大（超过 %1 MB），请缩小查询范围").arg(wire::kMaxFrame >> 20); }

// The running balance of a ledger read in one pass.
struct OnePassBalance {
    RunningBalance running;
    double add(double stored) { return running.add(stored); }
    void cell(wire::PacketWriter& out) { out.real(running.value()); }
};

// ---- a long ledger in stripes
//
// A long ledger is read by a few reader threads at once (ReaderPool, in one CrewRound), each on a
// connection of its own: its days are cut into pieces of whole days, which the readers take in turn, each
// piece written into cells of its own; the pieces' cells are then joined in day order into the answer the
// one pass gives, byte for byte. (Pieces a few times more than the readers keep them all busy when the
// rows crowd into some days, or a reader is slowed by other work on the machine.) All connections read
// one state of the database (the round begins them under the commit gate); the opening balance, the
// red-reversal marks and the cut are read on them too. What the session's own connection read before
// (rights, visible partners, price rights) reaches the readers as plain data.

// Below this many rows of the partner in the range the one pass is as quick: the readers' start and the
// join cost about a millisecond (5,000 rows come out a little slower in pieces, 40,000 a third quicker).
constexpr int kStripesFrom = 10000;
constexpr int kPiecesPerReader = 3;

// How a ledger may be read: by at most `readers` readers (up to 4, no more than the cores the server may run on),
// once it holds `from` rows. With --test-hooks, a row of the table TestLedgerStripes (STRIPES, FROMROWS)
// sets the readers of every ledger (1: the one pass) and the rows it must hold (FROMROWS NULL: as many
// as the readers).
struct StripeSetting {
    int readers = 1;
    int from = kStripesFrom;
};
StripeSetting stripeSetting(const CommandContext& c, sqlite3* db) {
    if (c.server.options.testHooks && hasColumn(db, QStringLiteral("TestLedgerStripes"), QStringLiteral("FROMROWS"))) {
        Stmt st(db, QStringLiteral("SELECT STRIPES, FROMROWS FROM TestLedgerStripes"));
        if (st.step()) {
            const int k = int(std::clamp<int64_t>(st.int64(0), 1, ReaderPool::kMaxReaders));
            return {k, st.isNull(1) ? k : int(std::clamp<int64_t>(st.int64(1), 1, INT_MAX))};
        }
    }
    static const int cores = ReaderPool::cores();
    return {std::clamp(cores, 1, ReaderPool::kMaxReaders)};
}

// The balance of a piece: its rows' cents counted from 0. A balance cell holds the cents up to its row
// until the cents before the piece are known, then its value (LateReals).
class PieceBalance {
public:
    // As RunningBalance::add; an amount of 10^11 or more (beyond whole cents) leaves the piece inexact.
    double add(double stored) {
        int64_t cents = 0;
        double amount = stored;
        if (!RunningBalance::wholeCents(stored, &cents)) {
            amount = roundMoney(stored);
            if (!(std::fabs(amount) < 1e11)) {
                exact_ = false;
                return amount;
            }
            cents = std::llround(amount * 100);
        }
        cents_ += cents;
        low_ = std::min(low_, cents_);
        high_ = std::max(high_, cents_);
        return amount;
    }
    void cell(wire::PacketWriter& out) { cells_.put(out, cents_); }
    bool exact() const { return exact_; }
    int64_t cents() const { return cents_; }
    // Whether every running balance of the piece, after `before` cents, stays below 10^11 (where the
    // one pass counts in whole cents too).
    bool inCentsAfter(int64_t before) const { return belowLimit(before + low_) && belowLimit(before + high_); }
    // Fills in the balance cells of the piece's `cells`, after `before` cents.
    void fillIn(std::vector<QByteArray>& cells, int64_t before) const {
        cells_.fill(cells, [before](int64_t cents) { return double(before + cents) / 100; });
    }

    static bool belowLimit(int64_t cents) { return std::fabs(double(cents) / 100) < 1e11; }

private:
    int64_t cents_ = 0, low_ = 0, high_ = 0;
    bool exact_ = true;
    LateReals cells_;
};

// The first day of each piece after the first, for at most `pieces` pieces of the partner's rows in the
// range: the days from the first to the last dated row (two seeks in the partner's index (TradeID,
// BillDate)) cut into spans of equal length. "yyyy-MM-dd" texts, each later than the one before; none
// when the rows are not dated so or fall on one day.
std::vector<QByteArray> pieceDays(sqlite3* db, int partner, const Range& range, int pieces) {
    const auto edge = [&](bool last) {
        QString sql = QStringLiteral("SELECT BillDate FROM RecePayLog WHERE TradeID = ?1 AND BillDate >= ?2");
        if (range.end.isValid()) sql += QStringLiteral(" AND BillDate < ?3");
        Stmt st(db, sql + (last ? QStringLiteral(" ORDER BY BillDate DESC LIMIT 1") : QStringLiteral(" ORDER BY BillDate LIMIT 1")));
        st.bind(1, int64_t(partner));
        st.bind(2, range.from());  // "" when open: every text, no number or NULL
        if (range.end.isValid()) st.bind(3, range.to());
        if (!st.step() || sqlite3_column_type(st.get(), 0) != SQLITE_TEXT) return QDate();
        return QDate::fromString(st.text(0).left(10), QStringLiteral("yyyy-MM-dd"));
    };
    std::vector<QByteArray> days;
    const QDate first = edge(false), last = edge(true);
    if (!first.isValid() || !last.isValid() || last < first) return days;
    const qint64 span = first.daysTo(last) + 1;
    pieces = int(std::min<qint64>(pieces, span));
    for (int j = 1; j < pieces; ++j) days.push_back(report::day(first.addDays(span * j / pieces)).toLatin1());
    return days;
}

// A piece of a ledger read in stripes: its cells, the balance its rows counted, whether it fits.
struct LedgerPiece {
    std::unique_ptr<wire::PacketWriter> out;
    PieceBalance balance;
    bool fits = true;
    qsizetype bytes = 0;
    qint64 rows = 0;
    // Its cells, in the writer's blocks, with its balances filled in, after `before` cents.
    std::vector<QByteArray> cells(int64_t before) {
        std::vector<QByteArray> cells = out->takeBlocks();
        balance.fillIn(cells, before);
        return cells;
    }
};

// Whether an answer of `rows` rows of `width` cells in `bytes` bytes fits in one message.
bool fitsMessage(qsizetype bytes, qint64 rows, int width) {
    return bytes + 4096 <= wire::kMaxFrame && rows * (qint64(width) + wire::kContainerWeight) <= wire::kMaxElements;
}

// The answer joined from the pieces, in day order, after the opening's cents: the cells of the first
// `ahead` pieces went ahead of the reply already, the others follow them or go with the reply. Nothing
// when the ledger is to be read in one pass after all (a balance of 10^11 or more); none (nullptr), with
// the refusal in the context, when it is too large.
std::optional<std::shared_ptr<wire::EncodedPacket>> joinPieces(CommandContext& c, std::vector<LedgerPiece>& parts, int ahead, int64_t openingCents,
                                                               const QVector<FieldDef>& fields) {
    const auto refused = [&] {
        c.fail(tooLarge());
        return std::shared_ptr<wire::EncodedPacket>();
    };
    for (const LedgerPiece& part : parts)
        if (!part.fits) return refused();
    int64_t before = openingCents;
    qsizetype bytes = 0;
    qint64 rows = 0;
    for (const LedgerPiece& part : parts) {
        if (!part.balance.exact() || !part.balance.inCentsAfter(before)) return std::nullopt;
        before += part.balance.cents();
        bytes += part.bytes;
        rows += part.rows;
    }
    if (!fitsMessage(bytes, rows, int(fields.size()))) return refused();
    auto answer = std::make_shared<wire::EncodedPacket>();
    answer->fields = fields;
    answer->rows = rows;
    answer->moreCells.reserve(parts.size());
    // (Pieces that went ahead with no rows sent nothing: with no bytes ahead the reply carries the rest.)
    answer->sentAhead = ahead > 0 && c.ahead->sent() > 0;
    before = openingCents;
    for (int j = 0; j < int(parts.size()); ++j) {
        LedgerPiece& part = parts[size_t(j)];
        if (j >= ahead) {
            for (QByteArray& cells : part.cells(before)) {
                if (answer->sentAhead)
                    c.ahead->send(cells, int(fields.size()));  // a failed send closes the connection with the reply
                else if (answer->cells.isEmpty())
                    answer->cells = std::move(cells);
                else if (!cells.isEmpty())
                    answer->moreCells.push_back(std::move(cells));
            }
        }
        before += part.balance.cents();
    }
    return answer;
}

// The answer of a long ledger read by several readers; nothing when it is to be read in one pass (short,
// one core, fewer than two idle readers, rows on one day, a balance of 10^11 or more).
std::optional<bool> stripedLedger(CommandContext& c, const LedgerView& v, Side side, const LedgerRows& spec, const Range& range) {
    // The shared readers carry no caller's views: a narrowed caller reads on his own connection.
    if (narrowedReads(v.db)) return std::nullopt;
    const StripeSetting setting = stripeSetting(c, v.db);
    if (setting.readers < 2) return std::nullopt;
    // Whether the partner has at least `rows` rows in the range, read on the partner's index alone.
    const auto holds = [&](sqlite3* db, int64_t rows) {
        QString sql = QStringLiteral("SELECT 1 FROM RecePayLog WHERE TradeID = ?1");
        if (range.begin.isValid()) sql += QStringLiteral(" AND BillDate >= ?2");
        if (range.end.isValid()) sql += QStringLiteral(" AND BillDate < ?3");
        Stmt st(db, sql + QStringLiteral(" LIMIT 1 OFFSET ?4"));
        st.bind(1, int64_t(spec.partner));
        if (range.begin.isValid()) st.bind(2, range.from());
        if (range.end.isValid()) st.bind(3, range.to());
        st.bind(4, std::max<int64_t>(0, rows - 1));
        return st.step();
    };
    // Short ledgers are read in one pass: a tenth of the length that pays is looked for here before the
    // crew is taken, the rest while its readers begin and plan.
    if (!holds(v.db, setting.from / 10)) return std::nullopt;
    ReaderPool::Crew crew = ReaderPool::instance().take(setting.readers, c.pool.store(), c.who.databaseName);
    if (crew.size() < 2) return std::nullopt;

    // Whether each bill type's amounts show, for the readers (LedgerView's own answers are read lazily). A row
    // of a type no ledger should hold sends the ledger to the one pass, which asks the session.
    QHash<int, bool> shown;
    for (const BillType* t : ledgerTypes()) shown.insert(t->type, v.amountsVisible(t->type));
    std::atomic<bool> strangeType{false};
    const auto shownOf = [&](int type) {
        if (type <= 0) return true;
        const auto it = shown.constFind(type);
        if (it != shown.constEnd()) return *it;
        strangeType = true;
        return true;
    };
    // The session's view on a reader's connection: the user, nothing cached.
    const auto on = [&v](sqlite3* db) {
        LedgerView here;
        here.db = db;
        here.who = v.who;
        return here;
    };

    // The crew reads in one round (CrewRound): the first reader cuts the days into pieces and then reads
    // the opening balance, the second reads the red-reversal marks; once the cut and the marks are there
    // all readers take the pieces. This thread meanwhile counts whether the ledger is long enough (the
    // length is no part of the answer: the session's connection will do); a ledger that is not, or whose
    // opening is 10^11 or more, stops the readers and is read in one pass.
    std::vector<QByteArray> days;
    double opening = 0;
    bool isLong = false, cut = false, opened = false, marked = false;
    std::optional<RedReversals> reversals;
    // The pieces of the cut, once the cut and the marks are there; 0 when there is nothing to read in
    // pieces (rows on one day or none, or a step of the plan failed).
    const auto planned = [&] { return cut && marked && !days.empty() ? int(days.size()) + 1 : 0; };
    int pieces = 0;  // on the calling thread, once planned

    std::vector<LedgerPiece> parts(static_cast<size_t>(kPiecesPerReader * crew.size()));  // the most the plan cuts
    const QVector<FieldDef> fields = ledgerFields();
    int64_t openingCents = 0;

    CrewPlan plan;
    plan.planners = 2;
    plan.maxPieces = int(parts.size());
    plan.plan = [&](int k, sqlite3* db) {
        if (k == 0) {
            days = pieceDays(db, spec.partner, range, int(parts.size()));
            cut = true;
        } else {
            reversals.emplace(db);
            marked = true;
        }
    };
    plan.then = [&](int k, sqlite3* db) {
        if (k != 0) return true;
        opening = openingOf(on(db), side, spec.partner, range.begin);
        opened = true;
        return std::fabs(opening) < 1e11;
    };
    plan.pieces = planned;
    plan.piece = [&](int j, sqlite3* db) {
        const int count = planned();
        LedgerPiece& part = parts[size_t(j)];
        // Written row by row on this thread's own objects: the pieces lie side by side, and other
        // readers write theirs meanwhile (a cache line shared between threads would go back and forth).
        auto out = std::make_unique<wire::PacketWriter>(fields);
        PieceBalance balance;
        Stmt st = ledgerStatement(on(db), side, spec.partner, j == 0 ? range.from() : QString::fromLatin1(days[size_t(j - 1)]), range.to());
        part.fits = writeLedgerRows(st, *out, spec, *reversals, shownOf, balance, j + 1 < count ? days[size_t(j)] : QByteArray());
        part.out = std::move(out);
        part.balance = std::move(balance);
        part.bytes = part.out->bytes();
        part.rows = part.out->rows();
        return part.fits;
    };
    CrewRound round(crew, WriteQueue::commitGate(c.pool.store(), c.who.databaseName), std::move(plan));

    // LedgerWhere the client reads chunked frames, this thread sends each piece's cells as soon as it and every
    // piece before it are read (its balances are known then), while the readers read on; anything that
    // sends the ledger another way afterwards drops what went ahead.
    int ahead = 0;  // pieces whose cells went ahead
    const auto sendAhead = [&] {
        if (!c.ahead) return;
        int64_t before = openingCents;
        qsizetype bytes = 0;
        qint64 rows = 0;
        for (int j = 0; j < pieces; ++j) {
            if (!round.waitPiece(j)) return;
            LedgerPiece& part = parts[size_t(j)];
            bytes += part.bytes;
            rows += part.rows;
            if (!part.fits || strangeType || !part.balance.exact() || !part.balance.inCentsAfter(before) || !fitsMessage(bytes, rows, int(fields.size())))
                return;
            for (const QByteArray& cells : part.cells(before))
                if (!c.ahead->send(cells, int(fields.size()))) return;
            before += part.balance.cents();
            ++ahead;
        }
    };
    round.run([&] { return isLong = holds(v.db, setting.from); },
              [&] {
                  round.waitPlanned();
                  pieces = isLong && opened && std::fabs(opening) < 1e11 ? planned() : 0;
                  openingCents = std::llround(opening * 100);
                  sendAhead();
              });
    if (pieces == 0) return std::nullopt;
    parts.resize(size_t(pieces));

    if (strangeType) return std::nullopt;
    // The balances: the opening, the cents of the pieces before, then the piece's own.
    const std::optional<std::shared_ptr<wire::EncodedPacket>> answer = joinPieces(c, parts, ahead, openingCents, fields);
    if (!answer) return std::nullopt;
    if (!*answer) return false;
    if (c.server.options.testHooks)
        logLine(QStringLiteral("ledger of partner %1 read in stripes: %2 pieces by %3 readers").arg(spec.partner).arg(pieces).arg(crew.size()));
    c.args[4] = Variant();
    c.encoded.emplace_back(4, std::move(*answer));
    c.args[5] = Variant(QString::number(opening, 'f', 2));
    return true;
}

template <Side S>
bool getLedger(CommandContext& c) {
    const LedgerView v = viewOf(c);
    const Range range = rangeOf(c);
    LedgerRows spec;
    spec.partner = partnerArg(c.args[4]);
    spec.filter = c.args[5].toString().trimmed().left(200);
    spec.contains = c.args[7].toBool();

    const bool visible = spec.partner > 0 && v.partnerVisible(spec.partner);
    if (visible)
        if (const std::optional<bool> striped = stripedLedger(c, v, S, spec, range)) return *striped;

    // A ledger of any length: the rows go from the statement straight into the answer's wire form.
    wire::PacketWriter out(ledgerFields());
    double opening = 0;
    if (visible) {
        opening = openingOf(v, S, spec.partner, range.begin);
        OnePassBalance balance{RunningBalance(opening)};
        Stmt st = ledgerStatement(v, S, spec.partner, range.from(), range.to());
        const RedReversals reversals(v.db);
        if (!writeLedgerRows(
                st, out, spec, reversals, [&](int type) { return v.amountsVisible(type); }, balance))
            return c.fail(tooLarge());
    }
    c.args[4] = Variant();
    c.encoded.emplace_back(4, out.take());
    c.args[5] = Variant(QString::number(opening, 'f', 2));
    return true;
}

// ---------------------------------------------------------------- the reconciliation detail

bool getReconciliation(CommandContext& c) {
    const LedgerView v = viewOf(c);
    const Side side = c.args[7].toBool() ? Side::Rece : Side::Pay;
    const int partner = partnerArg(c.args[4]);
    const Range range = rangeOf(c);

    DataPacket p = packetOf({{"HAPPENDATE", FieldType::DateTime},
                             {"BILLNUMBER", FieldType::WideString, 50},
                             {"TRADEUNITIDX", FieldType::Integer},
                             {"HAPPENMONEY", FieldType::Float},
                             {"MAINTABLEIDX", FieldType::Integer},
                             {"ADDMONEY", FieldType::Float},
                             {"DECREEMONEY", FieldType::Float},
                             {"RECEVEMONEY", FieldType::Float},
                             {"BILLTYPEIDX", FieldType::Integer},
                             {"BILLTYPE", FieldType::WideString, 30},
                             {"GOODNAME", FieldType::WideString, 100},
                             {"GOODCODE", FieldType::WideString, 50},
                             {"GOODSPEC", FieldType::WideString, 50},
                             {"UPRICE", FieldType::Float},
                             {"NUM", FieldType::Float},
                             {"ZIDINGYI1", FieldType::WideString, 50},
                             {"ZIDINGYI2", FieldType::WideString, 50},
                             {"ZIDINGYI3", FieldType::WideString, 50},
                             {"ishongchong", FieldType::Integer}});
    if (partner <= 0 || !v.partnerVisible(partner)) {
        c.args[4] = Variant(std::move(p));
        return true;
    }
    double balance = openingOf(v, side, partner, range.begin);
    // The opening row: the window starts its running balance from the first row's balance.
    p.rows.push_back({range.begin.isValid() ? Variant(DateTimeValue::fromDate(range.begin)) : Variant(), Variant(QString()), Variant(int32_t(partner)),
                      Variant(0.0), Variant(int32_t(0)), Variant(0.0), Variant(0.0), Variant(balance), Variant(int32_t(0)), Variant(QStringLiteral("期初余额")),
                      Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(int32_t(0))});
    const auto push = [&](const LedgerRow& r, double amount, const Variant& name, const Variant& code, const Variant& spec, const Variant& price,
                          const Variant& qty, const Variant& z1, const Variant& z2, const Variant& z3) {
        const bool shown = v.amountsVisible(r.type);
        balance = roundMoney(balance + amount);
        p.rows.push_back({r.date, Variant(r.billNo), Variant(int32_t(r.partner)), shown ? money(amount) : Variant(), Variant(int32_t(r.billId)),
                          shown ? money(amount > 0 ? amount : 0.0) : Variant(), shown ? money(amount < 0 ? -amount : 0.0) : Variant(), Variant(balance),
                          Variant(int32_t(r.type)), Variant(typeName(r.type)), name, code, spec, shown ? price : Variant(), qty, z1, z2, z3,
                          Variant(int32_t(r.hc))});
    };
    for (const LedgerRow& r : ledgerRows(v, side, partner, range.from(), range.to())) {
        const BillType* t = posting::goodsBillType(r.type);
        if (!t) {
            push(r, r.amount, Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant());
            continue;
        }
        // One row per goods line in money, signed like the ledger row; what the ledger row books beside
        // them (the header's rebate, and what rounding the bill once leaves of the lines' cents) follows
        // as a row of its own, so the rows add up to the ledger.
        Stmt st(v.db, QStringLiteral("SELECT S.net, S.GoodName, S.GoodCode, S.GoodSpec, S.price, S.qty, G.ZIDINGYI1, G.ZIDINGYI2, G.ZIDINGYI3 "
                                     "FROM (%1) S LEFT JOIN BEIM_GOODS G ON G.IDX = S.goodsIdx WHERE S.hidx = ?1 ORDER BY S.subIdx")
                          .arg(report::billLineSource(*t)));
        st.bind(1, int64_t(r.billId));
        double lines = 0;
        const auto text = [&](int col) { return st.isNull(col) ? Variant() : Variant(st.text(col)); };
        while (st.step()) {
            const double amount = st.real(0) * t->moneySign;  // the line's net amount (report::lineNet)
            lines += amount;
            push(r, amount, text(1), text(2), text(3), Variant(st.real(4)), Variant(st.real(5) * t->moneySign), text(6), text(7), text(8));
        }
        const double rest = roundMoney(r.amount - lines);
        if (std::fabs(rest) >= 0.005) push(r, rest, Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant());
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

// ---------------------------------------------------------------- summaries and their details

// The partner's name of each partner IDX.
QHash<int, QString> partnerNames(sqlite3* db) {
    QHash<int, QString> out;
    Stmt st(db, QStringLiteral("SELECT IDX, UNITNAME FROM BEIM_TRADEUNIT"));
    while (st.step()) out.insert(int(st.int64(0)), st.text(1));
    return out;
}

// The bills that raise one side (the catalogue's `raises`), with the ledger column their amount is read
// from and its sign: the sales bill, the receivable adjustments and the purchase return (the supplier
// owes the money back) raise receivables; the purchase bill, the payable adjustments and the sales return
// raise payables. A decrease counts with its own (negative) sign; a red reversal cancels the bill it
// reverses.
struct RaisedBy {
    int type;
    Side column;
    int sign;
};

std::vector<RaisedBy> raisedBy(Side s) {
    const bills::Ledger side = s == Side::Rece ? bills::Ledger::Receivable : bills::Ledger::Payable;
    std::vector<RaisedBy> out;
    for (const bills::BillKind& k : bills::kBillKinds)
        if (k.raises == side) out.push_back({k.type, k.ledger == bills::Ledger::Receivable ? Side::Rece : Side::Pay, k.raisedSign()});
    return out;
}

// SQL: the raised amount of a ledger row L of one side (NULL for a row of another bill type).
QString raisedAmount(Side s) {
    QString sql = QStringLiteral("CASE L.BillType");
    for (const RaisedBy& r : raisedBy(s))
        sql += QStringLiteral(" WHEN %1 THEN %2L.%3").arg(r.type).arg(QLatin1String(r.sign < 0 ? "-" : ""), moneyColumn(r.column));
    return sql + QStringLiteral(" END");
}

// Hands each raised row of the range the caller's views show to `visit` in day order; the row's amount
// is the raised amount. The partner (0: all) and the range as in ledgerWhere.
template <class Visit>
void forRaisedRows(const LedgerView& v, Side side, int partner, const QString& from, const QString& to, Visit visit) {
    LedgerWhere w;
    w.sql += QStringLiteral(" AND ifnull(%1, 0) <> 0").arg(raisedAmount(side));
    if (partner > 0) w.sql += QStringLiteral(" AND L.TradeID = %1").arg(w.bind(Variant(int64_t(partner))));
    if (!from.isEmpty()) w.sql += QStringLiteral(" AND L.BillDate >= %1").arg(w.bind(Variant(from)));
    if (!to.isEmpty()) w.sql += QStringLiteral(" AND L.BillDate < %1").arg(w.bind(Variant(to)));
    Stmt st(v.db, QStringLiteral("SELECT L.BillType, L.BillID, L.BillNo, L.BillDate, L.TradeID, %1 FROM RecePayLog L").arg(raisedAmount(side)) + w.sql +
                      QStringLiteral(" ORDER BY L.BillDate, L.IDX"));
    for (size_t i = 0; i < w.binds.size(); ++i) bindVariant(st.get(), int(i + 1), w.binds[i]);
    const RedReversals reversals(v.db);
    LedgerRow r;
    while (st.step()) {
        r.partner = int(st.int64(4));
        r.type = int(st.int64(0));
        r.billId = int(st.int64(1));
        r.billNo = st.text(2);
        r.date = dateValue(st.text(3));
        r.amount = st.real(5);
        r.hc = reversals.of(r.type, r.billId);
        visit(r);
    }
}

template <Side S>
bool getSummary(CommandContext& c) {
    const LedgerView v = viewOf(c);
    const Range range = rangeOf(c);
    QHash<int, double> sums;
    forRaisedRows(v, S, 0, range.from(), range.to(), [&](const LedgerRow& r) { sums[r.partner] += r.amount; });
    const QHash<int, QString> names = partnerNames(v.db);
    struct Row {
        QString name;
        int idx;
        double sum;
    };
    std::vector<Row> rows;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) rows.push_back({names.value(it.key()), it.key(), roundMoney(it.value())});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.name != b.name ? a.name < b.name : a.idx < b.idx; });
    DataPacket p = S == Side::Rece ? packetOf({{"TRADEUNITIDX", FieldType::Integer}, {"SUMMONEY", FieldType::Float}, {"UNITNAME", FieldType::WideString, 50}})
                                   : packetOf({{"PROVIDERIDX", FieldType::Integer}, {"UNITNAME", FieldType::WideString, 50}, {"SUMMONEY", FieldType::Float}});
    for (const Row& r : rows) {
        if (S == Side::Rece)
            p.rows.push_back({Variant(int32_t(r.idx)), Variant(r.sum), Variant(r.name)});
        else
            p.rows.push_back({Variant(int32_t(r.idx)), Variant(r.name), Variant(r.sum)});
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

template <Side S>
bool getSummaryDetail(CommandContext& c) {
    const LedgerView v = viewOf(c);
    const Range range = rangeOf(c);
    const int partner = partnerArg(c.args[4]);
    const QHash<int, QString> names = partnerNames(v.db);
    DataPacket p = S == Side::Rece ? packetOf({{"TRADEUNITIDX", FieldType::Integer},
                                               {"HAPPENMONEY", FieldType::Float},
                                               {"BILLTYPEIDX", FieldType::Integer},
                                               {"BILLOFDOCUTYPE", FieldType::WideString, 30},
                                               {"UNITNAME", FieldType::WideString, 50},
                                               {"BILLNUMBER", FieldType::WideString, 50},
                                               {"MAINTABLEIDX", FieldType::Integer},
                                               {"HAPPENDATE", FieldType::DateTime},
                                               {"ishongchong", FieldType::Integer}})
                                   : packetOf({{"PROVIDERIDX", FieldType::Integer},
                                               {"UNITNAME", FieldType::WideString, 50},
                                               {"OCCURACCOUNT", FieldType::Float},
                                               {"BILLTYPEIDX", FieldType::Integer},
                                               {"BILLOFDOCUTYPE", FieldType::WideString, 30},
                                               {"BILLNUMBER", FieldType::WideString, 50},
                                               {"MAINTABLEIDX", FieldType::Integer},
                                               {"OCCURDATE", FieldType::DateTime},
                                               {"ishongchong", FieldType::Integer}});
    if (partner == -1 || partner > 0) {
        forRaisedRows(v, S, partner > 0 ? partner : 0, range.from(), range.to(), [&](const LedgerRow& r) {
            const Variant amount = v.amountsVisible(r.type) ? money(r.amount) : Variant();
            const Variant name(names.value(r.partner));
            if (S == Side::Rece)
                p.rows.push_back({Variant(int32_t(r.partner)), amount, Variant(int32_t(r.type)), Variant(typeName(r.type)), name, Variant(r.billNo),
                                  Variant(int32_t(r.billId)), r.date, Variant(int32_t(r.hc))});
            else
                p.rows.push_back({Variant(int32_t(r.partner)), name, amount, Variant(int32_t(r.type)), Variant(typeName(r.type)), Variant(r.billNo),
                                  Variant(int32_t(r.billId)), r.date, Variant(int32_t(r.hc))});
        });
    }
    c.args[4] = Variant(std::move(p));
    return true;
}

// The rows that answer a partner's balance: read from the partner's whole ledger.
constexpr Reach partnerLedgerReach() {
    Reach r = reportScope();
    r.fullTables =
        "a partner's balance is a fact of the partner (settlement is by partner): its whole ledger and month balances, of the partners the caller's "
        "views show; a row of a bill he may not open shows no remark and no lines";
    return r;
}

// The receivables' and payables' summaries read the bills' headers and the partners' ledgers (no goods).
constexpr Reach kSummaryScope =
    scopedBy(kBills | kPartners | kWarehouses | kAccounts | kCosts, "the summaries' statements read the bills and ledger rows the caller's views show");

constexpr CommandDef kQURYLedgersCommands[] = {
    {"QQURYGetShouldReceAndPayx", "QTwoDataByIntAndDate", Access::Read, roReceveStan, 1, &getShouldReceAndPay, Scope::Account, partnerLedgerReach()},
    {"QQURYGetShouldReceveSub", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getLedger<Side::Rece>, Scope::Account, partnerLedgerReach()},
    {"QQURYGetShouldPaySub", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getLedger<Side::Pay>, Scope::Account, partnerLedgerReach()},
    {"QQURYGetShouldReceveSubGood", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getReconciliation, Scope::Account, partnerLedgerReach()},
    {"QQURYGetShoudReceveMtb", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getSummary<Side::Rece>, Scope::Account, kSummaryScope},
    {"QQURYGetShoudPayMtb", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getSummary<Side::Pay>, Scope::Account, kSummaryScope},
    {"QQURYGetShoudReceveSub", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getSummaryDetail<Side::Rece>, Scope::Account, kSummaryScope},
    {"QQURYGetShoudPaySub", "QTwoDataByIntAndDate", Access::Read, 0, 0, &getSummaryDetail<Side::Pay>, Scope::Account, kSummaryScope},
};

}  // namespace

void registerQURYLedgers(CommandRegistry& r) { r.add(kQURYLedgersCommands); }

}  // namespace belq::server
