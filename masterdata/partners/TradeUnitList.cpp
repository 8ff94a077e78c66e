// TFRM_TRADUNIT: the hosted partner list ("往来单位"): partners by category, searched locally and on
// the server, added, changed, viewed, removed (one server command that checks every reference) and
// exported, and the partner category tree kept and reordered.
#include "Partners.h"

#include "AppClient.h"
#include "CategoryTree.h"
#include "DBGrid.h"
#include "DataSetModel.h"
#include "DragTreeWidget.h"
#include "FileAsk.h"
#include "FocusMover.h"
#include "FormParts.h"
#include "FrmSxjg.h"
#include "GridExport.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Rights.h"
#include "SortTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace belq {

namespace {

// Shows the partners of the category chosen in a shared category tree, filtered locally by the
// text of one search field and by the stopped flag, and asks the server only when the list holds
// no rows. prepare() must run after construction, because the constructor only builds widgets.
// prepare reads the rights mask, names the category table and fields, loads the categories, the
// area cache and the first list, and restores the user's search field. Add, change and delete
// reload through reloadKeeping so the selected category stays chosen. cltdsMain feeds the grid
// through model, and every load ends in applyFilter. roBscTradeUnit is the rights object number
// read by prepare and ShowBscTradeUnit.
constexpr int roBscTradeUnit = 235;

// Search fields in list order: caption, column, server number.
const struct {
    // Added to cmbField in table order, so a combo index is an index into kSearch; readField maps
    // a stored caption back to an index through the combo.
    const char* caption;
    // Dataset field that applyFilter matches with LIKE around the search text.
    const char* column;
    // Sent by serverSearch as the middle part of the ",number,text" key.
    int number;
} kSearch[] = {{"编码", "UNITCODE", 1}, {"名称", "UNITNAME", 2}, {"电话号码", "TELEPHONE", 3}, {"拼音码", "SPELLCODE", 4}, {"手机", "HANDSET", 5}};

// Hosted partner list on TFRM_Sxjg: panel 1 holds the category tree, and panel 2 holds the search
// row, the grid and the action buttons.
class TFRM_TRADUNIT : public TFRM_Sxjg {
public:
    // Builds panel 2 from top to bottom (search row, grid over cltdsMain, buttons) and wires the
    // signals. No data is loaded here; prepare does that.
    explicit TFRM_TRADUNIT(QWidget* parent = nullptr) : TFRM_Sxjg(parent) {
        setObjectName(QStringLiteral("FRM_TRADUNIT"));
        setWindowTitle(QStringLiteral("往来单位"));
        auto* right = new QVBoxLayout(CM_Panel2);
        right->setContentsMargins(0, 0, 0, 0);
        auto* search = new QHBoxLayout;
        cmbField = makeNamed<QComboBox>("cmbField");
        // Only the captions go in, so the item order must stay the same as kSearch, whose index
        // applyFilter and serverSearch share.
        for (const auto& s : kSearch) cmbField->addItem(QString::fromUtf8(s.caption));
        edtSearch = makeNamed<QLineEdit>("edtSearch");
        btnQuery = makeNamed<QPushButton>("btnQuery", QStringLiteral("查询"));
        chkStopped = makeNamed<QCheckBox>("chkStopped", QStringLiteral("显示停用单位"));
        search->addWidget(cmbField);
        search->addWidget(edtSearch, 1);
        search->addWidget(btnQuery);
        search->addWidget(chkStopped);
        right->addLayout(search);
        grid = makeNamed<DBGrid>("dbgrdMain");
        model = new DataSetModel(&cltdsMain, this);
        SetUpListGrid(grid, model);
        grid->setDataRowHeight(19);
        grid->setTitleRowHeight(22);
        right->addWidget(grid, 1);
        auto* buttons = new QHBoxLayout;
        // Each button only triggers the matching inherited QAction, so a click and the action run
        // the same handler.
        for (const auto& [name, caption, action] : {std::tuple{"btnAdd", "添加", acts.ActADD},
                                                    {"btnModify", "修改", acts.ActModify},
                                                    {"btnDelete", "删除", acts.ActDelete},
                                                    {"btnExit", "退出", acts.ActExitForm}}) {
            auto* b = new QPushButton(QString::fromUtf8(caption));
            b->setObjectName(QString::fromLatin1(name));
            // Keeps a focused button from becoming a default button that Enter would press.
            b->setAutoDefault(false);
            QAction* a = action;
            connect(b, &QPushButton::clicked, a, &QAction::trigger);
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        right->addLayout(buttons);

        // The partner categories: the shared category tree covers the base's coded one.
        tvwCtg->hide();
        // Built for skTradeUnit inside panel 1; the inherited tvwCtg was hidden just above and is
        // not shown.
        categories = new masterdata::CategoryTree(skTradeUnit, CM_Panel1);
        CM_Panel1->layout()->addWidget(categories->tree);
        connect(categories, &masterdata::CategoryTree::categoryChosen, this, [this] {
            // Signals are blocked so that clearing the text does not run applyFilter over the old
            // rows. LoadItemsOfCategory filters once, after the new rows arrive.
            edtSearch->blockSignals(true);
            edtSearch->clear();
            edtSearch->blockSignals(false);
            LoadItemsOfCategory(selectedCode());
        });
        // After an edit of the categories: the caches again; a renamed category shows its partners.
        connect(categories, &masterdata::CategoryTree::categoryAdded, this, [this] { LoadCategories(); });
        connect(categories, &masterdata::CategoryTree::categoryRenamed, this, [this] {
            LoadCategories();
            LoadItemsOfCategory(selectedCode());
        });
        // Unlike a rename, a deletion does not reload the partner list; it refreshes the skArea
        // cache instead.
        connect(categories, &masterdata::CategoryTree::categoryDeleted, this, [this] {
            LoadCategories();
            RefreshSortCache(skArea);
        });
        // When ordering ends the stored codes may have followed the new order, so the caches and
        // the selected category's partners are read again.
        connect(categories, &masterdata::CategoryTree::orderingEnded, this, [this] {
            LoadCategories();
            LoadItemsOfCategory(selectedCode());
        });
        connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { listMenu(p); });
        // Typing and the stopped box only refilter the loaded rows; only btnQuery goes to the
        // server.
        connect(edtSearch, &QLineEdit::textChanged, this, [this] { applyFilter(); });
        FocusMover::keepKeys(edtSearch);
        // Enter moves the focus to the grid and starts no server search.
        connect(edtSearch, &QLineEdit::returnPressed, this, [this] { grid->setFocus(); });
        connect(btnQuery, &QPushButton::clicked, this, [this] { serverSearch(); });
        connect(chkStopped, &QCheckBox::toggled, this, [this] { applyFilter(); });
        connect(cmbField, &QComboBox::currentIndexChanged, this, [this] {
            // restoring_ stops readField's own setCurrentIndex calls from writing the value
            // straight back to UserCustom; user changes are stored before filtering.
            if (!restoring_) storeField();
            applyFilter();
        });
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] { view(); });
        // A header click sorts the dataset by that column's field. Columns without a field, or an
        // inactive dataset, are ignored.
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
            const QString f = model->fieldOfColumn(col);
            if (!f.isEmpty() && cltdsMain.active()) SortDataSetBy(cltdsMain, f);
        });
    }

    // Must run once before the form is used. The F* names are set before loadTree, which queries
    // FCategoryTable. readField runs after the load, so the restored field filters rows that are
    // already there.
    void prepare() {
        mask_ = GetRightsMask(roBscTradeUnit);
        FCategoryTable = QStringLiteral("BEIM_TRADEUNITSORT");
        FNameField = QStringLiteral("SORTNAME");
        FCodeField = QStringLiteral("SORTCODE");
        loadTree();
        readField();
        edtSearch->setFocus();
    }

    // ---- Loading
    void LoadItemsOfCategory(const QString& code) override {
        Variant data(int32_t(AppClient->UserIdx));
        bool ok = false;
        OleCheck(AppClientIntf->QDataByStr(code, data,
                                           AppClient->SysUser ? QStringLiteral("QBSCEGetTraUnitBySortCode") : QStringLiteral("QBSCEGetTraUnitBySDUSRID"), ok));
        if (ok && data.packet()) {
            cltdsMain.setData(data);
            setColumns();
        }
        applyFilter();
    }
    // 刷新: the selected category's partners again.
    void RefreshItems() override { LoadItemsOfCategory(selectedCode()); }
    // Fills cltdsCtg from FCategoryTable; if the query fails, the old rows stay.
    void LoadCategories() override {
        Variant packet;
        if (QuerySortRows(FCategoryTable, packet)) cltdsCtg.setData(packet);
    }
    // An empty code counts as unused. No id, a failed query or a positive partner count counts as
    // used, so any doubt blocks the change. For example, a count of 0 gives true and a count of 3
    // gives false.
    bool CategoryIsUnused(const QString& code) override {
        if (code.isEmpty()) return true;
        const int idx = IdOfCode(code);
        if (idx <= 0) return false;
        Variant data;
        bool ok = false;
        if (AppClientIntf->QDataByInt(AppClient->AccountIdx, idx, data, QStringLiteral("QBSCEGetTraUtQTyBySortID"), ok) != kSOk || !ok) return false;
        return data.toInt() <= 0;
    }

    // ---- Actions
    bool AddItem() override {
        if (!CheckRight(mask_, kRightAdd)) return false;
        const int sort = categories->SelectedIdx();
        if (sort <= 0) return false;
        if (HasChildCategories(selectedCode())) {
            TAppClient::ShowMsgBox(QStringLiteral("当前类别不是最末级结点，不能添加往来单位！"), QStringLiteral("往来单位"), 1);
            return false;
        }
        if (ShowTradeUnitInfo(-1, false, sort)) {
            reloadKeeping();
            categories->tree->setFocus();
        }
        return true;
    }
    // reloadKeeping replaces the dataset, so the row with the same IDX is located again. This also
    // runs when the editor saved nothing.
    bool ModifyItem() override {
        if (!CheckRight(mask_, kRightModify)) return false;
        if (!cltdsMain.active() || cltdsMain.isEmpty()) return false;
        const int idx = FieldInt(cltdsMain, QStringLiteral("IDX"));
        if (ShowTradeUnitInfo(idx, false, -1)) reloadKeeping();
        if (cltdsMain.active()) cltdsMain.locate(QStringLiteral("IDX"), Variant(int32_t(idx)));
        return true;
    }
    // Opens the same editor with the second argument true and no category; double click and the
    // menu call it.
    void view() {
        if (!cltdsMain.active() || cltdsMain.isEmpty()) return;
        ShowTradeUnitInfo(FieldInt(cltdsMain, QStringLiteral("IDX")), true, -1);
    }
    // Removal is one server command: it checks balances and every reference, and removes the
    // partner with its user links and price tracks, or nothing.
    bool DeleteItem() override {
        // Order: row present, confirmation, non-zero IDX, balance query, balances, server command.
        // Each earlier step stops the removal before anything is sent.
        if (!cltdsMain.active() || cltdsMain.isEmpty()) return false;
        if (TAppClient::ShowMsgBox(QStringLiteral("你确信要删除吗？"), windowTitle(), 4) != msgbox::Yes) return false;
        const int idx = FieldInt(cltdsMain, QStringLiteral("IDX"));
        if (idx == 0) return false;
        double rece = 0, pay = 0;
        if (!PartnerBalance(idx, rece, pay)) {
            TAppClient::ShowMsgBox(QStringLiteral("往来余额查询失败，不能删除！"), QStringLiteral("往来单位"), 1);
            return false;
        }
        // Any non-zero amount refuses; for example, rece 0 and pay 12.5 shows the refusal.
        if (rece != 0 || pay != 0) {
            TAppClient::ShowMsgBox(QStringLiteral("有往来账不能删除！"), QStringLiteral("往来单位"), 1);
            return false;
        }
        // The row as the list loaded it goes with the key: the server refuses a partner another user
        // changed since.
        DataPacket row;
        VariantList values;
        // Copies only the stored fields of the current row; calculated fields stay out of the
        // packet.
        for (int i = 0; i < cltdsMain.fieldCount(); ++i) {
            if (cltdsMain.isCalcField(i)) continue;
            row.fields.push_back(cltdsMain.fields()[i]);
            values.push_back(cltdsMain.value(i));
        }
        row.rows.push_back(std::move(values));
        // A one-row dataset built from that copy and then deleted yields a delta that carries the
        // values as loaded, which the server compares.
        ClientDataSet loaded;
        loaded.setData(Variant(std::move(row)));
        loaded.deleteRecord();
        Variant delta = loaded.delta(), param{int32_t(idx)};
        bool ok = false;
        // ok carries the server's verdict. reloadKeeping runs whether or not the partner was
        // removed.
        OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, QStringLiteral("UBSCEDeleteTradeUnit")));
        reloadKeeping();
        return ok;
    }
    // Needs the export right and rows. Exports only the grid's visible columns to the chosen file,
    // then opens it; on failure the error text is shown.
    void exportList() {
        if (!CheckRight(mask_, kRightExport) || !cltdsMain.active() || cltdsMain.isEmpty()) return;
        const QString path = fileask::askSave(QStringLiteral(".xls|*.xls|.xlsx|*.xlsx"), QStringLiteral("xls"), QStringLiteral("往来单位信息.xls"), this);
        if (path.isEmpty()) return;
        QString error;
        if (!xls::exportAndOpen(cltdsMain, xls::visibleGridColumns(*grid), path, QStringLiteral("往来单位信息"), &error)) TAppClient::ShowErrorText(error);
    }
    // Sends the command with an empty delta and parameter, reports the result, then reloads under
    // the empty code rather than the selected category.
    void makePinyin() {
        Variant delta, param;
        bool ok = false;
        OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, QStringLiteral("UBSCEUpdateGoodsPinyin")));
        TAppClient::ShowMsgBox(ok ? QStringLiteral("拼音码已生成！") : QStringLiteral("拼音码生成失败！"), QStringLiteral("提示"), 0);
        LoadItemsOfCategory(QString());
    }
    // Loads every partner with one query and drops the filter, so stopped partners and the search
    // text no longer narrow the rows until applyFilter runs again.
    void allPartners() {
        Variant data;
        bool ok = false;
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, 0, data, QStringLiteral("QBSCEGetProvideInfo"), ok));
        if (ok && data.packet()) {
            cltdsMain.setData(data);
            setColumns();
        }
        cltdsMain.setFilter(QString());
        cltdsMain.setFiltered(false);
    }

    // ---- Search
    void applyFilter() {
        if (!cltdsMain.active()) return;
        QStringList parts;
        if (!chkStopped->isChecked()) parts << QStringLiteral("stopuse = 0");
        const QString text = edtSearch->text().trimmed();
        const int f = cmbField->currentIndex();
        if (!text.isEmpty() && f >= 0)
            parts << QLatin1String(kSearch[f].column) + QStringLiteral(" LIKE ") + sqlQuote(QLatin1Char('%') + text + QLatin1Char('%'));
        cltdsMain.setFilter(parts.join(QStringLiteral(" AND ")));
        cltdsMain.setFiltered(!parts.isEmpty());
        cltdsMain.setReadOnly(true);
    }
    // Asks the server only when the dataset is inactive or empty. The field 编码 with the text KH0
    // gives the key ",1,KH0", which goes where a category code would.
    void serverSearch() {
        if (cltdsMain.active() && !cltdsMain.isEmpty()) return;  // rows still shown: nothing to ask
        const int f = cmbField->currentIndex();
        LoadItemsOfCategory(QStringLiteral(",") + (f >= 0 ? QString::number(kSearch[f].number) : QString()) + QLatin1Char(',') + edtSearch->text().trimmed());
    }

    QComboBox* cmbField = nullptr;
    QLineEdit* edtSearch = nullptr;
    QPushButton* btnQuery = nullptr;
    QCheckBox* chkStopped = nullptr;
    DBGrid* grid = nullptr;
    DataSetModel* model = nullptr;
    ClientDataSet cltdsMain;

private:
    // Order: category rows, then the tree built from them, the area cache, then partners under the
    // empty code.
    void loadTree() {
        LoadCategories();
        categories->Load();
        RefreshSortCache(skArea);
        LoadItemsOfCategory(QString());
    }
    // Reloads the tree and the caches, keeping the selected category, and its partners.
    void reloadKeeping() {
        LoadCategories();
        categories->Reload();
        RefreshSortCache(skArea);
        LoadItemsOfCategory(selectedCode());
    }
    QString selectedCode() const { return categories->SelectedCode(); }

    // Reads the user's UserCustom row for TableFlag 235. With no row it inserts one holding 编码 and
    // selects index 0; otherwise it selects the stored OperFlag2 caption, or index 0 when that
    // caption is no longer listed. If the query fails, nothing changes. restoring_ stays set
    // throughout, so none of this is stored back.
    void readField() {
        restoring_ = true;
        const QString user = QString::number(AppClient->UserIdx);
        Variant data;
        if (QueryAccountSQL(QStringLiteral(" select * from UserCustom where OPERID = ") + user + QStringLiteral(" and TableFlag = 235"), data)) {
            ClientDataSet row;
            row.setData(data);
            if (row.isEmpty()) {
                ExecAccountSQL(QStringLiteral(" insert into UserCustom (OPERID,TableFlag,TableName,OperFlag1,OperName1,OperFlag2,OperName2) ") +
                               QStringLiteral(" values (") + user + QStringLiteral(",235,'BEIM_TRADEUNITSORT','','','编码','编码') "));
                cmbField->setCurrentIndex(0);
            } else {
                const int i = cmbField->findText(FieldText(row, QStringLiteral("OperFlag2")).trimmed());
                cmbField->setCurrentIndex(i >= 0 ? i : 0);
            }
        }
        restoring_ = false;
    }
    // Writes the caption into both OperFlag2 and OperName2 of the row readField made sure exists;
    // with no row, the update changes nothing.
    void storeField() {
        const QString caption = sqlQuote(cmbField->currentText());
        ExecAccountSQL(QStringLiteral(" update UserCustom set OperFlag2 = ") + caption + QStringLiteral(",OperName2 = ") + caption + QStringLiteral(" ") +
                       QStringLiteral(" where OPERID = ") + QString::number(AppClient->UserIdx) + QStringLiteral(" and TableFlag = 235"));
    }
    // Sets captions and the order of the listed fields, hides every dataset field not listed
    // (compared case-insensitively), then sets the widths. It runs after each new packet because
    // setData replaces the fields.
    void setColumns() {
        const struct {
            const char* field;
            const char* title;
            int width;
        } cols[] = {{"SORTNAME", "类别名称", 99},    {"AREANAME", "地区", 100},     {"UNITNAME", "单位名称", 100},
                    {"UNITCODE", "单位编码", 100},   {"SPELLCODE", "拼音码", 100},  {"LINKMAN", "联系人", 100},
                    {"TELEPHONE", "电话", 100},      {"HANDSET", "手机", 100},      {"FAX", "传真", 100},
                    {"ADRRESS", "地址", 180},        {"OPENBANK", "开户银行", 100}, {"OPENACCOUNT", "开户帐户", 100},
                    {"RETEPAYINGID", "纳税号", 100}, {"REMARK", "备注", 225},       {"STOPUSE", "停用", 50}};
        QStringList order;
        for (const auto& c : cols) {
            order << QString::fromLatin1(c.field);
            model->setColumnCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
        }
        model->setColumnOrder(order);
        for (int i = 0; i < cltdsMain.fieldCount(); ++i) {
            const QString f = cltdsMain.fields()[i].name;
            model->setColumnVisible(f, order.contains(f, Qt::CaseInsensitive));
        }
        for (const auto& c : cols) grid->setColumnWidthByField(QString::fromLatin1(c.field), c.width);
    }
    // A local menu; exec blocks until an entry is chosen or the menu closes, and each entry calls
    // the same method as elsewhere.
    void listMenu(const QPoint& p) {
        QMenu m;
        m.addAction(QStringLiteral("添加"), this, [this] { AddItem(); });
        m.addAction(QStringLiteral("修改"), this, [this] { ModifyItem(); });
        m.addAction(QStringLiteral("查看"), this, [this] { view(); });
        m.addAction(QStringLiteral("删除"), this, [this] { DeleteItem(); });
        m.addAction(QStringLiteral("全部单位"), this, [this] { allPartners(); });
        m.addAction(QStringLiteral("单位导出"), this, [this] { exportList(); });
        m.addAction(QStringLiteral("生成拼音码"), this, [this] { makePinyin(); });
        m.exec(grid->viewport()->mapToGlobal(p));
    }
    // The base decides first. Only when it allows closing is the tree asked, so an unsaved
    // reordering can still keep the window open.
    void FormCloseQuery(bool& canClose) override {
        TFRM_Sxjg::FormCloseQuery(canClose);
        if (canClose) runGuarded([&] { canClose = categories->ConfirmLeave(); });
    }
    // After the base handler, Escape is consumed (key set to 0) and the window is closed.
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override {
        TFRM_Sxjg::FormKeyDown(key, shift);
        if (key == Qt::Key_Escape) {
            key = 0;
            CloseWindow();
        }
    }

    // Rights mask read in prepare and checked before add, modify and export.
    int mask_ = 0;
    // Set only while readField restores the field, so cmbField changes are not saved back.
    bool restoring_ = false;

public:
    masterdata::CategoryTree* categories = nullptr;  // the partner categories
};

}  // namespace

// Returns null without the look right; otherwise creates the form and has preparedOrNull run
// prepare on it.
IFormInformation* ShowBscTradeUnit() {
    if (!CheckRight(GetRightsMask(roBscTradeUnit), kRightLook)) return nullptr;
    return preparedOrNull(new TFRM_TRADUNIT, [](TFRM_TRADUNIT* f) { f->prepare(); });
}

}  // namespace belq
