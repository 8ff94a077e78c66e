// The rules of the log-in road without windows: batches of the initial script, the verification-code
// alphabet, the recent-users list, the server-address list and the names of a new account set.
#include "AppClient.h"
#include "DatabaseNames.h"
#include "LoginLogic.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

using namespace belq;

class TestLoginLogic : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs one script line with whether IsGoSeparator must treat it as a batch
    // separator. The rows expect a separator only when the line, with blanks, tabs and carriage
    // returns cut from both ends, is exactly GO in any letter case. Anything after it (a count, a
    // semicolon, more letters) or before it makes it an ordinary line, and so do an empty line and
    // a lone G.
    void goSeparators_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("separates");
        QTest::newRow("upper") << "GO" << true;
        QTest::newRow("lower") << "go" << true;
        QTest::newRow("mixed") << "Go" << true;
        QTest::newRow("blanks around") << "   GO  " << true;
        QTest::newRow("tab and CR") << "\tGO\r" << true;
        QTest::newRow("with a count") << "GO 5" << false;
        QTest::newRow("semicolon") << "GO;" << false;
        QTest::newRow("GOTO") << "GOTO label" << false;
        QTest::newRow("inside a statement") << "select 1 GO" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("G alone") << "G" << false;
    }
    // QFETCH reads the current row by the column names and types given in goSeparators_data, so
    // both must stay matched.
    void goSeparators() {
        QFETCH(QString, line);
        QFETCH(bool, separates);
        QCOMPARE(IsGoSeparator(line), separates);
    }

    // The rows fix how SplitGoBatches builds batches: the lines between separators are joined with
    // one blank, and the joined text is trimmed as a whole.
    void batches_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("batches");
        QTest::newRow("two batches") << QStringList{"create table A (X int)", "GO", "insert into A values (1)", "go"}
                                     << QStringList{"create table A (X int)", "insert into A values (1)"};
        // Joined first, "  select 1" + " " + "  from T  " gives "  select 1   from T  ". Trimming
        // the whole then gives "select 1   from T", so the blanks inside lines stay.
        QTest::newRow("lines join with one blank, trimmed") << QStringList{"  select 1", "  from T  ", "GO"} << QStringList{"select 1   from T"};
        // "select 2" has no closing separator, so it never forms a batch.
        QTest::newRow("last batch without GO is not sent") << QStringList{"select 1", "GO", "select 2"} << QStringList{"select 1"};
        // The separators before "select 1" and around the empty line close batches that are empty
        // after trimming, and none of those is returned.
        QTest::newRow("consecutive GO lines send no empty batch")
            << QStringList{"GO", "select 1", "GO", "  GO ", "", "GO", "select 2", "GO"} << QStringList{"select 1", "select 2"};
        // "GO 5" is not a separator, so it is joined into the batch as text: "select 1" + " " +
        // "GO 5".
        QTest::newRow("GO with a count stays in the batch") << QStringList{"select 1", "GO 5", "GO"} << QStringList{"select 1 GO 5"};
        QTest::newRow("GO; and GOTO stay in the batch") << QStringList{"select 1", "GO;", "GOTO x", "GO"} << QStringList{"select 1 GO; GOTO x"};
        // No lines give no batches, not one empty batch.
        QTest::newRow("empty script") << QStringList{} << QStringList{};
    }
    void batches() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, batches);
        QCOMPARE(SplitGoBatches(lines), batches);
    }

    // A failing batch ends the run there: nothing after it runs, progress stops short of the end.
    void runStopsAtFailingBatch() {
        const QStringList lines{"a", "GO", "b", "GO", "c", "GO", "d"};
        QStringList ran;
        int lastProgress = 0;
        // RunScriptBatches takes the lines, a runner that answers success per batch, and a
        // progress callback that receives a count of lines passed, not of batches.
        ScriptRunResult r = RunScriptBatches(
            lines,
            [&](const QString& b) {
                ran << b;
                return b != "b";
            },
            [&](int n) { lastProgress = n; });
        QVERIFY(!r.ok);
        QCOMPARE(r.failedBatch, QString("b"));
        QCOMPARE(ran, (QStringList{"a", "b"}));
        QCOMPARE(lastProgress, 3);  // "a", its GO and "b"; the failing GO line is not passed
        // With every batch succeeding, progress reaches all seven lines, including the trailing
        // "d" that forms no batch. This shows progress counts lines even past the last separator.
        r = RunScriptBatches(
            lines, [](const QString&) { return true; }, [&](int n) { lastProgress = n; });
        QVERIFY(r.ok);
        QCOMPARE(lastProgress, int(lines.size()));
    }

    // The shipped initial script splits into batches of SQL, none of them a GO line.
    void shippedScriptSplits() {
        // The script is looked for under the build folder named by the BELQ_BUILD_DIR environment
        // variable; the test needs it set to find the file.
        const QString path = qEnvironmentVariable("BELQ_BUILD_DIR") + "/bin/InitAccount.sql";
        QStringList lines;
        QString error;
        // QVERIFY2 shows the reader's error text when the file cannot be read.
        QVERIFY2(ReadScriptLines(path, &lines, &error), qPrintable(error));
        const QStringList b = SplitGoBatches(lines);
        QVERIFY(b.size() > 10);
        // No batch may itself be a separator line, which would mean a GO leaked into what is sent.
        for (const QString& s : b) QVERIFY(!IsGoSeparator(s));
    }

    void captchaAlphabetAndLength() {
        // The checks fix the alphabet's size at 33 and require that it lacks 'l', 'o' and '0'.
        QCOMPARE(kCaptchaAlphabet.size(), 33);
        QVERIFY(!kCaptchaAlphabet.contains('l') && !kCaptchaAlphabet.contains('o') && !kCaptchaAlphabet.contains('0'));
        // A fixed seed makes the 2000 draws repeat identically on every run, so a failure can be
        // reproduced.
        QRandomGenerator rnd(7);
        QSet<QChar> seen;
        // 2000 codes of 4 characters give 8000 draws, enough with this seed for all 33 characters
        // to appear.
        for (int i = 0; i < 2000; ++i) {
            const QString code = MakeCaptchaCode(rnd);
            QCOMPARE(code.size(), 4);
            for (QChar c : code) {
                QVERIFY(kCaptchaAlphabet.contains(c));
                seen.insert(c);
            }
        }
        QCOMPARE(seen.size(), 33);  // every character of the alphabet can come
    }

    // Each row gives a stored comma-separated list, the user who logs in, and the list
    // UpdatedRecentUsers must return, always with a trailing comma.
    void recentUsers_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new user goes first") << "1," << 5 << "5,1,";
        // User 5 appears twice; it ends up first and only once, with the other entries in their
        // old order.
        QTest::newRow("known user moves to the front once") << "3,5,1,5," << 5 << "5,3,1,";
        // "x" is not a number and 99 fails the exists check, so both drop out.
        QTest::newRow("unknown users and junk drop out") << "3,x,99,1" << 3 << "3,1,";
        // With ten stored users and a new one, the expected list keeps 12 followed by 2 to 9, and
        // the tenth place holds user 1.
        QTest::newRow("ten users: new first, old ninth and tenth drop, tenth is user 1") << "2,3,4,5,6,7,8,9,10,11," << 12 << "12,2,3,4,5,6,7,8,9,1,";
        // When user 1 logs in, the rows expect it both first and again in tenth place.
        QTest::newRow("user 1 listed first and tenth") << "2,3,4,5,6,7,8,9,10,11," << 1 << "1,2,3,4,5,6,7,8,9,1,";
        QTest::newRow("empty list") << "" << 4 << "4,";
    }
    // Users 1 to 12 count as existing for every row.
    void recentUsers() {
        QFETCH(QString, list);
        QFETCH(int, user);
        QFETCH(QString, expected);
        // The exists check is passed in, so UpdatedRecentUsers needs no database here.
        const auto exists = [](int idx) { return idx >= 1 && idx <= 12; };
        QCOMPARE(UpdatedRecentUsers(list, user, exists), expected);
    }

    // Non-numbers, negative numbers and zero are dropped. A trailing comma adds no entry, and an
    // empty text gives an empty list.
    void recentUserIdxs() {
        QCOMPARE(RecentUserIdxs("3,x,-2,0,7"), (QList<int>{3, 7}));
        QCOMPARE(RecentUserIdxs("1,"), (QList<int>{1}));
        QCOMPARE(RecentUserIdxs(""), (QList<int>{}));
    }

    void serverList_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one entry") << "localhost"
                                   << " 10.0.0.1 "
                                   << "localhost;10.0.0.1";
        // With fewer than three entries, an address already listed is appended again rather than
        // moved.
        QTest::newRow("two entries, address there: appended again") << "a;b"
                                                                    << "b"
                                                                    << "a;b;b";
        // A full list that lacks the address has its third entry replaced.
        QTest::newRow("full list without it: third replaced") << "a;b;c"
                                                              << "d"
                                                              << "a;b;d";
        // A full list that already holds the address is returned unchanged.
        QTest::newRow("full list with it: kept") << "a;b;c"
                                                 << "b"
                                                 << "a;b;c";
        // A stored list of four is first cut to three, then handled as a full list without the
        // address: "a;b;c;e" with "d" gives "a;b;d".
        QTest::newRow("longer lists are cut to three") << "a;b;c;e"
                                                       << "d"
                                                       << "a;b;d";
    }
    void serverList() {
        QFETCH(QString, stored);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(UpdatedServerList(stored, address), expected);
    }

    // The database name proposed for a set's name is one the server takes (its own rule, behind the
    // prefix), begins with no digit (the window refuses one) and is never empty.
    void proposedDatabaseNames_data() {
        // Per the expected values, each Chinese character adds one lowercase letter, Latin letters
        // and digits are kept in lower case, and all other characters are dropped.
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<QString>("proposal");
        // Nine characters repeated six times give 54, cut to 49. Since each character yields one
        // letter, the proposal is the nine-letter result repeated and cut to 49 too.
        const QString longName = QString(QStringLiteral("华东地区第一分公司")).repeated(6).left(49);
        QTest::newRow("plain") << "北京分公司"
                               << "bjfgs";
        QTest::newRow("latin kept") << "Demo帐套"
                                    << "demozt";
        QTest::newRow("parentheses") << "华东(一)"
                                     << "hdy";
        // Full-width parentheses are dropped like ASCII ones, even at the start of the name.
        QTest::newRow("full-width parentheses first") << "（一）分部"
                                                      << "yfb";
        QTest::newRow("49 characters") << longName << QStringLiteral("hddqdyfgs").repeated(6).left(49);
        QTest::newRow("blanks") << " 华东 分部 二 "
                                << "hdfbe";
        QTest::newRow("ideographic blank and tab") << "华东\u3000分部\t二"
                                                   << "hdfbe";
        QTest::newRow("dots") << "华东.分部..v2"
                              << "hdfbv2";
        QTest::newRow("slashes") << "../华东/分部\\二"
                                 << "hdfbe";
        // Quotes and the semicolon vanish, leaving only "hd" and "drop".
        QTest::newRow("quotes and semicolon") << "华东';drop"
                                              << "hddrop";
        // Full-width letters and digits come out as ASCII lower case: "ＡＢＣ" gives "abc" and "１"
        // gives "1".
        QTest::newRow("full-width letters") << "ＡＢＣ帐套１"
                                            << "abczt1";
        // Digits at the start are dropped so the name cannot begin with one; later digits stay, as
        // "v2" in the dots row shows.
        QTest::newRow("leading digits") << "2024华东"
                                        << "hd";
        // When nothing usable remains, the fixed fallback "zt" is proposed, so the result is never
        // empty.
        QTest::newRow("only digits") << "2024"
                                     << "zt";
        QTest::newRow("only symbols") << "（）！@#￥%……&*"
                                      << "zt";
        QTest::newRow("empty") << ""
                               << "zt";
        // Sixty Latin letters give 56 lowercase letters, so the proposal is cut at 56 characters.
        QTest::newRow("beyond the name's room") << QString(60, QLatin1Char('A')) << QString(56, QLatin1Char('a'));
    }
    // Besides the exact value, every proposal must pass validDatabaseName once kDatabasePrefix is
    // put in front, and must not start with a digit.
    void proposedDatabaseNames() {
        QFETCH(QString, accountName);
        QFETCH(QString, proposal);
        const QString proposed = ProposeDatabaseName(accountName);
        QCOMPARE(proposed, proposal);
        QVERIFY2(validDatabaseName(kDatabasePrefix + proposed), qPrintable(proposed));
        QVERIFY(!proposed.at(0).isDigit());
    }

    // WithoutBlanks drops every blank, including inner ones. BackupFileName appends the date as
    // yyyy-MM-dd and then "Data". The checks on AccountInitCode cover only its first character and
    // its length.
    void accountNames() {
        QCOMPARE(WithoutBlanks(QStringLiteral(" a b  c ")), QStringLiteral("abc"));
        QCOMPARE(BackupFileName(QStringLiteral("总帐"), QDate(2024, 5, 1)), QStringLiteral("总帐2024-05-01Data"));
        QCOMPARE(AccountInitCode(true, 1).left(1), QStringLiteral("1"));
        QCOMPARE(AccountInitCode(false, 3).size(), 5);
    }

    // Every field set on c must survive capture, restore into a fresh client and capture again. A
    // field that capture reads but restore skips would make the comparison fail.
    void accountFieldsRoundTrip() {
        TAppClient c;
        c.AccountIdx = 4;
        c.AccountName = "A";
        c.AccountYear = 2023;
        c.BooksOpened = true;
        c.OpenDate = QDateTime(QDate(2023, 1, 1), QTime(0, 0));
        c.DatabaseName = "Quorvel_a";
        c.CostPerWarehouse = true;
        c.BillStyle = 2;
        c.AllowNegativeStock = true;
        const AccountSetFields f = AccountSetFields::capture(c);
        TAppClient d;
        f.restore(d);
        // The comparison relies on AccountSetFields comparing all captured fields for equality.
        QCOMPARE(AccountSetFields::capture(d), f);
    }
};

// QTEST_MAIN creates the application object and runs each private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLoginLogic)
#include "tst_logic.moc"
