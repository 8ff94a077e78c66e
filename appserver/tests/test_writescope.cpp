// What a write may change and store, against a live server. A keeper holds every right of the account
// set but is granted one partner, warehouse, goods and money account: every write command of the
// registry is sent change packets on every table whose rows the grants hold (the tables and their rows
// made from the tables' scope declarations), and each command that changes a granted row must refuse
// the same change on an ungranted row and a change that stores an ungranted key, with the grant's text,
// changing nothing. What the keeper makes is his. Then the books' keys: a bill never names a partner,
// warehouse, goods or account that is gone, saved or audited, one after the other or racing a delete.
#include "BillCalls.h"
#include "LiveBooks.h"
#include "ShapeArgs.h"

#include "core/Command.h"
#include "net/Methods.h"
#include "store/ScopeViews.h"
#include "store/WriteScope.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace belq;
using namespace belq::test;

namespace {

struct Column {
    QString name;
    QString type;  // upper-case declared type
    bool notNull = false;
    bool hasDefault = false;
    bool text() const { return type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")); }
};

// A row of a checked table and whether the keeper's grants hold every key of it.
struct Row {
    QString table;
    int64_t idx = 0;
    bool granted = false;
    QString what;  // which key is not granted
};

}  // namespace

class WriteScopeTest : public LiveBooks {
    Q_OBJECT
    int keeper = 0;
    // Granted and ungranted items of each kind; lines name the second granted one (a kit's part is
    // another goods than the kit).
    int64_t ok[server::kScopeDims] = {}, ok2[server::kScopeDims] = {}, bad[server::kScopeDims] = {};
    QList<Row> rows;
    int orphan = 0;                              // the purchase whose partner and goods went behind the server's back
    QHash<QString, QStringList> changedColumns;  // by table: the columns a change packet changes

    QList<Column> columnsOf(const QString& table) {
        QList<Column> out;
        server::Stmt st(f->db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        while (st.step()) out << Column{st.text(1), st.text(2).toUpper(), st.int64(3) != 0, !st.isNull(4)};
        return out;
    }
    // Every column the scope declares of a table: its keys, its header link and its other key columns.
    static QSet<QString> declaredColumns(const server::ScopeTable& t) {
        QSet<QString> s{QStringLiteral("IDX"), QStringLiteral("MAINTABLEIDX")};
        for (const auto& k : t.keys)
            for (const QString& c : k) s << c.toUpper();
        for (const QString& c : t.names) s << c.toUpper();
        return s;
    }
    static bool auditColumn(const QString& c) {
        static const QSet<QString> a{QStringLiteral("BUILDPSN"), QStringLiteral("BUILDATE"), QStringLiteral("UPDATEPSN"), QStringLiteral("UPDATEDAY"),
                                     QStringLiteral("UPDATEDEGREE")};
        return a.contains(c.toUpper());
    }
    // The columns a change of the table's rows changes, one at a time: a name where there is one, and a
    // figure that names nothing (a price, a limit, a balance); else another text that is no code.
    QStringList columnsToChange(const server::ScopeTable& t) {
        const QSet<QString> declared = declaredColumns(t);
        QString name, number, text;
        for (const Column& c : columnsOf(t.name)) {
            const QString up = c.name.toUpper();
            if (declared.contains(up) || auditColumn(up) || up.startsWith(QLatin1String("AUDIT")) || up.endsWith(QLatin1String("IDX")) ||
                up.endsWith(QLatin1String("ID")))
                continue;
            if (c.text() && name.isEmpty() && up.contains(QLatin1String("NAM"))) name = c.name;
            if (c.type.startsWith(QLatin1String("DECIMAL")) &&
                (number.isEmpty() ||
                 ((up.contains(QLatin1String("JIA")) || up.contains(QLatin1String("PRICE"))) && !number.toUpper().contains(QLatin1String("JIA")))))
                number = c.name;
            if (c.text() && text.isEmpty() && !up.contains(QLatin1String("COD")) && !up.contains(QLatin1String("SPELL")) &&
                !up.contains(QLatin1String("PINYIN")))
                text = c.name;
        }
        QStringList out;
        if (!name.isEmpty()) out << name;
        if (!number.isEmpty()) out << number;
        if (out.isEmpty() && !text.isEmpty()) out << text;
        return out;
    }
    // A row of the table with the given keys (every other column that needs a value: an empty text or 0).
    int64_t insertRow(const QString& table, const QHash<QString, int64_t>& keys, int n) {
        QStringList names, values;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) names << it.key(), values << QString::number(it.value());
        for (const Column& c : columnsOf(table)) {
            const QString up = c.name.toUpper();
            if (!c.notNull || c.hasDefault || up == QLatin1String("IDX") || keys.contains(up)) continue;
            names << c.name;
            values << (c.text() ? QStringLiteral("'W%1'").arg(n) : QStringLiteral("0"));
        }
        return f->insert(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    }
    // The rows of every checked table: the items themselves, and for the others one granted row and one
    // row per key with that key ungranted (lines: also one under an ungranted header).
    void makeRows() {
        QStringList tables = server::grantCheckedTables();
        // Headers before their lines.
        std::stable_sort(tables.begin(), tables.end(), [](const QString& a, const QString& b) {
            return server::scopeTable(a)->header.isEmpty() && !server::scopeTable(b)->header.isEmpty();
        });
        QHash<QString, std::pair<int64_t, int64_t>> headerRows;  // granted, ungranted
        int n = 0;
        for (const QString& name : tables) {
            const server::ScopeTable& t = *server::scopeTable(name);
            changedColumns.insert(t.name, columnsToChange(t));
            bool item = false;
            for (int d = 0; d < server::kScopeDims; ++d)
                if (t.keys[d].contains(QStringLiteral("IDX"), Qt::CaseInsensitive)) {
                    rows << Row{t.name, ok[d], true, {}} << Row{t.name, bad[d], false, QStringLiteral("its own key")};
                    headerRows.insert(t.name.toUpper(), {ok[d], bad[d]});
                    item = true;
                }
            if (item) continue;
            const bool lines = !t.header.isEmpty();
            QHash<QString, int64_t> keys;
            for (int d = 0; d < server::kScopeDims; ++d)
                for (const QString& c : t.keys[d]) keys.insert(c.toUpper(), lines ? ok2[d] : ok[d]);
            if (lines) keys.insert(QStringLiteral("MAINTABLEIDX"), headerRows.value(t.header.toUpper()).first);
            const int64_t granted = insertRow(t.name, keys, ++n);
            rows << Row{t.name, granted, true, {}};
            if (!lines) headerRows.insert(t.name.toUpper(), {granted, 0});
            for (int d = 0; d < server::kScopeDims; ++d)
                for (const QString& c : t.keys[d]) {
                    QHash<QString, int64_t> k = keys;
                    k.insert(c.toUpper(), bad[d]);
                    const int64_t r = insertRow(t.name, k, ++n);
                    rows << Row{t.name, r, false, c};
                    if (!lines && !headerRows.value(t.name.toUpper()).second) headerRows[t.name.toUpper()].second = r;
                }
            if (lines) {
                QHash<QString, int64_t> k = keys;
                k.insert(QStringLiteral("MAINTABLEIDX"), headerRows.value(t.header.toUpper()).second);
                rows << Row{t.name, insertRow(t.name, k, ++n), false, QStringLiteral("its header")};
            }
        }
    }
    // The row's stored values (but what every write stamps on it).
    QString rowText(const Row& r) {
        QStringList cols;
        for (const Column& c : columnsOf(r.table))
            if (!auditColumn(c.name)) cols << QStringLiteral("quote(\"%1\")").arg(c.name);
        return f->text(QStringLiteral("SELECT %1 FROM \"%2\" WHERE IDX = %3").arg(cols.join(QStringLiteral(" || ',' || ")), r.table).arg(r.idx));
    }
    Variant currentValue(const Row& r, const QString& column) {
        server::Stmt st(f->db, QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE IDX = %3").arg(column, r.table).arg(r.idx));
        if (!st.step() || st.isNull(0)) return Variant();
        if (sqlite3_column_type(st.get(), 0) == SQLITE_TEXT) return Variant(st.text(0));
        if (sqlite3_column_type(st.get(), 0) == SQLITE_INTEGER) return Variant(int64_t(st.int64(0)));
        return Variant(sqlite3_column_double(st.get(), 0));
    }
    // The row as a window holds it: every column with its stored value.
    ChangeFields stored(const Row& r) {
        ChangeFields fields;
        for (const Column& c : columnsOf(r.table))
            if (!auditColumn(c.name)) fields.append({c.name, currentValue(r, c.name)});
        return fields;
    }
    // A change of one column of the row from its stored values; a delete of it.
    Variant change(const Row& r, const QString& column, const Variant& to) { return Variant(oneRowDelta(ChangeKind::Modify, stored(r), {{column, to}})); }
    Variant removal(const Row& r) { return Variant(oneRowDelta(ChangeKind::Delete, stored(r))); }
    // Every row of the checked tables, in one text.
    QString checkedRows() {
        QStringList parts;
        for (const QString& t : server::grantCheckedTables()) {
            QStringList cols;
            for (const Column& c : columnsOf(t))
                if (!auditColumn(c.name)) cols << QStringLiteral("quote(\"%1\")").arg(c.name);
            parts << f->text(
                QStringLiteral("SELECT group_concat(%1, ';') FROM (SELECT * FROM \"%2\" ORDER BY IDX)").arg(cols.join(QStringLiteral(" || ',' || ")), t));
        }
        return parts.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() {
        QVERIFY2(startBooks(), "AppServer did not start");
        for (int d = 0; d < server::kScopeDims; ++d) {
            switch (d) {
                case server::kScopePartner:
                    ok[d] = newPartner(QStringLiteral("WOK"), QStringLiteral("许可单位"));
                    ok2[d] = newPartner(QStringLiteral("WOK2"), QStringLiteral("许可单位二"));
                    bad[d] = newPartner(QStringLiteral("WBAD"), QStringLiteral("禁区单位"));
                    break;
                case server::kScopeWarehouse:
                    ok[d] = newWarehouse(QStringLiteral("许可仓库"));
                    ok2[d] = newWarehouse(QStringLiteral("许可仓库二"));
                    bad[d] = newWarehouse(QStringLiteral("禁区仓库"));
                    break;
                case server::kScopeGoods:
                    ok[d] = nextGoods(QStringLiteral("WG"), QStringLiteral("许可货品"));
                    ok2[d] = nextGoods(QStringLiteral("WG"), QStringLiteral("许可货品二"));
                    bad[d] = nextGoods(QStringLiteral("WG"), QStringLiteral("禁区货品"));
                    break;
                case server::kScopeAccount:
                    ok[d] = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('许可账户', 'WOK')"));
                    ok2[d] = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('许可账户二', 'WOK2')"));
                    bad[d] = f->insert(QStringLiteral("INSERT INTO BEIM_PAYMENTACCOUNT (GATHERINGPAYMENTACCOUNT, ACCOUNTCODE) VALUES ('禁区账户', 'WBAD')"));
                    break;
            }
            QVERIFY(ok[d] > 0 && bad[d] > 0);
        }
        // The keeper: every right of every rights object, other users' bills and costs, and his grants.
        keeper =
            int(f->insert(QStringLiteral("INSERT INTO STM_USR (USRCOD, USRNAM, PWD, SYS, CNL, LOOKPRICE, LOOKOTHERBILL, LOOKDanwei, LOOKGoods, "
                                         "LOOKCangku, LOOKZhanghu) VALUES ('keeper', '保管员', '', 0, 0, 1, 1, 0, 0, 0, 0)")));
        f->exec(
            QStringLiteral("INSERT INTO STM_OPRATORPURVIEW (OBJECTIDX, OPRATORIDX, PURVIEWIDX) SELECT OBJECTIDX, %1, 1023 FROM STM_RIGHTOBJECT").arg(keeper));
        for (const server::ScopeTable& t : server::scopeTables())
            if (t.grantOf >= 0)
                for (int64_t item : {ok[t.grantOf], ok2[t.grantOf]})
                    f->exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (%4, %5)").arg(t.name, t.grantUser, t.grantKey).arg(keeper).arg(item));
        makeRows();
    }

    // Every write command of the registry, on every checked table: a command that changes a granted row
    // refuses to change an ungranted one, to delete it, or to store an ungranted key in a granted one,
    // with the grant's text; no call changes what the keeper may not touch.
    void everyWriteHoldsToTheGrants() {
        Client c(server.port());
        c.bind(keeper);
        QStringList faults, writers;
        QSet<QString> tablesWritten;
        int calls = 0;
        // One call: the refusal text, or empty when it answered ok.
        // `first`: the first integer argument (INT32_MIN: `x` as every other); `slot`: the packet argument
        // that carries the delta (the others go empty).
        auto run = [&](const server::MainMethod& m, const QString& command, std::pair<int, int> variant, int64_t x, const Variant& delta, bool* answered) {
            const auto [first, slot] = variant;
            VariantList a = argsOfShape(m.shape, first, x, QString::number(x), QDate::currentDate());
            for (int i = 0, p = 0; m.shape[i]; ++i)
                if ((m.shape[i] | 0x20) == 'p') a[size_t(i)] = i != m.errorArg && p++ == slot ? delta : Variant();
            a[size_t(m.commandArg)] = Variant(command);
            ++calls;
            try {
                c.main.call(QString::fromLatin1(m.name), a);
            } catch (const std::exception& e) {
                *answered = false;
                return QString::fromUtf8(e.what());
            }
            *answered = a[size_t(m.flagArg)].toBool();
            const int at = m.errorArg >= 0 ? m.errorArg : m.messageArg;
            return at >= 0 && a[size_t(at)].kind() == VariantKind::Text ? a[size_t(at)].toString() : QString();
        };
        QList<const server::CommandDef*> defs;
        for (const server::CommandDef* d : server::CommandRegistry::instance().all()) defs << d;
        std::sort(defs.begin(), defs.end(), [](auto a, auto b) { return qstrcmp(a->name, b->name) < 0; });
        for (const server::CommandDef* d : defs) {
            if (d->access != server::Access::Write) continue;
            // Rows that write past the grants say why; those that run outside the account set's writer
            // (the system database, a restore or a new set) touch no row a grant holds.
            if (d->reach.writesPast) {
                QVERIFY2(*d->reach.writesPast, d->name);
                continue;
            }
            if (d->scope != server::Scope::Account) continue;
            const server::MainMethod* m = server::findMainMethod(QString::fromLatin1(d->method));
            QVERIFY2(m && m->commandArg >= 0, d->name);
            const QString command = QString::fromLatin1(d->name);
            for (const QString& table : server::grantCheckedTables())
                for (const QString& column : changedColumns.value(table)) {
                    const server::ScopeTable& t = *server::scopeTable(table);
                    const Row* granted = nullptr;
                    for (const Row& r : rows)
                        if (r.table == table && r.granted) granted = &r;
                    if (!granted) continue;
                    int packets = 0;
                    for (int i = 0; m->shape[i]; ++i)
                        if ((m->shape[i] | 0x20) == 'p' && i != m->errorArg) ++packets;
                    QList<std::pair<int, int>> variants;
                    for (int first : {INT32_MIN, 0, 1})
                        for (int slot = 0; slot < packets; ++slot) variants.append({first, slot});
                    for (const auto& variant : variants) {
                        const int first = variant.first;
                        const QString mark = QStringLiteral("改%1").arg(calls);
                        const Variant to = currentValue(*granted, column).kind() == VariantKind::Text ? Variant(mark) : Variant(double(calls % 97 + 1));
                        const QString before = rowText(*granted);
                        bool answered = false;
                        run(*m, command, variant, granted->idx, change(*granted, column, to), &answered);
                        const bool writes = answered && rowText(*granted) != before;
                        if (writes) {
                            writers << QStringLiteral("%1 %2").arg(command, table);
                            tablesWritten << table;
                        }
                        // The ungranted rows: a change, a delete; and an ungranted key stored in the granted row.
                        struct Hostile {
                            QString what;
                            int64_t x;  // the row the integer arguments name
                            std::function<Variant()> delta;
                        };
                        QList<Hostile> hostile;
                        for (const Row& r : rows)
                            if (r.table == table && !r.granted) {
                                const Variant toBad = currentValue(r, column).kind() == VariantKind::Text ? Variant(mark) : to;
                                hostile.append(
                                    {QStringLiteral("change row %1 (%2)").arg(r.idx).arg(r.what), r.idx, [&, r, toBad] { return change(r, column, toBad); }});
                                hostile.append({QStringLiteral("delete row %1 (%2)").arg(r.idx).arg(r.what), r.idx, [&, r] { return removal(r); }});
                            }
                        for (int dim = 0; dim < server::kScopeDims; ++dim)
                            for (const QString& key : t.keys[dim])
                                if (key.compare(QLatin1String("IDX"), Qt::CaseInsensitive) != 0)
                                    hostile.append({QStringLiteral("store %1 %2").arg(key).arg(bad[dim]), granted->idx,
                                                    [&, key, dim] { return change(*granted, key, Variant(bad[dim])); }});
                        for (const Hostile& h : hostile) {
                            const QString rowsBefore = checkedRows();
                            bool refusedOk = false;
                            const QString text = run(*m, command, variant, h.x, h.delta(), &refusedOk);
                            const QString& what = h.what;
                            if (rowsBefore != checkedRows())
                                faults << QStringLiteral("%1 (first %2) on %3: %4 changed a row outside the grants").arg(command).arg(first).arg(table, what);
                            // A delete may be refused first for what names the row; a change only for the grants.
                            else if (writes && (refusedOk || (!text.startsWith(QStringLiteral("您没有使用该")) && !h.what.startsWith(QLatin1String("delete")))))
                                faults << QStringLiteral("%1 (first %2) on %3: %4 answered %5 '%6'")
                                              .arg(command)
                                              .arg(first)
                                              .arg(table, what)
                                              .arg(refusedOk)
                                              .arg(text.left(80));
                        }
                    }
                }
        }
        qInfo("%d calls; granted rows changed by: %s", calls, qPrintable(writers.join(QStringLiteral(", "))));
        for (const QString& l : faults) qWarning("%s", qPrintable(l));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 writes past the grants (above)").arg(faults.size())));
        // The walk reached every kind of item: each item table was changed by some command.
        for (const server::ScopeTable& t : server::scopeTables())
            for (const auto& k : t.keys)
                if (k.contains(QStringLiteral("IDX"), Qt::CaseInsensitive) && !server::grantCheckedTables().filter(t.name).isEmpty())
                    QVERIFY2(tablesWritten.contains(t.name), qPrintable(t.name));
    }

    // What the keeper makes is his: a new partner is granted to him, and he may change it.
    void whatTheKeeperMakesIsHis() {
        Client c(server.port());
        c.bind(keeper);
        const int64_t sort = int64_t(f->num(
            QStringLiteral("SELECT min(IDX) FROM BEIM_TRADEUNITSORT s WHERE NOT EXISTS (SELECT 1 FROM BEIM_TRADEUNITSORT c WHERE c.PareantIDX = s.IDX)")));
        VariantList a{Variant(int32_t(1)),
                      Variant(QStringLiteral("keeper")),
                      Variant(insertRows({{{QStringLiteral("UNITNAME"), Variant(QStringLiteral("自建单位"))},
                                           {QStringLiteral("UNITCODE"), Variant(QStringLiteral("WMADE"))},
                                           {QStringLiteral("SORTIDX"), Variant(sort)}}})),
                      Variant(false),
                      Variant(),
                      Variant(QStringLiteral("UBSCEUpdateTradeUt"))};
        c.main.call(QStringLiteral("UDeltaData"), a);
        QVERIFY2(a[3].toBool(), qPrintable(a[4].toString()));
        const int64_t made = int64_t(f->num(QStringLiteral("SELECT IDX FROM BEIM_TRADEUNIT WHERE UNITCODE = 'WMADE'")));
        QVERIFY(made > 0);
        QCOMPARE(f->num(QStringLiteral("SELECT count(*) FROM BEIM_USERTRADEUNIT WHERE USERIDX = %1 AND TRADEUNITIDX = %2").arg(keeper).arg(made)), 1.0);
        const BillAnswer sale = saveNewBill(c.main, 14, todaysHeader(typeOf(14), made, ok[server::kScopeWarehouse], ok[server::kScopeWarehouse]),
                                            {billLine(typeOf(14), 1, ok[server::kScopeGoods], 1, 5)});
        QVERIFY2(sale.ok, qPrintable(sale.error));
    }

    // A bill names only partners and goods that exist: one deleted before refuses the save; one that a bill
    // names refuses its delete; a bill whose partner or goods went behind the server's back is not audited.
    void billsNameWhatExists() {
        Client admin(server.port());
        admin.bind();
        const auto& purchase = typeOf(2);
        const int64_t wh = ok[server::kScopeWarehouse];
        const int64_t partner = newPartner(QStringLiteral("WGONE"), QStringLiteral("已删单位"));
        const int64_t goods = nextGoods(QStringLiteral("WGONE"), QStringLiteral("已删货品"));
        QVERIFY2(deletePartner(admin, partner).isEmpty(), "partner delete");
        QVERIFY2(deleteGoods(admin, goods).isEmpty(), "goods delete");
        const int64_t livePartner = newPartner(QStringLiteral("WLIVE"), QStringLiteral("在用单位"));
        const int64_t liveGoods = nextGoods(QStringLiteral("WLIVE"), QStringLiteral("在用货品"));
        BillAnswer a = saveNewBill(admin.main, 2, todaysHeader(purchase, partner, wh, wh), {billLine(purchase, 1, liveGoods, 1, 5)});
        QVERIFY(!a.ok);
        QCOMPARE(a.error, server::missingKeyText(server::kScopePartner));
        a = saveNewBill(admin.main, 2, todaysHeader(purchase, livePartner, wh, wh), {billLine(purchase, 1, goods, 1, 5)});
        QVERIFY(!a.ok);
        QCOMPARE(a.error, server::missingKeyText(server::kScopeGoods));
        // Named by a bill: the deletes are refused.
        a = saveNewBill(admin.main, 2, todaysHeader(purchase, livePartner, wh, wh), {billLine(purchase, 1, liveGoods, 1, 5)});
        QVERIFY2(a.ok, qPrintable(a.error));
        QCOMPARE(deletePartner(admin, livePartner), server::keyInUseText(server::kScopePartner));
        QVERIFY(!deleteGoods(admin, liveGoods).isEmpty());
        // Gone behind the server's back (a restored file, an older version's data): the audit refuses.
        orphan = a.idx;
        f->exec(QStringLiteral("DELETE FROM BEIM_GOODS WHERE IDX = %1").arg(liveGoods));
        BillAnswer audited = postBillAnswer(admin.main, purchase.audit, purchase.auditMethod, a.idx);
        QVERIFY(!audited.ok);
        QVERIFY2(audited.error.contains(server::missingKeyText(server::kScopeGoods)), qPrintable(audited.error));
        f->exec(QStringLiteral("DELETE FROM BEIM_TRADEUNIT WHERE IDX = %1").arg(livePartner));
        audited = postBillAnswer(admin.main, purchase.audit, purchase.auditMethod, a.idx);
        QVERIFY(!audited.ok);
        QVERIFY2(audited.error.contains(server::missingKeyText(server::kScopePartner)), qPrintable(audited.error));
        QCOMPARE(f->num(QStringLiteral("SELECT AUDIT FROM DEIM_STOCKMTB WHERE IDX = %1").arg(a.idx)), 0.0);
    }

    // Two colleagues at once: one deletes a partner and a goods while the other saves and audits a
    // purchase naming both. Never do both succeed, and no bill names what is gone.
    void deletesRaceBills() {
        const auto& purchase = typeOf(2);
        const int64_t wh = ok[server::kScopeWarehouse];
        constexpr int kRounds = 30;
        int64_t partners[kRounds], goods[kRounds];
        for (int round = 0; round < kRounds; ++round) {
            partners[round] = newPartner(QStringLiteral("WRACE%1").arg(round), QStringLiteral("竞争单位%1").arg(round));
            goods[round] = nextGoods(QStringLiteral("WRACE"), QStringLiteral("竞争货品"));
        }
        Client clerk(server.port());
        clerk.bind();
        // The remover's session lives on its own thread; each round both start together (`go`), and the
        // clerk waits for the remover's answers (`done`).
        std::atomic<int> go{-1}, done{-1};
        QString partnerGone[kRounds], goodsGone[kRounds], failure;
        std::thread remover([&] {
            try {
                Client c(server.port());
                c.bind();
                done = -2;  // connected
                for (int round = 0; round < kRounds; ++round) {
                    while (go.load() < round) std::this_thread::yield();
                    partnerGone[round] = deletePartner(c, partners[round]);
                    goodsGone[round] = deleteGoods(c, goods[round]);
                    done = round;
                }
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
                done = kRounds;
            }
        });
        // A failed check below returns: the remover is let go and joined first.
        struct Joined {
            std::atomic<int>& go;
            std::thread& t;
            ~Joined() {
                go = kRounds;
                t.join();
            }
        } joined{go, remover};
        while (done.load() == -1) std::this_thread::yield();
        int saved = 0, deleted = 0;
        for (int round = 0; round < kRounds && failure.isEmpty(); ++round) {
            go = round;
            const BillAnswer a = saveNewBill(clerk.main, 2, todaysHeader(purchase, partners[round], wh, wh), {billLine(purchase, 1, goods[round], 1, 5)});
            const BillAnswer audited = a.ok ? postBillAnswer(clerk.main, purchase.audit, purchase.auditMethod, a.idx) : BillAnswer{};
            while (done.load() < round) std::this_thread::yield();
            if (!failure.isEmpty()) break;
            QVERIFY2(!(a.ok && partnerGone[round].isEmpty()),
                     qPrintable(QStringLiteral("round %1: the purchase and the partner's delete both stood").arg(round)));
            QVERIFY2(!(a.ok && goodsGone[round].isEmpty()), qPrintable(QStringLiteral("round %1: the purchase and the goods' delete both stood").arg(round)));
            QVERIFY2(!a.ok || audited.ok, qPrintable(audited.error));
            saved += a.ok;
            deleted += partnerGone[round].isEmpty();
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("saved %d, deleted %d of %d", saved, deleted, kRounds);
        // (but the bill whose rows went behind the server's back above)
        for (const char* sql : {"SELECT count(*) FROM DEIM_STOCKMTB h WHERE ifnull(PROVIDERIDX, 0) > 0 AND h.IDX <> %1 AND NOT EXISTS "
                                "(SELECT 1 FROM BEIM_TRADEUNIT WHERE IDX = h.PROVIDERIDX)",
                                "SELECT count(*) FROM DEIM_STOCKSUB l WHERE ifnull(GoodID, 0) > 0 AND l.MAINTABLEIDX <> %1 AND NOT EXISTS "
                                "(SELECT 1 FROM BEIM_GOODS WHERE IDX = l.GoodID)"})
            QCOMPARE(f->num(QString::fromLatin1(sql).arg(orphan)), 0.0);
    }

private:
    // The refusal of a delete, or empty when the row went.
    static QString deletePartner(Client& c, int64_t partner) {
        VariantList a{Variant(int32_t(1)), Variant(QStringLiteral("admin")), Variant(),
                      Variant(false),      Variant(int32_t(partner)),        Variant(QStringLiteral("UBSCEDeleteTradeUnit"))};
        c.main.call(QStringLiteral("UDeltaData"), a);
        return a[3].toBool() ? QString() : a[4].toString();
    }
    static QString deleteGoods(Client& c, int64_t goods) {
        VariantList a{Variant(int32_t(goods)),
                      Variant(int32_t(1)),
                      Variant(QStringLiteral("admin")),
                      Variant(oneRowDelta(ChangeKind::Delete, {{QStringLiteral("IDX"), Variant(goods)}})),
                      Variant(),
                      Variant(false),
                      Variant(),
                      Variant(QStringLiteral("UBSCEUpdateGoods"))};
        c.main.call(QStringLiteral("UTwoDeltaData"), a);
        return a[5].toBool() ? QString() : a[6].toString();
    }
};

QTEST_GUILESS_MAIN(WriteScopeTest)
#include "test_writescope.moc"
