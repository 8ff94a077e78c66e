#include "ReportMethods.h"

#include "BillCatalogue.h"

#include "posting/BillCode.h"
#include "posting/BillTypes.h"
#include "store/Packet.h"
#include "store/SqlText.h"

namespace belq::server {

namespace {

// Which lines point at which source: the lines of `target` carry in `link` the IDX of a line of the
// `source` bill (or, where the lines have a QuoteBillType column, of the type named there). The links
// are the quote links of the bill-type table, the ones the posting checks and the quote dialog writes.
struct Relation {
    int target;
    const char* link;
    int source;
};
const std::vector<Relation>& relations() {
    static const std::vector<Relation> out = [] {
        std::vector<Relation> r;
        for (const posting::BillType& t : posting::allGoodsBillTypes())
            if (t.quote.lineColumn && t.quote.from) r.push_back({t.type, t.quote.lineColumn, t.quote.from});
        return r;
    }();
    return out;
}

QString billTypeName(int type) {
    const bills::BillKind* k = bills::billKind(type);
    return k ? QString::fromUtf8(k->caption) : QStringLiteral("单据%1").arg(type);
}

struct Found {
    int64_t idx;
    int type;
};

// Adds the header IDX of each row that `sql` answers, as a bill of `type`, once.
void collect(sqlite3* db, const QString& sql, int64_t bind, int type, std::vector<Found>* out) {
    Stmt st(db, sql);
    st.bind(1, bind);
    while (st.step()) {
        const Found f{st.int64(0), type};
        if (std::none_of(out->begin(), out->end(), [&](const Found& g) { return g.idx == f.idx && g.type == f.type; })) out->push_back(f);
    }
}

DataPacket chainPacket(sqlite3* db, const std::vector<Found>& bills) {
    DataPacket p;
    p.fields = {{QStringLiteral("IDX"), FieldType::Integer, 0},       {QStringLiteral("BillTypeIDX"), FieldType::Integer, 0},
                {QStringLiteral("BillType"), FieldType::String, 100}, {QStringLiteral("BillNumber"), FieldType::String, 100},
                {QStringLiteral("BillDate"), FieldType::DateTime, 0}, {QStringLiteral("Audit"), FieldType::Boolean, 0},
                {QStringLiteral("isCancle"), FieldType::Boolean, 0},  {QStringLiteral("isStop"), FieldType::Boolean, 0}};
    for (const Found& f : bills) {
        const BillTables* t = billTables(f.type);
        if (!t) continue;
        const bool stop = describedTable(t->header).has("IsStop");
        Stmt st(db, QStringLiteral("SELECT BILLNUMBER, BILLDATE, AUDIT, ISCANCLE, %1 AS ISSTOP FROM %2 WHERE IDX = ?1")
                        .arg(stop ? QStringLiteral("IsStop") : QStringLiteral("0"), QString::fromLatin1(t->header)));
        st.bind(1, f.idx);
        const DataPacket row = stepToPacket(st.get());  // as values: copied into the chain's own row
        if (row.rows.empty()) continue;
        const VariantList& v = row.rows.front();
        p.rows.push_back(VariantList{int32_t(f.idx), int32_t(f.type), billTypeName(f.type), v[0].isNull() ? Variant(QString()) : Variant(v[0].toString()), v[1],
                                     Variant(v[2].toBool()), Variant(v[3].toBool()), Variant(v[4].toBool())});
    }
    std::stable_sort(p.rows.begin(), p.rows.end(), [](const VariantList& a, const VariantList& b) { return a[3].toString() < b[3].toString(); });
    return p;
}

}  // namespace

void queryGetBillRelation(QueryContext& c) {
    guardedMethod(c, 6, "GetBillRelation", [&](QString* error) {
        if (!leadIsSession(c, error)) return false;
        const int kind = c.args[3].toInt();
        const int type = c.args[4].toInt();
        const int64_t idx = c.args[5].toInt();
        sqlite3* db = c.pool.get(c.who.databaseName);
        std::vector<Found> found;
        for (const Relation& r : relations()) {
            // kind 1: the sources of this bill's lines; kind 2: the bills whose lines point at this bill's.
            const bool madeFrom = kind == 1 && r.target == type;
            const bool madeInto = kind == 2 && r.source == type;
            if (!madeFrom && !madeInto) continue;
            const BillTables* tt = billTables(r.target);
            const BillTables* st = billTables(r.source);
            if (!tt || !st || !tt->lines || !st->lines || !describedTable(tt->lines).has(r.link)) continue;
            const bool typed = describedTable(tt->lines).has("QuoteBillType");
            collect(db,
                    QStringLiteral("SELECT DISTINCT %5 FROM %1 L INNER JOIN %2 S ON S.IDX = L.%3 WHERE %6 = ?1%4")
                        .arg(QString::fromLatin1(tt->lines), QString::fromLatin1(st->lines), QString::fromLatin1(r.link),
                             typed ? QStringLiteral(" AND (L.QuoteBillType IS NULL OR L.QuoteBillType = %1)").arg(r.source) : QString(),
                             madeFrom ? QStringLiteral("S.MAINTABLEIDX") : QStringLiteral("L.MAINTABLEIDX"),
                             madeFrom ? QStringLiteral("L.MAINTABLEIDX") : QStringLiteral("S.MAINTABLEIDX")),
                    idx, madeFrom ? r.source : r.target, &found);
        }
        // A receipt or payment is made from the bills it settled (its settled rows with an amount); a bill
        // is made into the receipts and payments that settled it.
        for (const bills::BillKind& k : bills::kBillKinds) {
            if (!k.settled || !k.settledAmount) continue;
            const QString settled = QString::fromLatin1(k.settled), amount = QString::fromLatin1(k.settledAmount);
            if (kind == 1 && k.type == type) {
                Stmt st(db, QStringLiteral("SELECT DISTINCT SETTLEBILLIDX, SETTLEBILLTYPE FROM %1 WHERE MAINTABLEIDX = ?1 AND %2 <> 0 "
                                           "AND SETTLEBILLIDX IS NOT NULL AND SETTLEBILLTYPE IS NOT NULL")
                                .arg(settled, amount));
                st.bind(1, idx);
                while (st.step()) {
                    const Found f{st.int64(0), int(st.int64(1))};
                    if (std::none_of(found.begin(), found.end(), [&](const Found& g) { return g.idx == f.idx && g.type == f.type; })) found.push_back(f);
                }
            } else if (kind == 2) {
                collect(db,
                        QStringLiteral("SELECT DISTINCT MAINTABLEIDX FROM %1 WHERE SETTLEBILLTYPE = %2 AND SETTLEBILLIDX = ?1 AND %3 <> 0")
                            .arg(settled)
                            .arg(type)
                            .arg(amount),
                        idx, k.type, &found);
            }
        }
        c.args[6] = Variant(chainPacket(db, found));
        return true;
    });
}

void querySaveReport(QueryContext& c) {
    bool ok = false;
    QString refusal;
    try {
        const QString db = c.args[0].toString().trimmed();
        const DataPacket* p = c.args[1].packet();
        if (c.who.hasAccount() && c.who.hasUser() && db.compare(c.who.databaseName, Qt::CaseInsensitive) == 0 && p) {
            const int id = p->fieldIndex(QStringLiteral("ID"));
            const int file = p->fieldIndex(QStringLiteral("ReportFile"));
            if (id >= 0 && file >= 0 && !p->rows.empty()) {
                sqlite3* h = c.pool.get(c.who.databaseName);
                ok = true;
                std::vector<int64_t> saved;
                for (const VariantList& r : p->rows) {
                    const int64_t key = r[size_t(id)].toInt();
                    // The layout is every user's: the print-setup right of its group, as free SQL's
                    // writes of Report ask (the stored row's group decides).
                    refusal = settingsRightRefusal(h, c.who.userIdx, "REPORT", key);
                    if (!refusal.isEmpty()) break;
                    Stmt st(h, QStringLiteral("UPDATE Report SET ReportFile = ?1 WHERE ID = ?2"));
                    const QByteArray bytes = r[size_t(file)].toBytes();
                    sqlite3_bind_blob(st.get(), 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                    st.bind(2, key);
                    st.step();
                    if (sqlite3_changes(h) == 0) ok = false;
                    saved.push_back(key);
                }
                if (refusal.isEmpty()) refusal = settingsRowRefusal(h, "REPORT", saved);
                if (!refusal.isEmpty()) ok = false;
            }
        }
        if (!ok) c.failure = QStringLiteral("SaveReport: %1").arg(refusal.isEmpty() ? QStringLiteral("refused") : refusal);
    } catch (const DbError& e) {
        ok = false;
        c.failure = QStringLiteral("SaveReport: %1").arg(e.text());
    }
    // A refusal with a reason comes back in place of the database name, which the client then shows.
    if (!refusal.isEmpty()) c.args[0] = Variant(refusal);
    c.args[2] = Variant(ok);
}

}  // namespace belq::server
