#include "MoneyBillForm.h"
#include "Rounding.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "MsgBox.h"
#include "PrintStyles.h"
#include "QueryServer.h"
#include "SharedRoutines.h"
#include "SmallDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace belq::money {

namespace {

const QString kInfo = QStringLiteral("提示信息");

QString L(const char* s) { return QString::fromLatin1(s); }

Field fieldOf(ClientDataSet& ds, const char* name) { return ds.active() ? ds.findField(L(name)) : Field(); }

Variant value(ClientDataSet& ds, const char* name) {
    const Field f = fieldOf(ds, name);
    return f.isValid() && !ds.isEmpty() ? f.asVariant() : Variant();
}

int idOf(ClientDataSet& ds, const char* name) {
    const Variant v = value(ds, name);
    return v.isNull() ? 0 : int(v.toInt64());
}

bool inEdit(const ClientDataSet& ds) { return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert; }

// Posts a pending edit of a set, leaving it on its last row.
void postSet(ClientDataSet& ds) {
    if (!ds.active()) return;
    if (inEdit(ds)) ds.post();
    if (!ds.isEmpty()) ds.last();
}

// The amount as the client compares it: the text of its floating value.
QString amountText(double v) { return QString::number(v, 'g', 15); }

}  // namespace

TMoneyBillForm::TMoneyBillForm(const MoneyBillKind& kind, QWidget* parent) : TFRM_XXX(parent), kind_(kind) {
    setObjectName(L(kind.className));
    setWindowTitle(QString::fromUtf8(kind.title));
    FBillType = kind.type;
    resize(860, 600);

    auto* top = new QVBoxLayout(body);
    auto* head = new QGridLayout;
    top->addLayout(head);
    auto* title = new QLabel(QString::fromUtf8(kind.title), body);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 6);
    tf.setBold(true);
    title->setFont(tf);
    head->addWidget(title, 0, 0, 1, 2);
    LabSign = new QLabel(body);
    LabSign->setObjectName(QStringLiteral("LabSign"));
    LabSign->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    head->addWidget(LabSign, 0, 2);
    lblNumber = new QLabel(body);
    lblNumber->setObjectName(QStringLiteral("lblNumber"));
    head->addWidget(new QLabel(QStringLiteral("编号"), body), 1, 0);
    head->addWidget(lblNumber, 1, 1);
    DBOrderDate = new QDateEdit(body);
    DBOrderDate->setObjectName(QStringLiteral("DBOrderDate"));
    DBOrderDate->setCalendarPopup(true);
    DBOrderDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    head->addWidget(new QLabel(QStringLiteral("日期"), body), 1, 2);
    head->addWidget(DBOrderDate, 1, 3);
    int row = 2;
    auto addCombo = [&](const QString& label, const char* name) {
        auto* box = new QComboBox(body);
        box->setObjectName(L(name));
        head->addWidget(new QLabel(label, body), row, 0);
        head->addWidget(box, row, 1);
        ++row;
        return box;
    };
    if (kind.partner) cbPartner = addCombo(QString::fromUtf8(kind.partnerLabel), "cbPartner");
    if (kind.account) cbAccount = addCombo(QString::fromUtf8(kind.accountLabel), "cbAccount");
    if (kind.accountIn) cbAccountIn = addCombo(QStringLiteral("收款账户"), "cbAccountIn");
    if (kind.lines == MoneyBillKind::Lines::None) {
        edtAmount = new QLineEdit(body);
        edtAmount->setObjectName(QStringLiteral("edtAmount"));
        head->addWidget(new QLabel(QStringLiteral("金    额"), body), row, 0);
        head->addWidget(edtAmount, row++, 1);
    }
    edtRemark = new QLineEdit(body);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    head->addWidget(new QLabel(QStringLiteral("摘    要"), body), row, 0);
    head->addWidget(edtRemark, row++, 1, 1, 3);
    lblMemo = new QLabel(body);
    lblMemo->setObjectName(QStringLiteral("lblMemo"));
    head->addWidget(lblMemo, row++, 0, 1, 4);

    if (kind.lines != MoneyBillKind::Lines::None) {
        auto* bar = new QHBoxLayout;
        cbLinePick = new QComboBox(body);
        cbLinePick->setObjectName(QStringLiteral("cbLinePick"));
        cbLinePick->setMinimumWidth(200);
        btnAddLine = new QPushButton(QStringLiteral("添加明细"), body);
        btnDelLine = new QPushButton(kind.lines == MoneyBillKind::Lines::Accounts ? QStringLiteral("账户删除") : QStringLiteral("删除明细"), body);
        bar->addWidget(new QLabel(kind.lines == MoneyBillKind::Lines::Accounts ? QStringLiteral("帐户") : QStringLiteral("项目"), body));
        bar->addWidget(cbLinePick);
        bar->addWidget(btnAddLine);
        bar->addWidget(btnDelLine);
        bar->addStretch();
        top->addLayout(bar);
        Grd1 = new DBGrid(body);
        Grd1->setObjectName(QStringLiteral("Grd1"));
        dsDetail = new DataSetModel(&cdsDetail, this);
        Grd1->setModel(dsDetail);
        top->addWidget(Grd1, 2);
        connect(btnAddLine, &QPushButton::clicked, this, [this] { runGuarded([this] { AppendDetailRow(); }); });
        connect(btnDelLine, &QPushButton::clicked, this, [this] { runGuarded([this] { DeleteDetailRow(); }); });
    }
    if (kind.settledAmount) {
        auto* bar = new QHBoxLayout;
        btnPickBills = new QPushButton(kind.type == 19 ? QStringLiteral("按单收款") : QStringLiteral("按单付款"), body);
        btnSpread = new QPushButton(QStringLiteral("自动分配"), body);
        btnDelSettled = new QPushButton(QStringLiteral("单据删除"), body);
        bar->addWidget(btnPickBills);
        bar->addWidget(btnSpread);
        bar->addWidget(btnDelSettled);
        bar->addStretch();
        top->addLayout(bar);
        Grd2 = new DBGrid(body);
        Grd2->setObjectName(QStringLiteral("Grd2"));
        dsSettled = new DataSetModel(&cdsReceMoneyBill, this);
        Grd2->setModel(dsSettled);
        top->addWidget(Grd2, 1);
        connect(btnPickBills, &QPushButton::clicked, this, [this] { runGuarded([this] { PickSettleBills(); }); });
        connect(btnSpread, &QPushButton::clicked, this, [this] { runGuarded([this] { SpreadAmount(); }); });
        connect(btnDelSettled, &QPushButton::clicked, this, [this] { runGuarded([this] { DeleteSettleRow(); }); });
    }
    auto* foot = new QHBoxLayout;
    lblTotal = new QLabel(body);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    cbDepart = new QComboBox(body);
    cbDepart->setObjectName(QStringLiteral("cbDepart"));
    cbOper = new QComboBox(body);
    cbOper->setObjectName(QStringLiteral("cbOper"));
    btnSave = new QPushButton(QStringLiteral("保存"), body);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    foot->addWidget(new QLabel(QStringLiteral("合计"), body));
    foot->addWidget(lblTotal);
    foot->addWidget(new QLabel(QStringLiteral("部门"), body));
    foot->addWidget(cbDepart);
    foot->addWidget(new QLabel(QStringLiteral("业务员"), body));
    foot->addWidget(cbOper);
    foot->addStretch();
    foot->addWidget(btnSave);
    top->addLayout(foot);
    connect(btnSave, &QPushButton::clicked, this, [this] { runGuarded([this] { SaveHandler(); }); });

    for (QAction* a : {acts.ActADD, acts.actSaveData, acts.actPrioB, acts.actNextB, acts.actFirstB, acts.actLastB, acts.actUnAuditData,
                       acts.actCancleData, acts.actUnCancleData, acts.ActRefresh, acts.ActExitForm})
        tlbr_main->addAction(a);
    acts.actUnAuditData->setText(QStringLiteral("红冲"));
    actPrint = makeAction(this, "actPrint", QStringLiteral("打印"));
    connect(actPrint, &QAction::triggered, this, [this] { runGuarded([this] { PrintMoneyBill(); }); });
    auto* actRelations = makeAction(this, "actRelations", QStringLiteral("引用过程"));
    connect(actRelations, &QAction::triggered, this, [this] {
        FCurBillIdx = idOf(cdsMain, "IDX") > 0 ? idOf(cdsMain, "IDX") : FCurBillIdx;
        OpenBillRelations(kind_.type, idOf(cdsMain, "IDX"));
    });
    tlbr_main->addAction(actPrint);
    tlbr_main->addAction(actRelations);
    // The save action goes through the save choice, as the button does.
    disconnect(acts.actSaveData, nullptr, nullptr, nullptr);
    connect(acts.actSaveData, &QAction::triggered, this, [this] { runGuarded([this] { SaveHandler(); }); });
    stbr_main->showMessage(QString());

    connect(DBOrderDate, &QDateEdit::dateChanged, this, [this] { if (!filling_) dateChanged(); });
    connect(cbDepart, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) departChanged(); });
    connect(cbOper, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) setHeader("OperID", cbOper->currentData().isValid() ? Variant(int32_t(cbOper->currentData().toInt())) : Variant()); });
    connect(edtRemark, &QLineEdit::textEdited, this, [this](const QString& t) { setHeader("REMARK", Variant(t)); });
    if (cbPartner) connect(cbPartner, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) partnerChanged(); });
    if (cbAccount)
        connect(cbAccount, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) setHeader(kind_.account, Variant(int32_t(cbAccount->currentData().toInt()))); });
    if (cbAccountIn)
        connect(cbAccountIn, &QComboBox::currentIndexChanged, this, [this] { if (!filling_) setHeader(kind_.accountIn, Variant(int32_t(cbAccountIn->currentData().toInt()))); });
    if (edtAmount) connect(edtAmount, &QLineEdit::textEdited, this, [this](const QString& t) { setHeader("SUMMONEY", Variant(t.toDouble())); });
    cdsDetail.addListener([this](const DataSetEvent& e) {
        if (e.kind == DataSetEvent::RowChanged || e.kind == DataSetEvent::EndInsertRow || e.kind == DataSetEvent::EndRemoveRow || e.kind == DataSetEvent::EndReset)
            updateTotal();
    });
}

bool TMoneyBillForm::right(int bit) const { return AppClient->UserIdx == 1 || AppClient->HasRight(AppClient->UserIdx, kind_.type, bit); }

bool TMoneyBillForm::editing() const { return inEdit(cdsMain); }

void TMoneyBillForm::fillCombo(QComboBox* box, ClientDataSet& list, const char* nameColumn) {
    if (!box) return;
    filling_ = true;
    box->clear();
    box->addItem(QString(), QVariant());
    if (list.active()) {
        const Field idx = list.findField(QStringLiteral("IDX")), name = list.findField(L(nameColumn));
        if (idx.isValid() && name.isValid())
            for (list.first(); !list.eof(); list.next()) box->addItem(name.asString(), idx.asInteger());
    }
    filling_ = false;
}

void TMoneyBillForm::selectCombo(QComboBox* box, const Variant& idx) {
    if (!box) return;
    const int i = idx.isNull() ? 0 : box->findData(int(idx.toInt64()));
    box->setCurrentIndex(i < 0 ? 0 : i);
}

void TMoneyBillForm::LoadLookupLists() {
    Variant data;
    bool ok = false;
    if (kind_.partner) {
        AppClientIntf->QDataByInt(AppClient->AccountIdx, -1, data, QStringLiteral("QBSCEGetProvideInfo"), ok);
        if (ok) cdsProvide.setData(data);
    }
    data = Variant();
    AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetPaymentAccount"), ok);
    if (ok) cdsAccount.setData(data);
    Variant users;
    if (LoadUsers(users)) cdsOprator.setData(users);
    Variant departs, opers;
    if (FetchDepartmentsAndOperators(departs, opers)) {
        cdsDepart.setData(departs);
        cdsOper.setData(opers);
    }
    if (kind_.lines == MoneyBillKind::Lines::Items) {
        data = Variant();
        AppClientIntf->QDataByStr(kind_.itemKind == 1 ? QStringLiteral("0103") : QStringLiteral("0203"), data, QStringLiteral("QBSCEGetAccountBySortCode"), ok);
        if (ok) cdsItem.setData(data);
    }
    fillCombo(cbPartner, cdsProvide, "UNITNAME");
    fillCombo(cbAccount, cdsAccount, "GATHERINGPAYMENTACCOUNT");
    fillCombo(cbAccountIn, cdsAccount, "GATHERINGPAYMENTACCOUNT");
    fillCombo(cbDepart, cdsDepart, "DepartmentName");
    fillCombo(cbOper, cdsOper, "EMPLOYEENAME");
    if (kind_.lines == MoneyBillKind::Lines::Accounts) fillCombo(cbLinePick, cdsAccount, "GATHERINGPAYMENTACCOUNT");
    if (kind_.lines == MoneyBillKind::Lines::Items) fillCombo(cbLinePick, cdsItem, "ITEMNAME");
}

void TMoneyBillForm::LoadBillMaster(int idx) {
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByInt(AppClient->AccountIdx, idx, data, L(kind_.loadHeader), ok);
    if (!ok) return;
    cdsMain.setReadOnly(false);
    cdsMain.setData(data);
}

void TMoneyBillForm::LoadBillDetail(int idx) {
    if (!kind_.loadLines) return;
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByInt(AppClient->AccountIdx, idx, data, L(kind_.loadLines), ok);
    if (!ok) return;
    cdsDetail.setReadOnly(false);
    cdsDetail.setData(data);
    if (Grd1) {
        Grd1->clearColumns();
        const bool accounts = kind_.lines == MoneyBillKind::Lines::Accounts;
        DBGridColumn c;
        c.fieldName = accounts ? QStringLiteral("ACCOUNTNAME") : (cdsDetail.findField(QStringLiteral("ITEMNAME")).isValid() ? QStringLiteral("ITEMNAME") : QStringLiteral("ItemName"));
        c.title = accounts ? QStringLiteral("帐户名称") : QStringLiteral("项目名称");
        c.readOnly = true;
        c.width = 200;
        Grd1->addColumn(c);
        DBGridColumn m;
        m.fieldName = QStringLiteral("SUMMONEY");
        m.title = QStringLiteral("金额");
        m.footer = FooterKind::Sum;
        Grd1->addColumn(m);
        DBGridColumn r;
        r.fieldName = QStringLiteral("REMARK");
        r.title = QStringLiteral("备注");
        r.width = 240;
        Grd1->addColumn(r);
    }
    updateTotal();
}

void TMoneyBillForm::LoadSettleBills(int idx) {
    if (!kind_.loadSettled) return;
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByInt(AppClient->AccountIdx, idx, data, L(kind_.loadSettled), ok);
    if (!ok) return;
    cdsReceMoneyBill.setReadOnly(false);
    cdsReceMoneyBill.setData(data);
    if (Grd2) {
        Grd2->clearColumns();
        const QList<std::tuple<QString, QString, bool>> cols = {{QStringLiteral("BILLNUMBER"), QStringLiteral("单号"), true},
                                                                {QStringLiteral("BILLDATE"), QStringLiteral("日期"), true},
                                                                {QStringLiteral("SHOUDPAYMONEY"), QStringLiteral("金额"), true},
                                                                {L(kind_.settledAmount), QStringLiteral("结算金额"), false},
                                                                {QStringLiteral("LEAVEMONEY"), QStringLiteral("余额"), true},
                                                                {QStringLiteral("REMARK"), QStringLiteral("摘要"), true}};
        for (const auto& [f, t, ro] : cols) {
            DBGridColumn c;
            c.fieldName = f;
            c.title = t;
            c.readOnly = ro;
            if (f.endsWith(QStringLiteral("MONEY"))) c.footer = FooterKind::Sum;
            Grd2->addColumn(c);
        }
    }
}

void TMoneyBillForm::loadAll(int idx) {
    LoadBillMaster(idx);
    LoadBillDetail(idx);
    LoadSettleBills(idx);
    FDateCarried = idx != -1 && !cdsMain.isEmpty() && AppClient->IsDateCarried(AppClient->AccountIdx, value(cdsMain, "BILLDATE").toDateTime().toQDateTime());
}

void TMoneyBillForm::startNewBill() {
    cdsMain.setReadOnly(false);
    cdsDetail.setReadOnly(false);
    cdsReceMoneyBill.setReadOnly(false);
    cdsMain.edit();   // an empty set enters insert state
    if (cdsDetail.active() && cdsDetail.isEmpty() && kind_.lines != MoneyBillKind::Lines::None) cdsDetail.edit();
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    cdsMain.fieldByName(QStringLiteral("BILLDATE")).setValue(Variant(today));
    cdsMain.fieldByName(QStringLiteral("BILLTYPEIDX")).setValue(Variant(int32_t(kind_.type)));
    cdsMain.fieldByName(QStringLiteral("BILLNUMBER")).setValue(Variant(AppClient->GetBillCode(kind_.type, AppClient->AccountIdx, today)));
    cdsMain.fieldByName(QStringLiteral("BillManID")).setValue(Variant(int32_t(AppClient->UserIdx)));
    FRenumbered = false;
    FDateCarried = false;
    headerToControls();
}

bool TMoneyBillForm::Open(bool open, int idx) {
    LoadLookupLists();
    if (!right(1)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    FCurBillIdx = open ? idx : -1;
    loadAll(FCurBillIdx);
    if (!open) startNewBill();
    headerToControls();
    ShowBillState();
    FCloseConfirmed = false;
    return true;
}

void TMoneyBillForm::headerToControls() {
    filling_ = true;
    const bool has = cdsMain.active() && !cdsMain.isEmpty();
    lblNumber->setText(has ? value(cdsMain, "BILLNUMBER").toString() : QString());
    const QDateTime d = has ? value(cdsMain, "BILLDATE").toDateTime().toQDateTime() : QDateTime();
    DBOrderDate->setDate(d.isValid() ? d.date() : QDate::currentDate());
    if (cbPartner) selectCombo(cbPartner, has ? value(cdsMain, kind_.partner) : Variant());
    if (cbAccount) selectCombo(cbAccount, has ? value(cdsMain, kind_.account) : Variant());
    if (cbAccountIn) selectCombo(cbAccountIn, has ? value(cdsMain, kind_.accountIn) : Variant());
    if (edtAmount) edtAmount->setText(has && !value(cdsMain, "SUMMONEY").isNull() ? amountText(value(cdsMain, "SUMMONEY").toDouble()) : QString());
    selectCombo(cbDepart, has ? value(cdsMain, "DepartID") : Variant());
    selectCombo(cbOper, has ? value(cdsMain, "OperID") : Variant());
    edtRemark->setText(has ? value(cdsMain, "REMARK").toString() : QString());
    const int hc = has ? idOf(cdsMain, "ishongchong") : 0;
    lblMemo->setVisible(hc > 0);
    lblMemo->setText(hc > 0 ? QStringLiteral("备    注 ") + value(cdsMain, "memo").toString() : QString());
    filling_ = false;
    updateTotal();
}

void TMoneyBillForm::setHeader(const char* column, const Variant& v) {
    if (filling_ || !cdsMain.active() || cdsMain.readOnly()) return;
    const Field f = cdsMain.findField(L(column));
    if (!f.isValid()) return;
    if (!editing()) cdsMain.edit();
    f.setValue(v);
}

void TMoneyBillForm::updateTotal() {
    double total = 0;
    if (kind_.lines != MoneyBillKind::Lines::None && cdsDetail.active()) {
        total = cdsDetail.sum(QStringLiteral("SUMMONEY"));
        total = roundTo(total, 4);
        if (!filling_ && cdsMain.active() && !cdsMain.readOnly() && !cdsMain.isEmpty() && value(cdsMain, "SUMMONEY").toDouble() != total) setHeader("SUMMONEY", Variant(total));
    } else if (cdsMain.active() && !cdsMain.isEmpty()) {
        total = value(cdsMain, "SUMMONEY").toDouble();
    }
    if (lblTotal) lblTotal->setText(amountText(total));
}

void TMoneyBillForm::departChanged() {
    const Variant dep = cbDepart->currentData().isValid() ? Variant(int32_t(cbDepart->currentData().toInt())) : Variant();
    setHeader("DepartID", dep);
    setHeader("OperID", Variant(int32_t(0)));
    // The salesmen of the department only.
    filling_ = true;
    cbOper->clear();
    cbOper->addItem(QString(), QVariant());
    if (cdsOper.active()) {
        const Field idx = cdsOper.findField(QStringLiteral("IDX")), name = cdsOper.findField(QStringLiteral("EMPLOYEENAME")),
                    d = cdsOper.findField(QStringLiteral("DEPARTMENTIDX"));
        if (idx.isValid() && name.isValid())
            for (cdsOper.first(); !cdsOper.eof(); cdsOper.next())
                if (dep.isNull() || !d.isValid() || d.asInteger() == dep.toInt()) cbOper->addItem(name.asString(), idx.asInteger());
    }
    filling_ = false;
}

void TMoneyBillForm::partnerChanged() {
    setHeader(kind_.partner, cbPartner->currentData().isValid() ? Variant(int32_t(cbPartner->currentData().toInt())) : Variant());
    // Bills of the former partner are no longer settled.
    if (cdsReceMoneyBill.active())
        while (!cdsReceMoneyBill.isEmpty()) {
            cdsReceMoneyBill.first();
            cdsReceMoneyBill.deleteRecord();
        }
}

void TMoneyBillForm::dateChanged() {
    if (!cdsMain.active() || cdsMain.isEmpty() || cdsMain.readOnly()) return;
    const QDateTime shown(DBOrderDate->date(), QTime(0, 0));
    setHeader("BILLDATE", Variant(shown));
    const Variant idx = value(cdsMain, "IDX");
    if (idx.isNull()) {
        setHeader("BILLNUMBER", Variant(AppClient->GetBillCode(kind_.type, AppClient->AccountIdx, shown)));
    } else {
        FRenumbered = false;
        // A stored bill moved to another day takes that day's number; moved back, its own.
        Variant stored;
        bool ok = false;
        AppClientIntf->QDataByInt(AppClient->AccountIdx, int(idx.toInt64()), stored, L(kind_.loadHeader), ok);
        const DataPacket* p = stored.packet();
        if (ok && p && !p->rows.empty()) {
            const int fn = p->fieldIndex(QStringLiteral("BILLNUMBER")), fd = p->fieldIndex(QStringLiteral("BILLDATE"));
            const QDate storedDay = fd >= 0 ? p->rows[0][size_t(fd)].toDateTime().date() : QDate();
            if (storedDay == shown.date()) {
                setHeader("BILLNUMBER", p->rows[0][size_t(fn)]);
            } else {
                setHeader("BILLNUMBER", Variant(AppClient->GetBillCode(kind_.type, AppClient->AccountIdx, shown)));
                FRenumbered = true;
            }
        }
    }
    lblNumber->setText(value(cdsMain, "BILLNUMBER").toString());
}

QString TMoneyBillForm::stateText() const { return LabSign->text().isEmpty() ? stbr_main->currentMessage() : LabSign->text(); }

void TMoneyBillForm::ShowBillState() {
    LabSign->clear();
    stbr_main->showMessage(QString());
    struct Flags {
        int add, del, mod, save, cancel, refresh, print, audit, unaudit, voidIt, unvoid, linesDel, settledDel;
    };
    auto apply = [&](const Flags& f) {
        auto set = [](QAction* a, int v) {
            if (a && v >= 0) a->setEnabled(v == 1);
        };
        auto setButton = [](QPushButton* b, int v) {
            if (b && v >= 0) b->setEnabled(v == 1);
        };
        set(acts.ActADD, f.add);
        set(acts.ActDelete, f.del);
        set(acts.ActModify, f.mod);
        set(acts.actSaveData, f.save);
        setButton(btnSave, f.save);
        set(acts.actCanCel, f.cancel);
        set(acts.ActRefresh, f.refresh);
        set(acts.actAuditData, f.audit);
        set(acts.actUnAuditData, f.unaudit);
        set(acts.actCancleData, f.voidIt);
        set(acts.actUnCancleData, f.unvoid);
        set(actPrint, f.print);
        setButton(btnDelLine, f.linesDel);
        setButton(btnAddLine, f.linesDel);
        setButton(btnDelSettled, f.settledDel);
        setButton(btnPickBills, f.settledDel);
        setButton(btnSpread, f.settledDel);
    };
    auto readOnly = [&](bool ro) {
        cdsMain.setReadOnly(ro);
        cdsDetail.setReadOnly(ro);
        for (QWidget* w : std::initializer_list<QWidget*>{DBOrderDate, cbPartner, cbAccount, cbAccountIn, edtAmount, cbDepart, cbOper, edtRemark, cbLinePick})
            if (w) w->setEnabled(!ro);
    };
    const bool audited = cdsMain.active() && !cdsMain.isEmpty() && value(cdsMain, "AUDIT").toBool();
    const int hc = cdsMain.active() && !cdsMain.isEmpty() ? idOf(cdsMain, "ishongchong") : 0;
    auto auditedText = [&](const QString& t) { return hc == 1 ? QStringLiteral("已红冲") : hc == 2 ? QStringLiteral("红冲单") : t; };
    const bool linesEmpty = kind_.lines != MoneyBillKind::Lines::None && (!cdsDetail.active() || (cdsDetail.isEmpty() && !inEdit(cdsDetail)));
    if (!cdsMain.active()) {
        apply({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    } else if ((cdsMain.isEmpty() && !inEdit(cdsMain)) || linesEmpty) {
        apply({1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1});
        if (!editing()) cdsMain.edit();
        if (kind_.lines != MoneyBillKind::Lines::None && cdsDetail.active() && !inEdit(cdsDetail) && cdsDetail.isEmpty()) cdsDetail.edit();
    } else if (audited && FDateCarried) {
        apply({0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0});
        LabSign->setText(auditedText(QStringLiteral("审核已结转")));
        readOnly(true);
    } else if (audited) {
        apply({1, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1, 0, 0});
        LabSign->setText(auditedText(QStringLiteral("已审核")));
        readOnly(true);
    } else if (value(cdsMain, "ISCANCLE").toBool()) {
        apply({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
        LabSign->setText(QStringLiteral("已作废"));
        readOnly(true);
    } else if (FDateCarried) {
        apply({1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1});
        LabSign->setText(QStringLiteral("未审核且结转"));
        readOnly(false);
    } else {
        apply({1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1});
        stbr_main->showMessage(QStringLiteral("未审核"));
        readOnly(false);
    }
    if (!LabSign->text().isEmpty()) stbr_main->showMessage(LabSign->text());
    // The receipt and the payment print any stored bill.
    if (kind_.settledAmount && cdsMain.active()) actPrint->setEnabled(idOf(cdsMain, "IDX") != 0);
    lblMemo->setVisible(hc > 0);
    if (!right(2)) {
        cdsMain.setReadOnly(true);
        cdsDetail.setReadOnly(true);
        cdsReceMoneyBill.setReadOnly(true);
    }
}

bool TMoneyBillForm::NewBill() {
    if (!right(2)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有添加该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    if (editing() && cdsMain.modified() &&
        TAppClient::ShowMsgBox(QStringLiteral("数据没有保存, 保存数据？"), windowTitle(), 4) == 6)
        return false;
    if (editing()) cdsMain.cancel();
    loadAll(-1);
    startNewBill();
    ShowBillState();
    return true;
}

bool TMoneyBillForm::ModifyBill() {
    if (!right(4)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有修改该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    cdsMain.setReadOnly(false);
    cdsDetail.setReadOnly(false);
    cdsMain.edit();
    ShowBillState();
    return true;
}

bool TMoneyBillForm::DeleteBill() { return false; }   // the money bills offer no deletion
bool TMoneyBillForm::CancelEdit() { return true; }

bool TMoneyBillForm::RefreshBill() {
    loadAll(FCurBillIdx);
    headerToControls();
    return true;
}

bool TMoneyBillForm::navigate(int mode, int from) {
    Variant master(int32_t(AppClient->AccountIdx)), detail;
    bool ok = false;
    FBillIdx = from;
    AppClient->GetBillData(kind_.type, mode, from, master, detail, ok);
    const DataPacket* p = master.packet();
    if (!ok || !p) return false;
    if (p->rows.empty()) return false;
    const int fi = p->fieldIndex(QStringLiteral("IDX"));
    FCurBillIdx = fi >= 0 ? int(p->rows[0][size_t(fi)].toInt64()) : -1;
    loadAll(FCurBillIdx);
    headerToControls();
    ShowBillState();
    return true;
}

bool TMoneyBillForm::PriorBill() {
    const int from = cdsMain.active() && !value(cdsMain, "IDX").isNull() ? FCurBillIdx : -1;
    if (navigate(from == -1 ? 4 : 1, from)) return true;
    TAppClient::ShowMsgBox(QStringLiteral("此单为第一单！"), kInfo, 0);
    return FirstBill();
}

bool TMoneyBillForm::NextBill() {
    if (editing()) return false;
    if (navigate(2, FCurBillIdx)) return true;
    TAppClient::ShowMsgBox(QStringLiteral("此单为最后单！"), kInfo, 0);
    return LastBill();
}

bool TMoneyBillForm::FirstBill() { return navigate(3, FCurBillIdx); }
bool TMoneyBillForm::LastBill() { return navigate(4, FCurBillIdx); }

void TMoneyBillForm::AppendDetailRow() {
    if (FDateCarried || !cdsDetail.active() || cdsDetail.readOnly()) return;
    const QVariant pick = cbLinePick ? cbLinePick->currentData() : QVariant();
    if (!pick.isValid()) return;
    if (inEdit(cdsDetail)) cdsDetail.post();
    // A blank line left by the new bill takes the pick.
    const bool blank = !cdsDetail.isEmpty() && cdsDetail.fieldByName(kind_.lines == MoneyBillKind::Lines::Accounts ? QStringLiteral("ACCOUNTIDX") : QStringLiteral("ITEMIDX")).isNull();
    if (blank) cdsDetail.edit();
    else cdsDetail.append();
    if (kind_.lines == MoneyBillKind::Lines::Accounts) {
        cdsDetail.fieldByName(QStringLiteral("ACCOUNTIDX")).setValue(Variant(int32_t(pick.toInt())));
        if (cdsAccount.locate(QStringLiteral("IDX"), Variant(int32_t(pick.toInt())))) {
            cdsDetail.fieldByName(QStringLiteral("ACCOUNTCODE")).setValue(cdsAccount.fieldByName(QStringLiteral("ACCOUNTCODE")).asVariant());
            cdsDetail.fieldByName(QStringLiteral("ACCOUNTNAME")).setValue(cdsAccount.fieldByName(QStringLiteral("GATHERINGPAYMENTACCOUNT")).asVariant());
        }
    } else {
        cdsDetail.fieldByName(QStringLiteral("ITEMIDX")).setValue(Variant(int32_t(pick.toInt())));
        const Field name = cdsDetail.findField(QStringLiteral("ITEMNAME"));
        if (name.isValid()) name.setValue(Variant(cbLinePick->currentText()));
        const Field code = cdsDetail.findField(QStringLiteral("ITEMCODE"));
        if (code.isValid() && cdsItem.locate(QStringLiteral("IDX"), Variant(int32_t(pick.toInt())))) code.setValue(cdsItem.fieldByName(QStringLiteral("ITEMCODE")).asVariant());
    }
    cdsDetail.post();
}

void TMoneyBillForm::DeleteDetailRow() {
    if (!cdsDetail.active() || cdsDetail.isEmpty() || FDateCarried || cdsDetail.readOnly()) return;
    if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != 6) return;
    if (inEdit(cdsDetail)) cdsDetail.cancel();
    cdsDetail.deleteRecord();
}

void TMoneyBillForm::DeleteSettleRow() {
    if (!cdsReceMoneyBill.active() || cdsReceMoneyBill.isEmpty() || cdsReceMoneyBill.readOnly()) return;
    if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != 6) return;
    cdsReceMoneyBill.deleteRecord();
}

void TMoneyBillForm::PickSettleBills() {
    if (!kind_.openList || cdsMain.readOnly()) return;
    const int partner = idOf(cdsMain, kind_.partner);
    if (partner == 0) return;
    Variant data;
    bool ok = false;
    AppClientIntf->QDataByInt(AppClient->AccountIdx, partner, data, L(kind_.openList), ok);
    if (ok) cdsOpenBills.setData(data);
    if (!cdsOpenBills.active() || cdsOpenBills.isEmpty()) return;
    // The partner's open bills, ticked to settle.
    QDialog dlg(this);
    dlg.setWindowTitle(kind_.type == 19 ? QStringLiteral("选择销售单据") : QStringLiteral("选择采购单据"));
    auto* lay = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("openBills"));
    for (cdsOpenBills.first(); !cdsOpenBills.eof(); cdsOpenBills.next()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2  %3").arg(cdsOpenBills.fieldByName(QStringLiteral("BILLNUMBER")).asString(),
                                                                        cdsOpenBills.fieldByName(QStringLiteral("BILLDATE")).asDateTime().toString(QStringLiteral("yyyy-MM-dd")),
                                                                        amountText(cdsOpenBills.fieldByName(QStringLiteral("WJJE")).asFloat())),
                                         list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lay->addWidget(list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted) return;
    cdsReceMoneyBill.setReadOnly(false);
    int i = 0;
    for (cdsOpenBills.first(); !cdsOpenBills.eof(); cdsOpenBills.next(), ++i) {
        if (list->item(i)->checkState() != Qt::Checked) continue;
        const Variant number = cdsOpenBills.fieldByName(QStringLiteral("BILLNUMBER")).asVariant();
        if (cdsReceMoneyBill.locate(QStringLiteral("BILLNUMBER"), number)) continue;   // picked once
        cdsReceMoneyBill.append();
        cdsReceMoneyBill.fieldByName(QStringLiteral("BILLNUMBER")).setValue(number);
        cdsReceMoneyBill.fieldByName(QStringLiteral("BILLDATE")).setValue(cdsOpenBills.fieldByName(QStringLiteral("BILLDATE")).asVariant());
        cdsReceMoneyBill.fieldByName(QStringLiteral("REMARK")).setValue(cdsOpenBills.fieldByName(QStringLiteral("REMARK")).asVariant());
        cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).setValue(cdsOpenBills.fieldByName(QStringLiteral("WJJE")).asVariant());
        cdsReceMoneyBill.fieldByName(QStringLiteral("tradeunitidx")).setValue(cdsOpenBills.fieldByName(QStringLiteral("tradeunitidx")).asVariant());
        cdsReceMoneyBill.post();
    }
}

void TMoneyBillForm::SpreadAmount() {
    if (FDateCarried || !cdsReceMoneyBill.active()) return;
    postSet(cdsDetail);
    postSet(cdsReceMoneyBill);
    if (idOf(cdsMain, kind_.partner) == 0) {
        TAppClient::ShowMsgBox(kind_.type == 19 ? QStringLiteral("付款单位不能为空!") : QStringLiteral("收款单位不能为空!"), kInfo, 1);
        return;
    }
    if (cdsDetail.isEmpty() || value(cdsDetail, "ACCOUNTNAME").toString().isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("账户信息不能为空!"), kInfo, 1);
        return;
    }
    double remaining = lblTotal->text().toDouble();
    const QString amount = L(kind_.settledAmount);
    const int n = cdsReceMoneyBill.recordCount();
    cdsReceMoneyBill.first();
    for (int i = 0; i < n && !cdsReceMoneyBill.eof(); ++i) {
        const double open = cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat();
        cdsReceMoneyBill.edit();
        if (open >= remaining) {
            cdsReceMoneyBill.fieldByName(amount).setValue(Variant(remaining));
            cdsReceMoneyBill.fieldByName(QStringLiteral("LEAVEMONEY")).setValue(Variant(open - remaining));
            cdsReceMoneyBill.post();
            break;
        }
        cdsReceMoneyBill.fieldByName(amount).setValue(Variant(open));
        cdsReceMoneyBill.fieldByName(QStringLiteral("LEAVEMONEY")).setValue(Variant(0.0));
        cdsReceMoneyBill.post();
        remaining -= open;
        cdsReceMoneyBill.next();
    }
}

bool TMoneyBillForm::ValidateBill() {
    const QString name = QString::fromUtf8(kind_.caption);
    postSet(cdsDetail);
    postSet(cdsReceMoneyBill);
    if (!right(2)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有添加该单据的权限！"), name, 1);
        return false;
    }
    if (!AppClient->BooksOpened) {
        TAppClient::ShowMsgBox(QStringLiteral("系统未开帐，请先开帐!"), kInfo, 1);
        return false;
    }
    if (kind_.partner && kind_.settledAmount && idOf(cdsMain, kind_.partner) == 0) {
        TAppClient::ShowMsgBox(kind_.type == 19 ? QStringLiteral("付款单位不能为空!") : QStringLiteral("收款单位不能为空!"), kInfo, 1);
        return false;
    }
    if (kind_.partner && !kind_.settledAmount && !kind_.account && idOf(cdsMain, kind_.partner) == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("往来单位不能为空!"), kInfo, 1);
        return false;
    }
    if (kind_.lines == MoneyBillKind::Lines::Accounts && cdsDetail.isEmpty()) {
        TAppClient::ShowMsgBox(QStringLiteral("账户信息不能为空!"), kInfo, 1);
        return false;
    }
    if (kind_.settledAmount && idOf(cdsMain, "OperID") == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("业务员信息不能为空!"), kInfo, 1);
        return false;
    }
    const QDateTime date = value(cdsMain, "BILLDATE").toDateTime().toQDateTime();
    if (AppClient->OpenDate.isValid() && date.date() < AppClient->OpenDate.date()) {
        TAppClient::ShowMsgBox(QStringLiteral("日期不能选择开帐日期") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("以前!"), kInfo, 1);
        return false;
    }
    if (idOf(cdsMain, "DepartID") == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("请选择部门！"), name, 1);
        return false;
    }
    if (kind_.account && idOf(cdsMain, kind_.account) == 0) {
        TAppClient::ShowMsgBox(QStringLiteral("账户信息不能为空!"), kInfo, 1);
        return false;
    }
    if (kind_.accountIn) {
        if (idOf(cdsMain, kind_.accountIn) == 0) {
            TAppClient::ShowMsgBox(QStringLiteral("账户信息不能为空!"), kInfo, 1);
            return false;
        }
        if (idOf(cdsMain, kind_.accountIn) == idOf(cdsMain, kind_.account)) {
            TAppClient::ShowMsgBox(QStringLiteral("付款账户和收款账户不能相同！"), kInfo, 1);
            return false;
        }
    }
    if (kind_.lines != MoneyBillKind::Lines::None) {
        const char* key = kind_.lines == MoneyBillKind::Lines::Accounts ? "ACCOUNTIDX" : "ITEMIDX";
        // Lines without account or item go, the scan restarting after each deletion.
        for (bool again = true; again;) {
            again = false;
            for (cdsDetail.first(); !cdsDetail.eof(); cdsDetail.next())
                if (idOf(cdsDetail, key) == 0) {
                    cdsDetail.deleteRecord();
                    again = true;
                    break;
                }
        }
        if (cdsDetail.isEmpty()) {
            TAppClient::ShowMsgBox(kind_.lines == MoneyBillKind::Lines::Accounts ? QStringLiteral("账户信息不能为空!") : QStringLiteral("项目信息不能为空!"), kInfo, 1);
            return false;
        }
    }
    if (kind_.settledAmount && cdsReceMoneyBill.active()) {
        for (cdsReceMoneyBill.first(); !cdsReceMoneyBill.eof(); cdsReceMoneyBill.next()) {
            const double settle = cdsReceMoneyBill.fieldByName(L(kind_.settledAmount)).asFloat();
            const double open = cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).asFloat();
            if (std::fabs(settle) > std::fabs(open) || (settle > 0 && open < 0) || (settle < 0 && open > 0)) {
                TAppClient::ShowMsgBox(QStringLiteral("结算金额不可大于单据金额!"), kInfo, 1);
                return false;
            }
        }
    }
    updateTotal();
    if (editing()) cdsMain.post();
    if (value(cdsMain, "IDX").isNull() || idOf(cdsMain, "IDX") == 0) {
        cdsMain.edit();
        cdsMain.fieldByName(QStringLiteral("BILLNUMBER")).setValue(Variant(AppClient->GetBillCodeForSave(kind_.type, AppClient->AccountIdx, QDateTime(DBOrderDate->date(), QTime(0, 0)))));
        cdsMain.post();
    }
    return true;
}

bool TMoneyBillForm::SaveBill() {
    if (!ValidateBill()) return false;
    const double amount = value(cdsMain, "SUMMONEY").toDouble();
    if (amountText(amount) == QLatin1String("0")) throw DataSetError(QStringLiteral("金额不能为零！"));
    if (kind_.settledAmount && cdsReceMoneyBill.active() && !cdsReceMoneyBill.isEmpty()) {
        const double settled = roundTo(cdsReceMoneyBill.sum(L(kind_.settledAmount)), 4);
        if (amountText(settled) == QLatin1String("0")) throw DataSetError(QStringLiteral("结算金额不能为零！"));
        if (amountText(amount) != amountText(settled)) {
            TAppClient::ShowMsgBox(QStringLiteral("金额不一致!"), kInfo, 1);
            return false;
        }
    }
    Variant header = cdsMain.changeCount() > 0 ? cdsMain.delta() : Variant();
    Variant lines = cdsDetail.active() && cdsDetail.changeCount() > 0 ? cdsDetail.delta() : Variant();
    Variant third = kind_.settledAmount && cdsReceMoneyBill.active() && cdsReceMoneyBill.changeCount() > 0 ? cdsReceMoneyBill.delta() : Variant();
    int idx = cdsMain.changeCount() > 0 ? -1 : idOf(cdsMain, "IDX");
    bool ok = false;
    AppClientIntf->UTwoDeltaDataAndOutInt(AppClient->AccountIdx, kind_.saveSecond, QDateTime(DBOrderDate->date(), QTime(0, 0)), AppClient->UserName, header, lines,
                                          idx, ok, third, L(kind_.save));
    if (!ok) return false;
    FCurBillIdx = idx;
    // The server consumed the new day's number itself: no counter update here.
    FRenumbered = false;
    RefreshBill();
    ShowBillState();
    return true;
}

void TMoneyBillForm::SaveHandler() {
    const int choice = ShowSetDialog();
    if (choice == 1) {
        if (SaveBill()) {
            TAppClient::ShowMsgBox(QStringLiteral("保存成功！"), kInfo, 0);
            NewBill();
        } else {
            TAppClient::ShowMsgBox(QStringLiteral("保存失败！"), kInfo, 1);
            FCurBillIdx = idOf(cdsMain, "IDX") > 0 ? idOf(cdsMain, "IDX") : FCurBillIdx;
        }
    } else if (choice == 2) {
        if (right(2) && !SaveBill()) return;
        if (AuditBill()) {
            RefreshBill();
            ShowBillState();
            TAppClient::ShowMsgBox(QStringLiteral("审核成功！"), kInfo, 0);
        } else {
            TAppClient::ShowMsgBox(QStringLiteral("审核失败！"), kInfo, 0);
        }
    }
}

bool TMoneyBillForm::AuditBill() {
    if (!AppClient->BooksOpened) {
        TAppClient::ShowMsgBox(QStringLiteral("系统未开帐，请先开帐!"), kInfo, 1);
        return false;
    }
    if (!right(64)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有审核该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    if (editing()) {
        TAppClient::ShowMsgBox(QStringLiteral("请先保存单据！"), QStringLiteral("系统提示"), 1);
        return false;
    }
    Variant who(QStringLiteral("%1|%2").arg(AppClient->UserIdx).arg(AppClient->AccountIdx));
    Variant error;
    bool ok = false;
    AppClientIntf->UDeltaData(FCurBillIdx, AppClient->UserName, who, ok, error, L(kind_.audit));
    if (!ok) return false;
    loadAll(FCurBillIdx);
    headerToControls();
    ShowBillState();
    FCloseConfirmed = true;
    return true;
}

bool TMoneyBillForm::UnauditBill() {
    if (!right(128)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有反审核该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    if (editing() && TAppClient::ShowMsgBox(QStringLiteral("数据没有保存,保存数据？"), windowTitle(), 4) == 6) return false;
    Variant who(QStringLiteral("%1|%2").arg(AppClient->UserIdx).arg(AppClient->AccountIdx));
    Variant error;
    bool ok = false;
    AppClientIntf->UDeltaData(FCurBillIdx, AppClient->UserName, who, ok, error, L(kind_.unaudit));
    if (!ok) return false;
    TAppClient::ShowMsgBox(QStringLiteral("红冲成功！"), kInfo, 0);
    loadAll(FCurBillIdx);
    headerToControls();
    ShowBillState();
    return true;
}

void TMoneyBillForm::PrintMoneyBill() {
    if (!right(8)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有打印该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return;
    }
    const bool design = right(16);
    const bool unsent = cdsMain.state() == DataSetState::Edit || (cdsDetail.active() && cdsDetail.changeCount() > 0) ||
                        (cdsReceMoneyBill.active() && cdsReceMoneyBill.changeCount() > 0) || idOf(cdsMain, "IDX") <= 0;
    if (unsent) {
        msgbox::ShowMessageBox(QStringLiteral("单据未保存，先保存单据!"), QString(), 0);
        return;
    }
    printing::PrintBill(kind_.type, idOf(cdsMain, "IDX"), design);
}

bool TMoneyBillForm::VoidBill() {
    if (!right(256)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有作废该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    if (value(cdsMain, "AUDIT").toBool()) {
        TAppClient::ShowMsgBox(QStringLiteral("请先反审核单据！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    bool ok = false;
    AppClient->VoidBill(kind_.type, FCurBillIdx, AppClient->UserName, Variant(int32_t(1)), ok);
    if (ok) {
        RefreshBill();
        ShowBillState();
    }
    msgbox::ShowMessageBox(ok ? QStringLiteral("作废成功！") : QStringLiteral("作废失败！"), QString(), 0);
    return ok;
}

bool TMoneyBillForm::UnvoidBill() {
    if (!right(512)) {
        TAppClient::ShowMsgBox(QStringLiteral("您没有反作废该单据的权限！"), QString::fromUtf8(kind_.caption), 1);
        return false;
    }
    bool ok = false;
    AppClient->VoidBill(kind_.type, FCurBillIdx, AppClient->UserName, Variant(int32_t(2)), ok);
    if (ok) {
        RefreshBill();
        ShowBillState();
    }
    msgbox::ShowMessageBox(ok ? QStringLiteral("反作废成功！") : QStringLiteral("反作废失败！"), QString(), 0);
    return ok;
}

void TMoneyBillForm::FormCloseQuery(bool& canClose) {
    if (FCloseConfirmed) {
        FCloseConfirmed = false;
        canClose = true;
        return;
    }
    const bool hasLine = cdsDetail.active() && !cdsDetail.isEmpty() &&
                         !value(cdsDetail, kind_.lines == MoneyBillKind::Lines::Accounts ? "ACCOUNTIDX" : "ITEMIDX").isNull();
    if (hasLine && !value(cdsMain, "AUDIT").toBool() && msgbox::ShowMessageBox(QStringLiteral("是否确认退出？"), windowTitle(), 4) != 6) {
        canClose = false;
        return;
    }
    canClose = true;
}

void TMoneyBillForm::FormClose(CloseAction& action) { TFRM_XXX::FormClose(action); }

void TMoneyBillForm::FillFromGoodsBill(ClientDataSet& source, bool isReturn) {
    auto src = [&](const char* name) { return value(source, name); };
    const bool receipt = kind_.type == 19;
    setHeader(kind_.partner, src(receipt ? "TRADEUNITIDX" : "PROVIDERIDX"));
    setHeader("DepartID", src("DepartID"));
    setHeader("OperID", src("OperID"));
    // The source's amount after discount, less its rebate.
    const char* total = receipt ? (isReturn ? "AFDISCOUNTMONEY" : "AFDISCNTMONEY") : (isReturn ? "AFTERDISCMONEY" : "AFDISCOUNTMONEY");
    double amount = src(total).toDouble() - src("FAVOURMONEY").toDouble();
    if (isReturn) amount = -amount;
    cdsDetail.setReadOnly(false);
    if (!inEdit(cdsDetail)) {
        if (cdsDetail.isEmpty()) cdsDetail.append();
        else cdsDetail.edit();
    }
    if (!isReturn) {
        const Variant acc = src(receipt ? "GATHERINGPAYACCIDX" : "BALANCEACCOUNTIDX");
        if (!acc.isNull() && acc.toInt64() > 0) {
            cdsDetail.fieldByName(QStringLiteral("ACCOUNTIDX")).setValue(acc);
            if (cdsAccount.locate(QStringLiteral("IDX"), Variant(int32_t(acc.toInt64())))) {
                cdsDetail.fieldByName(QStringLiteral("ACCOUNTCODE")).setValue(cdsAccount.fieldByName(QStringLiteral("ACCOUNTCODE")).asVariant());
                cdsDetail.fieldByName(QStringLiteral("ACCOUNTNAME")).setValue(cdsAccount.fieldByName(QStringLiteral("GATHERINGPAYMENTACCOUNT")).asVariant());
            }
        }
    }
    cdsDetail.fieldByName(QStringLiteral("SUMMONEY")).setValue(Variant(amount));
    cdsDetail.post();
    cdsReceMoneyBill.setReadOnly(false);
    cdsReceMoneyBill.append();
    cdsReceMoneyBill.fieldByName(QStringLiteral("BILLNUMBER")).setValue(src("BILLNUMBER"));
    cdsReceMoneyBill.fieldByName(QStringLiteral("BILLDATE")).setValue(src("BILLDATE"));
    cdsReceMoneyBill.fieldByName(QStringLiteral("REMARK")).setValue(src("REMARK"));
    cdsReceMoneyBill.fieldByName(QStringLiteral("SHOUDPAYMONEY")).setValue(Variant(amount));
    cdsReceMoneyBill.fieldByName(L(kind_.settledAmount)).setValue(Variant(amount));
    cdsReceMoneyBill.fieldByName(QStringLiteral("LEAVEMONEY")).setValue(Variant(0.0));
    cdsReceMoneyBill.post();
    headerToControls();
    ShowBillState();
}

TMoneyBillForm* ShowMoneyBill(int type, bool open, int idx) {
    const MoneyBillKind* k = moneyBillKind(type);
    if (!k) return nullptr;
    auto* form = new TMoneyBillForm(*k);
    try {
        if (!form->Open(open, idx)) {
            delete form;
            return nullptr;
        }
    } catch (...) {
        delete form;
        return nullptr;
    }
    return form;
}

namespace {
int fromGoodsBill(int type, ClientDataSet& source, bool open, int idx, bool isReturn) {
    TMoneyBillForm* form = ShowMoneyBill(type, open, idx);
    if (!form) return 0;
    if (!open) form->FillFromGoodsBill(source, isReturn);
    form->resize(867, 589);
    ShowModalAndFree(form);
    return 1;
}
}  // namespace

int NewGatherFromSale(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(19, source, open, idx, false); }
int NewGatherFromRecedeSale(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(19, source, open, idx, true); }
int NewPaymentFromStock(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(20, source, open, idx, false); }
int NewPaymentFromReStock(ClientDataSet& source, bool open, int idx) { return fromGoodsBill(20, source, open, idx, true); }

}  // namespace belq::money
