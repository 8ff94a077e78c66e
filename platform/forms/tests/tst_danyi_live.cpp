// The single-table list base end to end against a real AppServer (units of measure, BEIM_UNIT):
// load, edit in place, save the delta, reload; the close question answered Yes, No and Cancel; a
// failed save keeps the window; a failed read leaves the grid empty; a save without changes sends
// nothing.
#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FrmDanyi.h"
#include "LiveAppServer.h"
#include "MsgBox.h"
#include "TestAppClient.h"

#include <QPointer>
#include <QTest>

using namespace belq;
namespace mb = belq::msgbox;

namespace {

TFRM_DANYI* openUnits() {
    auto* f = new TFRM_DANYI;
    f->setWindowTitle(QStringLiteral("计量单位"));
    f->FQueryCommand = QStringLiteral("QBSCEGetUnitType");
    f->FUpdateCommand = QStringLiteral("UBSCEUpdateUnitType");
    f->FTableName = QStringLiteral("BEIM_UNIT");
    f->LoadData(true);
    OleCheck(f->Show());
    return f;
}

// Types a value into the current row's cell, as the grid's editor does.
bool typeInto(TFRM_DANYI* f, const QString& field, const QString& text) {
    const int col = f->dsMain->columnOfField(field);
    const int row = f->dsMain->currentRow();
    if (col < 0 || row < 0) return false;
    return f->dsMain->setData(f->dsMain->index(row, col), text, Qt::EditRole);
}

QStringList units(TFRM_DANYI* f) {
    QStringList out;
    ClientDataSet& ds = f->cltdsMain;
    if (!ds.active()) return out;
    const int col = ds.fieldIndex(QStringLiteral("UNIT"));
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, col).toString();
    return out;
}

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class TestDanyiLive : public QObject {
    Q_OBJECT
    test::LiveAppServer server_{{.exportPort = true}};

    QStringList serverUnits() {
        TFRM_DANYI probe;
        probe.FQueryCommand = QStringLiteral("QBSCEGetUnitType");
        probe.LoadData(true);
        return units(&probe);
    }

private slots:
    void initTestCase() {
        BELQ_SKIP_WITHOUT_APPSERVER();
        const QString failed = test::startDemoClient(server_);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        mb::script::begin();
    }
    void cleanupTestCase() {
        mb::script::end();
        test::stopDemoClient(server_);
    }
    void init() { mb::script::clearShown(); }

    void loadEditSaveReload() {
        QPointer<TFRM_DANYI> f = openUnits();
        QVERIFY(f->cltdsMain.active());
        QVERIFY(f->cltdsMain.readOnly());
        QVERIFY(f->acts.ActModify->isEnabled() && f->acts.ActRefresh->isEnabled() && !f->actSave->isEnabled());
        const int before = f->cltdsMain.recordCount();
        QVERIFY(!(f->dsMain->flags(f->dsMain->index(0, 0)) & Qt::ItemIsEditable) || before == 0);

        // 添加: a new row typed in place, saved, back after the reload, list read-only again.
        QVERIFY(f->AddRecord());
        QVERIFY(f->Editing());
        QVERIFY(!f->acts.ActModify->isEnabled() && f->actSave->isEnabled());
        QVERIFY(typeInto(f, "UNIT", QStringLiteral("试箱")));
        QVERIFY(f->SaveData());
        QVERIFY(f->cltdsMain.readOnly());
        QCOMPARE(f->cltdsMain.recordCount(), before + 1);
        QVERIFY(units(f).contains(QStringLiteral("试箱")));
        QCOMPARE(mb::script::count(), 0);

        // 修改 of that row; 刷新 keeps it current.
        QVERIFY(f->cltdsMain.locate("UNIT", Variant(QStringLiteral("试箱"))));
        const int idx = f->cltdsMain.value("IDX").toInt();
        QVERIFY(f->ModifyRecord());
        QVERIFY(typeInto(f, "UNIT", QStringLiteral("试盒")));
        QVERIFY(f->SaveData());
        QCOMPARE(f->cltdsMain.value("IDX").toInt(), idx);
        QCOMPARE(f->cltdsMain.value("UNIT").toString(), QStringLiteral("试盒"));
        QVERIFY(serverUnits().contains(QStringLiteral("试盒")));
        QVERIFY(f->RefreshData());
        QCOMPARE(f->cltdsMain.value("IDX").toInt(), idx);

        // The key column cannot be typed into in the grid.
        const DBGridColumn* key = f->grdMain->columnOfModelColumn(f->dsMain->columnOfField("IDX"));
        QVERIFY(key && key->readOnly);
        QVERIFY(f->ModifyRecord());

        // 保存 right after 修改 without a change sends nothing (a write would fail on this command).
        f->FUpdateCommand = QStringLiteral("UBSCENoSuchCommand");
        QVERIFY(f->SaveData());
        QCOMPARE(mb::script::count(), 0);
        QVERIFY(f->cltdsMain.readOnly());
        f->FUpdateCommand = QStringLiteral("UBSCEUpdateUnitType");

        // 删除 asks, deletes and saves at once.
        QVERIFY(f->cltdsMain.locate("IDX", Variant(idx)));
        mb::script::queue(mb::Yes);
        QVERIFY(f->DeleteRecord());
        QCOMPARE(mb::script::last().text, QStringLiteral("确信要删除这条记录吗？"));
        QCOMPARE(f->cltdsMain.recordCount(), before);
        QVERIFY(!serverUnits().contains(QStringLiteral("试盒")));

        mb::script::clearShown();
        QVERIFY(f->Close() == kSOk);
        flushDeletes();
        QVERIFY(f.isNull());
        QCOMPARE(mb::script::count(), 0);  // nothing pending: no question
    }

    void closeQuestionYesNoCancel() {
        // Cancel keeps the window with the change pending; No drops it and closes.
        QPointer<TFRM_DANYI> f = openUnits();
        const QStringList start = serverUnits();
        QVERIFY(f->AddRecord());
        QVERIFY(typeInto(f, "UNIT", QStringLiteral("试袋")));
        f->cltdsMain.edit();  // an unposted edit is posted before the question
        mb::script::queue(mb::Cancel);
        QVERIFY(f->Close() == kSOk);
        flushDeletes();
        QVERIFY(!f.isNull() && f->isVisible());
        QCOMPARE(mb::script::last().text, QStringLiteral("保存所做的修改吗？"));
        QCOMPARE(mb::script::last().caption, QStringLiteral("计量单位"));
        QCOMPARE(mb::script::last().buttons, mb::Buttons::YesNoCancel);
        QVERIFY(f->cltdsMain.changeCount() > 0);
        mb::script::queue(mb::No);
        QVERIFY(f->Close() == kSOk);
        flushDeletes();
        QVERIFY(f.isNull());
        QCOMPARE(serverUnits(), start);

        // Yes with a failing save (a duplicate unit) keeps the window; Yes with a good save closes it.
        f = openUnits();
        QVERIFY(f->AddRecord());
        QVERIFY(typeInto(f, "UNIT", QStringLiteral("试瓶")));
        QVERIFY(f->SaveData());
        QVERIFY(f->AddRecord());
        QVERIFY(typeInto(f, "UNIT", QStringLiteral("试瓶")));
        mb::script::clearShown();
        QVERIFY(!f->SaveData());  // refused: the server's message was shown, the row stays
        QCOMPARE(mb::script::count(), 1);
        QVERIFY(f->Editing());
        QVERIFY(f->cltdsMain.changeCount() > 0);
        mb::script::clearShown();
        mb::script::queue(mb::Yes);
        QVERIFY(f->Close() == kSOk);
        flushDeletes();
        QVERIFY(!f.isNull() && f->isVisible());
        QCOMPARE(mb::script::count(), 2);  // the question and the refusal
        QVERIFY(typeInto(f, "UNIT", QStringLiteral("试罐")));
        mb::script::queue(mb::Yes);
        QVERIFY(f->Close() == kSOk);
        flushDeletes();
        QVERIFY(f.isNull());
        QVERIFY(serverUnits().contains(QStringLiteral("试罐")));
    }

    void failedReadLeavesTheGridEmpty() {
        TFRM_DANYI f;
        f.FQueryCommand = QStringLiteral("QBSCENoSuchCommand");
        try {
            f.LoadData(true);
        } catch (const OleSysError&) {
            // A refusal raised as an exception: the opener opens nothing.
        }
        QVERIFY(!f.cltdsMain.active());
        QCOMPARE(f.dsMain->rowCount(), 0);
        QCOMPARE(mb::script::count(), 0);
        QVERIFY(f.cltdsMain.readOnly());
    }
};

QTEST_MAIN(TestDanyiLive)
#include "tst_danyi_live.moc"
