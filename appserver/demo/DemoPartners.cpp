// Demo partners (inside the demo seeding's transaction): the own company, partner categories and areas, fifteen customers and suppliers, departments,
// employee categories and employees. Tables another seeder already filled (areas, departments) are
// used as they are.
#include "demo/Demo.h"

#include "store/Resolver.h"

namespace belq::server {

namespace {

// The table name is formatted into the SQL text rather than bound; step() is expected to return
// the one count row.
int64_t countRows(sqlite3* db, const char* table) {
    Stmt st(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    st.step();
    return st.int64(0);
}

// Returns the IDX of the first matching row, or 0 when no row has that code. Callers store 0 as
// "no parent" or "no area".
int64_t idxOf(sqlite3* db, const char* table, const char* codeColumn, const QString& code) {
    Stmt st(db, QStringLiteral("SELECT IDX FROM %1 WHERE %2 = ?1").arg(QLatin1String(table), QLatin1String(codeColumn)));
    st.bind(1, code);
    return st.step() ? st.int64(0) : 0;
}

// Inserts coded tree rows (code, name); the parent is the row whose code is the code without its
// last three characters.
void seedTree(sqlite3* db, const char* table, std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [code, name] : rows) {
        const QString c = QString::fromUtf8(code);
        // The parent is found among the rows inserted earlier in the same call, so a list must
        // name parents before their children; "001002" looks up "001".
        const int64_t parent = c.size() > 3 ? idxOf(db, table, "SortCode", c.left(c.size() - 3)) : 0;
        // Each row takes its IDX from takeKeys rather than letting SQLite assign a rowid.
        const int64_t key = takeKeys(db, QString::fromLatin1(table));
        Stmt st(db, QStringLiteral("INSERT INTO %1 (IDX, PareantIDX, SortCode, SortName, BUILDPSN, BUILDATE) VALUES (?1, ?2, ?3, ?4, 'admin', ?5)")
                        .arg(QLatin1String(table)));
        st.bind(1, key).bind(2, parent).bind(3, c).bind(4, QString::fromUtf8(name)).bind(5, nowText());
        st.step();
    }
}

}  // namespace

bool seedDemoPartners(sqlite3* db, QString* error) {
    try {
        // Each group is seeded only when its table is empty, so rows that came from the script or
        // from an earlier seeder are kept as they are.
        if (countRows(db, "BEIM_TRADEUNITSORT") == 0)
            seedTree(db, "BEIM_TRADEUNITSORT",
                     {{"001", "客户"}, {"001001", "批发客户"}, {"001002", "零售客户"}, {"002", "供应商"}, {"002001", "原料供应商"}, {"002002", "设备供应商"}});
        if (countRows(db, "AreaSort") == 0)
            seedTree(db, "AreaSort",
                     {{"001", "华东"}, {"001001", "上海"}, {"001002", "杭州"}, {"002", "华北"}, {"002001", "北京"}, {"003", "华南"}, {"003001", "广州"}});
        // The area codes in kPartners are AreaSort codes; "001002" is 杭州 under 华东. A different set
        // of codes gives an area of 0.
        auto areaOf = [&](const char* code) {
            const int64_t a = idxOf(db, "AreaSort", "SortCode", QString::fromLatin1(code));
            return a;  // 0 when the areas were seeded by another seeder under other codes
        };
        struct Partner {
            const char *code, *name, *sort, *area, *linkman, *phone, *mobile, *address;
            bool provider;
        };
        static constexpr Partner kPartners[] = {
            {"KH001", "上海恒达贸易有限公司", "001001", "001001", "王立", "021-62580011", "13801230001", "上海市静安区江宁路88号", false},
            {"KH002", "杭州百盛商行", "001001", "001002", "陈晓", "0571-8702331", "13905710002", "杭州市西湖区文三路12号", false},
            {"KH003", "北京华联超市", "001001", "002001", "刘强", "010-65230003", "13601000003", "北京市朝阳区建国路5号", false},
            {"KH004", "广州南方百货", "001001", "003001", "黄敏", "020-83340004", "13802000004", "广州市越秀区中山五路2号", false},
            {"KH005", "上海永乐便利店", "001002", "001001", "赵静", "021-54670005", "13761230005", "上海市徐汇区漕溪路30号", false},
            {"KH006", "杭州小王零售", "001002", "001002", "王海", "0571-8888006", "13588880006", "杭州市拱墅区湖墅南路9号", false},
            {"KH007", "北京万家便利", "001002", "002001", "孙丽", "010-82110007", "13910000007", "北京市海淀区学院路7号", false},
            {"KH008", "广州利民商店", "001002", "003001", "周凯", "020-87650008", "13711110008", "广州市天河区体育西路8号", false},
            {"GYS001", "江苏宏远原料厂", "002001", "001001", "吴刚", "0512-6523001", "13962000001", "苏州市工业园区星湖街1号", true},
            {"GYS002", "浙江金丰化工", "002001", "001002", "郑伟", "0571-8612002", "13857100002", "杭州市萧山区金城路20号", true},
            {"GYS003", "河北鑫盛材料", "002001", "002001", "冯雪", "0311-8703003", "13731100003", "石家庄市长安区中山东路3号", true},
            {"GYS004", "广东华宇包装", "002001", "003001", "许杰", "020-3456004", "13922200004", "佛山市南海区桂城街4号", true},
            {"GYS005", "上海精工设备", "002002", "001001", "何平", "021-5890005", "13818180005", "上海市浦东新区张江路15号", true},
            {"GYS006", "北京中科仪器", "002002", "002001", "马丽", "010-6275006", "13701010006", "北京市海淀区中关村大街6号", true},
            {"GYS007", "深圳创新电子", "002002", "003001", "林涛", "0755-2660007", "13602600007", "深圳市南山区科技园北区7号", true},
        };
        // The statement is prepared once for all fifteen partners. fun_GetPY(?3) derives SPELLCODE
        // from the name inside SQL.
        if (countRows(db, "BEIM_TRADEUNIT") == 0) {
            Stmt st(db, QStringLiteral("INSERT INTO BEIM_TRADEUNIT (IDX, UNITCODE, UNITNAME, SPELLCODE, SORTIDX, AREAIDX, LINKMAN, TELEPHONE, HANDSET, "
                                       "ADRRESS, ISPROVIDER, STOPUSE, RECEIVE, DEAL, BUILDPSN, BUILDATE) "
                                       "VALUES (?1, ?2, ?3, fun_GetPY(?3), ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, 0, 0, 'admin', ?11)"));
            for (const Partner& p : kPartners) {
                st.bind(1, takeKeys(db, QStringLiteral("BEIM_TRADEUNIT")))
                    .bind(2, QString::fromUtf8(p.code))
                    .bind(3, QString::fromUtf8(p.name))
                    .bind(4, idxOf(db, "BEIM_TRADEUNITSORT", "SortCode", QString::fromLatin1(p.sort)))
                    .bind(5, areaOf(p.area))
                    .bind(6, QString::fromUtf8(p.linkman))
                    .bind(7, QString::fromUtf8(p.phone))
                    .bind(8, QString::fromUtf8(p.mobile))
                    .bind(9, QString::fromUtf8(p.address))
                    .bind(10, int64_t(p.provider ? 1 : 0))
                    .bind(11, nowText());
                st.step();
                // reset() is needed before the prepared statement can run again; the next loop
                // pass binds every placeholder anew.
                st.reset();
            }
        }
        // The own company's heading on printed bills: name, phone and address.
        if (countRows(db, "BEIM_TRADEUNITBEN") == 0) {
            // No IDX is given for this row.
            exec(db, QStringLiteral("INSERT INTO BEIM_TRADEUNITBEN (unitname, dianhua, dizhi, remark) VALUES (?1, ?2, ?3, '')"), QStringLiteral("演示公司"),
                 QStringLiteral("021-64001234"), QStringLiteral("上海市长宁区延安西路100号"));
        }
        if (countRows(db, "BEIM_DEPARTMENT") == 0) {
            Stmt st(db,
                    QStringLiteral("INSERT INTO BEIM_DEPARTMENT (IDX, DepartmentCode, DepartmentName, BUILDPSN, BUILDATE) VALUES (?1, ?2, ?3, 'admin', ?4)"));
            // The department IDs come from takeKeys in list order, which firstDepartment falls
            // back on when no name matches.
            for (const auto& [code, name] : {std::pair{"01", "销售部"}, {"02", "采购部"}, {"03", "仓储部"}, {"04", "财务部"}}) {
                st.bind(1, takeKeys(db, QStringLiteral("BEIM_DEPARTMENT")))
                    .bind(2, QString::fromLatin1(code))
                    .bind(3, QString::fromUtf8(name))
                    .bind(4, nowText());
                st.step();
                st.reset();
            }
        }
        if (countRows(db, "BEIM_EMPLOYEESORT") == 0) {
            Stmt st(db, QStringLiteral("INSERT INTO BEIM_EMPLOYEESORT (IDX, EmployeeSortCode, EmployeeSortName, LEVLE, PAREANTIDX, BUILDPSN, BUILDATE) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, 'admin', ?6)"));
            for (const auto& [code, name] : {std::pair{"01", "管理人员"}, {"02", "业务人员"}, {"0201", "销售员"}, {"0202", "采购员"}, {"03", "仓库人员"}}) {
                const QString c = QString::fromLatin1(code);
                // Employee sort codes add two characters per level. "0201" gets the parent "02"
                // and LEVLE 2, while "01" gets parent 0 and LEVLE 1.
                const int64_t parent = c.size() > 2 ? idxOf(db, "BEIM_EMPLOYEESORT", "EmployeeSortCode", c.left(2)) : 0;
                st.bind(1, takeKeys(db, QStringLiteral("BEIM_EMPLOYEESORT"))).bind(2, c).bind(3, QString::fromUtf8(name));
                st.bind(4, int64_t(c.size() / 2)).bind(5, parent).bind(6, nowText());
                st.step();
                st.reset();
            }
        }
        if (countRows(db, "BEIM_EMPLOYEE") == 0) {
            auto firstDepartment = [&](const QString& name) {
                // Ordering by DepartmentName <> ?1 puts the exact-name match first; with no match,
                // the department with the lowest IDX is used, and an empty table gives 0.
                Stmt q(db, QStringLiteral("SELECT IDX FROM BEIM_DEPARTMENT ORDER BY DepartmentName <> ?1, IDX LIMIT 1"));
                q.bind(1, name);
                return q.step() ? q.int64(0) : int64_t(0);
            };
            struct Employee {
                const char *number, *name, *sex, *sort, *department, *mobile, *birthday;
            };
            static constexpr Employee kEmployees[] = {
                {"E001", "张伟", "男", "01", "财务部", "13800000101", "1980-03-12"},   {"E002", "李娜", "女", "0201", "销售部", "13800000102", "1988-07-21"},
                {"E003", "王强", "男", "0201", "销售部", "13800000103", "1990-11-02"}, {"E004", "刘洋", "男", "0202", "采购部", "13800000104", "1985-05-16"},
                {"E005", "陈静", "女", "03", "仓储部", "13800000105", "1992-09-30"},
            };
            // ?9 fills both WORKDATE and BUILDATE, so both hold the same current-time text.
            Stmt st(db, QStringLiteral("INSERT INTO BEIM_EMPLOYEE (IDX, EMPLOYEENUMBER, EMPLOYEENAME, EMOLOYEESEX, PERSONSORTIDX, DEPARTMENTIDX, "
                                       "PINYINCODE, MOBILE, PSNBIRTHDAY, WORKDATE, isstop, BUILDPSN, BUILDATE) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, fun_GetPY(?3), ?7, ?8, ?9, 0, 'admin', ?9)"));
            for (const Employee& e : kEmployees) {
                st.bind(1, takeKeys(db, QStringLiteral("BEIM_EMPLOYEE"))).bind(2, QString::fromLatin1(e.number)).bind(3, QString::fromUtf8(e.name));
                // A missing employee sort code stores 0 as PERSONSORTIDX.
                st.bind(4, QString::fromUtf8(e.sex)).bind(5, idxOf(db, "BEIM_EMPLOYEESORT", "EmployeeSortCode", QString::fromLatin1(e.sort)));
                st.bind(6, firstDepartment(QString::fromUtf8(e.department))).bind(7, QString::fromLatin1(e.mobile));
                st.bind(8, QString::fromLatin1(e.birthday)).bind(9, nowText());
                st.step();
                st.reset();
            }
        }
        return true;
    } catch (const DbError& e) {
        *error = e.text();
        // A DbError becomes the error text. Rows inserted before the failure stay in the caller's
        // open transaction, which fillDemo then leaves uncommitted.
        return false;
    }
}

}  // namespace belq::server
