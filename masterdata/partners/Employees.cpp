// Employees: the hosted list TFRM_EMPLOYMANAGE ("员工管理") with its category tree, the record dialog
// TFRM_EMPLOYWH ("员工维护", four pages) and the category dialog TFRM_EmpSortManage ("员工类别").
#include "Partners.h"

#include "AppClient.h"
#include "CategoryEditor.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "FileAsk.h"
#include "FormParts.h"
#include "FrmSxjg.h"
#include "FrmZlItem.h"
#include "GridExport.h"
#include "MsgBox.h"
#include "pinyin/PinyinClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace belq {

int EmployeeAge(const QDateTime& birthday, const QDateTime& now) { return birthday.isValid() ? int(birthday.daysTo(now) / 365) : 0; }

namespace {

// Right id passed to HasRight. The code checks it with kind 1 before opening the window, 2 before
// an add and 4 before a change.
constexpr int roEmployManage = 238;
const QString kCaption = QStringLiteral("员工管理");

// Sends a change packet with the given write command and returns the server's ok flag. The call's
// status goes through OleCheck.
bool sendDelta(const Variant& delta, const QString& command) {
    Variant d = delta, param;
    bool ok = false;
    OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, d, ok, param, command));
    return ok;
}

// ---- The category dialog

class TFRM_EmpSortManage : public TFRM_ZLLB {
public:
    // key_ is -1 for a new category and the category's IDX for a changed one. The copy button
    // (CM_Button3) is hidden in this dialog.
    explicit TFRM_EmpSortManage(int key) : key_(key) {
        setObjectName(QStringLiteral("FRM_EmpSortManage"));
        setWindowTitle(QStringLiteral("员工类别"));
        FCodeField = QStringLiteral("EmployeeSortCode");
        FNameField = QStringLiteral("EmployeeSortName");
        FUpdateCommand = QStringLiteral("UBSCEUpdateEmployeeSortInfo");
        dbedt_code->setReadOnly(true);  // the list proposes the code
        CM_Button3->hide();
    }
    void LoadCategories() override {
        // The dataset is made writable after loading so the base can append or edit a row. When
        // changing a category, the cursor is moved to its IDX so the edit applies to that row.
        if (LoadByInt(cltdsMain, QStringLiteral("QBSCEGetEmployeeSortInfo"), key_)) {
            cltdsMain.setReadOnly(false);
            if (key_ > 0) cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(key_)));
        }
    }

private:
    int key_;
};

// ---- The record dialog

class TFRM_EMPLOYWH : public TBoundRecordDialog {
public:
    // The dialog's dataset is cltdsMain. Widgets made by line, combo and date are bound through
    // binder, whose load and store copy values between them and the current row.
    TFRM_EMPLOYWH() : TBoundRecordDialog("FRM_EMPLOYWH", QStringLiteral("员工维护"), 560, 420, QStringLiteral("EMPLOYEENUMBER")) {
        auto* top = new QVBoxLayout(PnlTop);
        auto* head = new QHBoxLayout;
        edtName = line("edtName", "EMPLOYEENAME");
        edtNumber = line("edtNumber", "EMPLOYEENUMBER");
        head->addWidget(new QLabel(QStringLiteral("员工姓名")));
        head->addWidget(edtName);
        head->addWidget(new QLabel(QStringLiteral("员工编号")));
        head->addWidget(edtNumber);
        top->addLayout(head);
        pages = makeNamed<QTabWidget>("pages");
        top->addWidget(pages, 1);
        // These combos start empty. prepare fills them from the department and category lists,
        // each item carrying the row's IDX as data.
        cmbDepartment = combo("cmbDepartment", "DEPARTMENTIDX");
        cmbSort = combo("cmbSort", "PERSONSORTIDX");
        edtPinyin = makeNamed<QLineEdit>("edtPinyin");
        edtPinyin->setReadOnly(true);
        auto* stop = makeNamed<QCheckBox>("chkStop", QStringLiteral("停用"));
        binder.bind(stop, QStringLiteral("isstop"));
        // Each call builds one tab of label/widget rows in the order given. A row with an empty
        // label holds the stop check box.
        page("主要信息", {{"所属部门", cmbDepartment},
                          {"员工类别", cmbSort},
                          {"拼音码", edtPinyin},
                          {"手机号", line("edtMobile", "MOBILE")},
                          {"电话", line("edtTelephone", "TELEPHONE")},
                          {"联系地址", line("edtContact", "CONTACTADDRESS")},
                          {"电子邮件", line("edtEmail", "EMAIL")},
                          {"", stop}});
        auto* marriage = combo("cmbMarriage", "MARRIAGE");
        marriage->addItems({QStringLiteral("已婚"), QStringLiteral("未婚")});
        auto* school = combo("cmbSchool", "SCHOOLSTORY");
        school->addItems({QStringLiteral("初中"), QStringLiteral("高中/技校"), QStringLiteral("大专"), QStringLiteral("本科"), QStringLiteral("硕士及以上")});
        auto* sex = combo("cmbSex", "EMOLOYEESEX");
        sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
        page("辅助信息", {{"身份证号", line("edtCard", "CARDCODE")},
                          {"婚姻状况", marriage},
                          {"学历", school},
                          {"出生年月", date("dtBirthday", "PSNBIRTHDAY")},
                          {"年龄", line("edtAge", "AGE")},
                          {"家庭地址", line("edtHome", "HOMEADDRESS")},
                          {"性别", sex}});
        page("相关信息", {{"正式录用工资标准", line("edtStandard", "INDUEPAYSTANDARD")},
                          {"正式录用工资", line("edtInduePay", "INDUEPAY")},
                          {"初次上班时间", date("dtWork", "WORKDATE")},
                          {"试用期时间", date("dtTryout", "TRYOUTDATE")},
                          {"试用期工资", line("edtTryoutPay", "TRYOUTPAY")},
                          {"正式录用时间", date("dtIndue", "INDUEDATE")}});
        page("备注信息", {{"备注", line("edtRemark", "REMARK")}});
        // The pinyin box follows the name as it is typed. SaveRecord recomputes the stored
        // PINYINCODE from the saved name in any case.
        connect(edtName, &QLineEdit::textChanged, this, [this](const QString& t) { edtPinyin->setText(HzToPyText(t)); });
    }

    // The order matters. sortIdx_ must be set before startNew reads it, and the combos are filled
    // before LoadRecord or startNew call binder.load so the bound values can select an item.
    // Read-only is applied last, after the row is in place.
    void prepare(int idx, bool readOnly, int sortIdx) {
        sortIdx_ = sortIdx;
        // cdsLeaf keeps every category with its code. SaveRecord uses it to turn the chosen
        // category IDX into a code for the leaf check.
        LoadByInt(cdsLeaf, QStringLiteral("QBSCEGetEmployeeSortInfo"), -1);
        ClientDataSet departments, sorts;
        if (LoadByInt(departments, QStringLiteral("QBSCEGetDepartmentInfo"), 0)) fill(cmbDepartment, departments, "DepartmentName");
        if (LoadByInt(sorts, QStringLiteral("QBSCEGetEmployeeSortInfo"), 0)) fill(cmbSort, sorts, "EmployeeSortName");
        readOnly_ = readOnly;
        // A positive idx edits that employee, and the number edit is locked. Any other value
        // starts a new record.
        if (idx > 0) {
            LoadRecord(idx);
            edtNumber->setEnabled(false);
        } else {
            startNew();
        }
        binder.setReadOnly(readOnly);
        cltdsMain.setReadOnly(readOnly);
    }

    void LoadRecord(int idx) override {
        if (LoadByInt(cltdsMain, QStringLiteral("QBSCEGetEmployee"), idx)) binder.load();
    }

    // Checks run in this order: department, name and number, category, then number uniqueness. A
    // failed check warns and leaves the record as typed.
    void actSaveRecExecute() override {
        if (readOnly_) return;
        TFRM_ZLITEM::actSaveRecExecute();
        if (cmbDepartment->currentIndex() < 0) return warn(QStringLiteral("部门不能为空，请选择部门！"), kCaption);
        if (edtName->text().trimmed().isEmpty() || edtNumber->text().trimmed().isEmpty())
            return warn(QStringLiteral("员工名称，编码必须不能为空！"), QStringLiteral("员工管理！"));
        if (cmbSort->currentIndex() < 0) return warn(QStringLiteral("必须选择员工类别！"), kCaption);
        const int idx = FieldInt(cltdsMain, QStringLiteral("IDX"));
        const QString number = edtNumber->text().trimmed();
        // An existing record sends its IDX, a '|' and the number; a new one sends only the number.
        // For example, IDX 12 and number "E01" send "12|E01". Any nonzero result from check kind 3
        // refuses the save.
        if (AppClient->CodeExists(idx > 0 ? QString::number(idx) + QLatin1Char('|') + number : number, 3) != 0)
            return warn(QStringLiteral("该编号已经存在！"), kCaption);
        if (!SaveRecord()) return;
        // saved is set once any save succeeds and is never reset. EditEmployee returns it so the
        // list refreshes after the dialog closes.
        saved = true;
        // Said after an add only: a changed employee is not a new one.
        if (idx <= 0) warn(QStringLiteral("员工增加成功！"), kCaption);
        // After a save the dialog stays open on a fresh record, with the first tab showing, ready
        // for the next entry.
        startNew();
        pages->setCurrentIndex(0);
    }

    // The checks are repeated on the stored row values rather than the widgets. A row that is
    // unchanged after posting returns false and sends nothing.
    bool SaveRecord() override {
        binder.store();
        if (FieldText(cltdsMain, QStringLiteral("EMPLOYEENAME")).trimmed().isEmpty() ||
            FieldText(cltdsMain, QStringLiteral("EMPLOYEENUMBER")).trimmed().isEmpty()) {
            warn(QStringLiteral("员工名称，编码必须不能为空！"), QStringLiteral("员工管理！"));
            return false;
        }
        const int sort = FieldInt(cltdsMain, QStringLiteral("PERSONSORTIDX"));
        if (sort <= 0) {
            warn(QStringLiteral("必须选择员工类别！"), kCaption);
            return false;
        }
        const QString code = cdsLeaf.lookup(QStringLiteral("IDX"), Variant(int32_t(sort)), QStringLiteral("EmployeeSortCode")).toString();
        // Employees may belong only to a category that is a leaf among the codes in cdsLeaf.
        if (!IsLeafCategory(cdsLeaf, QStringLiteral("EmployeeSortCode"), code)) {
            warn(QStringLiteral("当前类别不是最末级结点！"), QStringLiteral("员工"));
            return false;
        }
        if (cltdsMain.state() != DataSetState::Browse) cltdsMain.post();
        if (cltdsMain.changeCount() == 0) return false;
        // PINYINCODE is written in a separate edit and post after the user's changes, so the sent
        // delta also carries it.
        cltdsMain.edit();
        cltdsMain.fieldByName(QStringLiteral("PINYINCODE")).setValue(Variant(HzToPyText(FieldText(cltdsMain, QStringLiteral("EMPLOYEENAME")))));
        cltdsMain.post();
        const bool ok = sendDelta(cltdsMain.delta(), QStringLiteral("UBSCEUpdateEmployee"));
        // The change log is merged only after the server accepts it. On failure the row keeps its
        // changes and can be sent again.
        if (ok) cltdsMain.mergeChangeLog();
        return ok;
    }

    bool saved = false;
    QLineEdit *edtName = nullptr, *edtNumber = nullptr, *edtPinyin = nullptr;
    QComboBox *cmbDepartment = nullptr, *cmbSort = nullptr;
    QTabWidget* pages = nullptr;

private:
    // When a record is appended, the category chosen in the tree (if any) is filled in, and all
    // four dates default to today at midnight. The binder reloads even when NewRecord fails.
    void startNew() {
        if (NewRecord()) {
            const QDateTime today(QDate::currentDate(), QTime(0, 0));
            if (sortIdx_ > 0) cltdsMain.fieldByName(QStringLiteral("PERSONSORTIDX")).setValue(Variant(int32_t(sortIdx_)));
            for (const char* f : {"WORKDATE", "TRYOUTDATE", "INDUEDATE", "PSNBIRTHDAY"}) cltdsMain.fieldByName(QString::fromLatin1(f)).setValue(Variant(today));
        }
        binder.load();
    }
    QLineEdit* line(const char* name, const char* field) { return binder.make<QLineEdit>(name, field); }
    QComboBox* combo(const char* name, const char* field) { return binder.make<QComboBox>(name, field); }
    QDateEdit* date(const char* name, const char* field) {
        auto* d = binder.make<QDateEdit>(name, field);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumDate(QDate(1900, 1, 1));
        // The minimum date 1900-01-01 is shown as a blank, so a date left at the minimum looks
        // empty.
        d->setSpecialValueText(QStringLiteral(" "));
        d->setCalendarPopup(true);
        return d;
    }
    // Labels go in column 0 and widgets in column 1, one row per pair. A stretch row after the
    // last pair keeps the rows at the top of the tab.
    void page(const char* caption, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
        auto* w = new QWidget;
        auto* g = new QGridLayout(w);
        int r = 0;
        for (const auto& [label, widget] : rows) {
            g->addWidget(new QLabel(QString::fromUtf8(label)), r, 0);
            g->addWidget(widget, r++, 1);
        }
        g->setRowStretch(r, 1);
        pages->addTab(w, QString::fromUtf8(caption));
    }
    // Item data is the row's IDX as a qlonglong. No item is added when either column is missing.
    // Nothing is selected afterwards, so an unset field shows an empty combo.
    static void fill(QComboBox* c, ClientDataSet& ds, const char* nameField) {
        c->clear();
        const int i = ds.fieldIndex(QStringLiteral("IDX")), n = ds.fieldIndex(QString::fromLatin1(nameField));
        for (int r = 0; i >= 0 && n >= 0 && r < ds.recordCount(); ++r) c->addItem(ds.valueAt(r, n).toString(), QVariant(qlonglong(ds.valueAt(r, i).toInt64())));
        c->setCurrentIndex(-1);
    }

    ClientDataSet cdsLeaf;
    int sortIdx_ = -1;
};

// ---- The list window

class TFRM_EMPLOYMANAGE : public TFRM_Sxjg {
public:
    // The window combines the base's category tree (tvwCtg, cltdsCtg) with an employee grid over
    // cdsEmploy. Choosing a tree node reloads the grid, and the filters work on the loaded rows.
    TFRM_EMPLOYMANAGE() {
        setObjectName(QStringLiteral("FRM_EMPLOYMANAGE"));
        setWindowTitle(kCaption);
        auto* right = new QVBoxLayout(CM_Panel2);
        right->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        cmbField = makeNamed<QComboBox>("cmbField");
        edtSearch = makeNamed<QLineEdit>("edtSearch");
        chkHide = makeNamed<QCheckBox>("chkHide", QStringLiteral("隐藏停用"));
        bar->addWidget(cmbField);
        bar->addWidget(edtSearch, 1);
        bar->addWidget(chkHide);
        right->addLayout(bar);
        grid = makeNamed<DBGrid>("dbgrdEmploy");
        model = new DataSetModel(&cdsEmploy, this);
        SetUpListGrid(grid, model);
        right->addWidget(grid, 1);
        auto* tools = new QHBoxLayout;
        // Makes a tool button with autoDefault off, connects its click to fn and adds it to the
        // bottom bar; the button is returned so the caller can hide it.
        const auto button = [&](const char* caption, auto fn) {
            auto* b = new QPushButton(QString::fromUtf8(caption));
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, fn);
            tools->addWidget(b);
            return b;
        };
        button("添加", [this] { AddItem(); });
        button("修改", [this] { ModifyItem(); });
        button("删除", [this] { DeleteItem(); })->hide();  // the window offers no employee deletion
        button("添加同级", [this] { addSort(false); });
        button("添加下级", [this] { addSort(true); });
        button("更新类别", [this] { renameSort(); });
        button("删除类别", [this] { deleteSort(); });
        button("员工查看", [this] { viewEmployee(); });
        button("所有员工", [this] { allEmployees(); });
        tools->addStretch(1);
        right->addLayout(tools);

        // The looked-up category and department names, and the age computed per row.
        cdsEmploy.addCalcField(FieldDef{QStringLiteral("SortName"), FieldType::WideString, 50});
        cdsEmploy.addCalcField(FieldDef{QStringLiteral("DepartmentName"), FieldType::WideString, 30});
        cdsEmploy.addCalcField(FieldDef{QStringLiteral("AGEN"), FieldType::Integer, 0});
        cdsEmploy.onCalcFields = [this](ClientDataSet& ds) { calcRow(ds); };
        // building_ keeps the node changes made while InitTree fills the tree from each reloading
        // the grid.
        connect(tvwCtg, &QTreeWidget::currentItemChanged, this, [this] {
            if (!building_) RefreshItems();
        });
        connect(cmbField, &QComboBox::currentIndexChanged, this, [this] { edtSearch->setFocus(); });
        connect(edtSearch, &QLineEdit::textChanged, this, [this] { searchFilter(); });
        // A click reapplies the stopped filter, which replaces any search filter. The stop column
        // is shown only when stopped employees are listed.
        connect(chkHide, &QCheckBox::clicked, this, [this] {
            stoppedFilter();
            model->setColumnVisible(QStringLiteral("isstop"), !chkHide->isChecked());
        });
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] { viewEmployee(); });
        tvwCtg->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tvwCtg, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
            QMenu m;
            m.addAction(QStringLiteral("添加同级"), this, [this] { addSort(false); });
            m.addAction(QStringLiteral("添加下级"), this, [this] { addSort(true); });
            m.addAction(QStringLiteral("更新类别"), this, [this] { renameSort(); });
            m.addAction(QStringLiteral("删除类别"), this, [this] { deleteSort(); });
            m.addAction(QStringLiteral("类别导出"), this, [this] { exportRows(cltdsCtg, QStringLiteral("员工类别")); });
            m.exec(tvwCtg->viewport()->mapToGlobal(p));
        });
        connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
            QMenu m;
            m.addAction(QStringLiteral("添加"), this, [this] { AddItem(); });
            m.addAction(QStringLiteral("修改"), this, [this] { ModifyItem(); });
            m.addAction(QStringLiteral("删除"), this, [this] { DeleteItem(); })->setVisible(false);
            m.addAction(QStringLiteral("员工查看"), this, [this] { viewEmployee(); });
            m.addAction(QStringLiteral("所有员工"), this, [this] { allEmployees(); });
            m.addAction(QStringLiteral("员工导出"), this, [this] { exportRows(cdsEmploy, QStringLiteral("员工信息")); });
            m.exec(grid->viewport()->mapToGlobal(p));
        });
    }

    // The table and field names must be set before InitTree builds the tree. Departments are
    // loaded first so calcRow can look up their names. With no search field chosen, searchFilter
    // clears the filter.
    void prepare() {
        model->setColumnVisible(QStringLiteral("isstop"), !chkHide->isChecked());
        FCategoryTable = QStringLiteral("BEIM_EMPLOYEESORT");
        FNameField = QStringLiteral("EmployeeSortName");
        FCodeField = QStringLiteral("EmployeeSortCode");
        LoadByInt(cdsDepartment, QStringLiteral("QBSCEGetDepartmentInfo"), 0);
        building_ = true;
        InitTree();
        building_ = false;
        tvwCtg->expandAll();
        cmbField->addItems({QStringLiteral("员工姓名"), QStringLiteral("员工编号"), QStringLiteral("拼音")});
        cmbField->setCurrentIndex(-1);
    }

    // ---- Operations of the base
    bool AddItem() override {
        if (!AppClient->HasRight(AppClient->UserIdx, roEmployManage, 2)) {
            TAppClient::ShowMsgBox(QStringLiteral("您没有添加该单据的权限！"), kCaption, 1);
            return false;
        }
        QTreeWidgetItem* n = tvwCtg->currentItem();
        // The root node (no parent) is not a category, so no employee can be added there. The
        // node's code is turned into the category IDX, which the dialog presets.
        if (!n || !n->parent()) return false;
        const int sort = IdOfCode(CodeOfNodeText(n->text(0)));
        // The grid is reloaded only when the dialog saved at least once.
        if (EditEmployee(-1, false, sort)) RefreshItems();
        return true;
    }
    bool ModifyItem() override {
        if (!AppClient->HasRight(AppClient->UserIdx, roEmployManage, 4)) {
            TAppClient::ShowMsgBox(QStringLiteral("您没有修改该单据的权限！"), kCaption, 1);
            return false;
        }
        if (!cdsEmploy.active() || cdsEmploy.isEmpty()) return false;
        if (EditEmployee(FieldInt(cdsEmploy, QStringLiteral("IDX")), false, -1)) RefreshItems();
        return true;
    }
    bool DeleteItem() override {
        if (!cdsEmploy.active() || cdsEmploy.isEmpty()) return false;
        if (TAppClient::ShowMsgBox(QStringLiteral("确信要删除这条记录吗？"), windowTitle(), 4) != msgbox::Yes) return false;
        ClientDataSet row;
        // The employee is reloaded alone, deleted and sent. A rejected send is reported as the
        // employee being referenced, and the grid is left as it was.
        if (!LoadByInt(row, QStringLiteral("QBSCEGetEmployee"), FieldInt(cdsEmploy, QStringLiteral("IDX"))) || row.isEmpty()) return false;
        row.deleteRecord();
        if (!sendDelta(row.delta(), QStringLiteral("UBSCEUpdateEmployee"))) {
            TAppClient::ShowMsgBox(QStringLiteral("员工已被引用！"), QStringLiteral("员工维护"), 1);
            return false;
        }
        RefreshItems();
        return true;
    }
    void RefreshItems() override {
        if (QTreeWidgetItem* n = tvwCtg->currentItem()) {
            // The root node passes an empty code. Any other node passes the category code taken
            // from its text.
            LoadItemsOfCategory(n->parent() ? CodeOfNodeText(n->text(0)) : QString());
            ItemsLoaded();
        }
    }
    void LoadItemsOfCategory(const QString& code) override {
        Variant data;
        bool ok = false;
        OleCheck(AppClientIntf->QDataByStr(code, data, QStringLiteral("QBSCEGetEmployeeBySort"), ok));
        // The grid keeps its previous rows when no packet comes back. The stopped filter is
        // reapplied, and the rows stay read-only.
        if (data.packet()) load(data);
        stoppedFilter();
        cdsEmploy.setReadOnly(true);
    }
    // An empty code counts as unused. A code with no IDX, or a failed or rejected count query,
    // counts as used. Otherwise the category is unused when the server's employee count is zero or
    // below.
    bool CategoryIsUnused(const QString& code) override {
        if (code.isEmpty()) return true;
        const int idx = IdOfCode(code);
        if (idx == -1) return false;
        Variant data;
        bool ok = false;
        if (AppClientIntf->QDataByInt(AppClient->AccountIdx, idx, data, QStringLiteral("QBSCEGetEplQtyBySortId"), ok) != kSOk || !ok) return false;
        return data.toInt() <= 0;
    }
    void LoadCategories() override {
        Variant data;
        bool ok = false;
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetEmployeeSortInfo"), ok));
        if (data.packet()) cltdsCtg.setData(data);
    }

    // ---- Category commands
    void addSort(bool child) {
        QTreeWidgetItem* n = tvwCtg->currentItem();
        const bool root = !n || !n->parent();
        if (!child && root) return;
        const QString selected = root ? QString() : CodeOfNodeText(n->text(0));
        const QString prefix = child ? selected : selected.left(ParentCodeLength(selected));
        const int level = child ? (root ? 1 : CodeLevel(selected) + 1) : CodeLevel(selected);
        Variant data;
        bool ok = false;
        OleCheck(AppClientIntf->QDataByIntAndStr(level, prefix, data, QStringLiteral("QBSCEGetBrotherEmploy"), ok));
        ClientDataSet rows;
        QString last;
        // The last returned sibling's code is handed to NewEmployeeSortCode. With no siblings,
        // last stays empty and only the prefix is given.
        if (ok && data.packet()) {
            rows.setData(data);
            rows.last();
            last = FieldText(rows, QStringLiteral("EmployeeSortCode"));
        }
        EditEmpSort(this, NewEmployeeSortCode(prefix, last), true, -1);
    }
    void renameSort() {
        QTreeWidgetItem* n = tvwCtg->currentItem();
        if (!n || !n->parent()) return;
        const QString code = CodeOfNodeText(n->text(0));
        const int idx = IdOfCode(code);
        // Only a category whose code maps to a positive IDX opens for change.
        if (idx > 0) EditEmpSort(this, code, false, idx);
    }
    void deleteSort() {
        QTreeWidgetItem* n = tvwCtg->currentItem();
        if (!n || !n->parent()) return;
        const QString code = CodeOfNodeText(n->text(0));
        const int idx = IdOfCode(code);
        if (code.isEmpty() || idx <= 0) return;
        // Steps run in this order: confirm, check the category is unused, check it has no
        // sub-categories, then load, delete and send the single row. Any refusal leaves the tree
        // unchanged.
        if (TAppClient::ShowMsgBox(QStringLiteral("你确信要删除该记录吗？"), windowTitle(), 4) != msgbox::Yes) return;
        if (!CategoryIsUnused(code)) return void(TAppClient::ShowMsgBox(QStringLiteral("该结点已被其它表引用，无法删除！"), kCaption, 1));
        if (HasChildCategories(code)) return void(TAppClient::ShowMsgBox(QStringLiteral("非末结点不能删除！"), kCaption, 1));
        ClientDataSet row;
        if (!LoadByInt(row, QStringLiteral("QBSCEGetEmployeeSortInfo"), idx) || row.isEmpty()) return;
        row.deleteRecord();
        if (!sendDelta(row.delta(), QStringLiteral("UBSCEUpdateEmployeeSortInfo"))) return;
        // The node is removed only after the server accepted the delete, and the category list is
        // then reloaded to match.
        delete n;
        LoadCategories();
    }
    // A double-click also lands here. The employee opens read-only, so nothing can be saved.
    void viewEmployee() {
        if (cdsEmploy.active() && !cdsEmploy.isEmpty()) EditEmployee(FieldInt(cdsEmploy, QStringLiteral("IDX")), true, -1);
    }
    void allEmployees() {
        Variant data;
        bool ok = false;
        // Key -2 asks for every employee regardless of category. If the query fails or returns no
        // packet, the grid is left as it was.
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, -2, data, QStringLiteral("QBSCEGetEmployee"), ok));
        if (!ok || !data.packet()) return;
        load(data);
        cdsEmploy.setFilter(QString());
        cdsEmploy.setFiltered(true);
        stoppedFilter();
    }

    // ---- Filters
    void stoppedFilter() {
        cdsEmploy.setFiltered(false);
        if (chkHide->isChecked()) {
            cdsEmploy.setFilter(QStringLiteral("isstop = 0"));
            cdsEmploy.setFiltered(true);
        }
    }
    // Choosing search field 0 with the text "zh" filters on EMPLOYEENAME LIKE a quoted '%zh%'. An
    // empty text or no chosen field clears the filter.
    void searchFilter() {
        if (!cdsEmploy.active()) return;
        // The order of these fields matches the order of cmbField's items, so the combo's index
        // picks the column.
        static const char* const kFields[] = {"EMPLOYEENAME", "EMPLOYEENUMBER", "PINYINCODE"};
        const QString text = edtSearch->text().trimmed();
        const int f = cmbField->currentIndex();
        // A new search text replaces the stopped filter until the next load or click of the box.
        cdsEmploy.setFilter(
            text.isEmpty() || f < 0 ? QString() : QLatin1String(kFields[f]) + QStringLiteral(" LIKE ") + sqlQuote(QLatin1Char('%') + text + QLatin1Char('%')));
        cdsEmploy.setFiltered(true);
    }

    QComboBox* cmbField = nullptr;
    QLineEdit* edtSearch = nullptr;
    QCheckBox* chkHide = nullptr;
    DBGrid* grid = nullptr;
    DataSetModel* model = nullptr;
    ClientDataSet cdsEmploy, cdsDepartment;

private:
    // Columns are reapplied after every load because setData replaces the dataset's fields.
    void load(const Variant& data) {
        cdsEmploy.setData(data);
        setColumns();
    }
    // The department name is left empty until departments are loaded. AGEN is empty for a missing
    // birthday rather than 0.
    void calcRow(ClientDataSet& ds) {
        ds.fieldByName(QStringLiteral("SortName"))
            .setValue(cltdsCtg.lookup(QStringLiteral("IDX"), ds.value(QStringLiteral("PERSONSORTIDX")), QStringLiteral("EmployeeSortName")));
        ds.fieldByName(QStringLiteral("DepartmentName"))
            .setValue(cdsDepartment.active()
                          ? cdsDepartment.lookup(QStringLiteral("IDX"), ds.value(QStringLiteral("DEPARTMENTIDX")), QStringLiteral("DepartmentName"))
                          : Variant());
        const QDateTime birthday = ds.fieldByName(QStringLiteral("PSNBIRTHDAY")).asDateTime();
        ds.fieldByName(QStringLiteral("AGEN")).setValue(birthday.isValid() ? Variant(int32_t(EmployeeAge(birthday, QDateTime::currentDateTime()))) : Variant());
    }
    // The grid shows these fields in this order with these captions. The stored AGE column is
    // hidden, and the computed AGEN column is captioned "AGE" instead.
    void setColumns() {
        const struct {
            const char* field;
            const char* title;
        } cols[] = {{"isstop", "停用"},
                    {"EMPLOYEENAME", "员工姓名"},
                    {"EMPLOYEENUMBER", "员工编号"},
                    {"SortName", "员工类别"},
                    {"DepartmentName", "所属部门"},
                    {"EMOLOYEESEX", "性别"},
                    {"PSNBIRTHDAY", "生日"},
                    {"PINYINCODE", "拼音"},
                    {"TELEPHONE", "电话"},
                    {"MOBILE", "手机"},
                    {"EMAIL", "邮件"},
                    {"HOMEADDRESS", "家庭地址"},
                    {"CONTACTADDRESS", "联系地址"},
                    {"CARDCODE", "身份证号"},
                    {"SCHOOLSTORY", "学历"},
                    {"MARRIAGE", "婚姻状况"},
                    {"AGEN", "AGE"},
                    {"WORKDATE", "上班时间"},
                    {"TRYOUTDATE", "试用时间"},
                    {"TRYOUTPAY", "试用工资"},
                    {"INDUEDATE", "转正时间"},
                    {"INDUEPAY", "转正工资"},
                    {"INDUEPAYSTANDARD", "工资标准"},
                    {"REMARK", "备注"}};
        QStringList order;
        for (const auto& c : cols) {
            order << QString::fromLatin1(c.field);
            model->setColumnCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
        }
        model->setColumnOrder(order);
        for (const char* hidden : {"AGE", "IDX", "DEPARTMENTIDX", "PERSONSORTIDX", "BUILDPSN", "BUILDATE", "UPDATEPSN", "UPDATEDAY", "UPDATEDEGREE"})
            model->setColumnVisible(QString::fromLatin1(hidden), false);
        model->setColumnVisible(QStringLiteral("isstop"), !chkHide->isChecked());
    }
    // Every field of the dataset is exported, with its name as the column header. Nothing happens
    // on an empty dataset or a cancelled file choice, and an export error is shown as text.
    void exportRows(ClientDataSet& ds, const QString& sheet) {
        if (!ds.active() || ds.isEmpty()) return;
        const QString path = fileask::askSave(QStringLiteral(".xls|*.xls"), QStringLiteral("xls"), sheet + QStringLiteral(".xls"), this);
        if (path.isEmpty()) return;
        std::vector<xls::ExportColumn> cols;
        for (const FieldDef& f : ds.fields()) cols.push_back({f.name, f.name});
        QString error;
        if (!xls::exportAndOpen(ds, cols, path, sheet, &error)) TAppClient::ShowErrorText(error);
    }
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override {
        TFRM_Sxjg::FormKeyDown(key, shift);
        // Setting key to 0 consumes Escape after the base has handled it; the window then closes.
        if (key == Qt::Key_Escape) {
            key = 0;
            CloseWindow();
        }
    }

    bool building_ = false;
};

}  // namespace

// Without view right (kind 1) the window is freed and null is returned. An exception thrown while
// preparing also frees it and returns null.
IFormInformation* ShowEmployManage() {
    auto* f = new TFRM_EMPLOYMANAGE;
    try {
        if (!AppClient->HasRight(AppClient->UserIdx, roEmployManage, 1)) {
            TAppClient::ShowMsgBox(QStringLiteral("您没有查看该单据的权限！"), kCaption, 1);
            delete f;
            return nullptr;
        }
        f->prepare();
    } catch (...) {
        delete f;
        return nullptr;
    }
    return f;
}

bool EditEmployee(int employeeIdx, bool readOnly, int sortIdx) {
    // The result is the dialog's saved flag, true when at least one save succeeded before it
    // closed.
    return execPrepared(
        new TFRM_EMPLOYWH, [&](TFRM_EMPLOYWH* d) { d->prepare(employeeIdx, readOnly, sortIdx); }, [](TFRM_EMPLOYWH* d) { return d->saved; });
}

bool EditEmpSort(TFRM_Sxjg* owner, const QString& code, bool isNew, int sortIdx) {
    // A new category opens with key -1. The code is not written into the new row (codeInRow
    // false). The function returns false in every case.
    RunCategoryEditor(new TFRM_EmpSortManage(isNew ? -1 : sortIdx), owner, code, isNew, false);
    return false;
}

}  // namespace belq
