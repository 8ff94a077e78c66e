// TFRM_TradeUnitInfo: the modal partner record dialog ("往来单位信息"). The code is fixed once the
// partner is saved, the category must be a leaf, codes are unique, a partner with an open balance is
// not stopped. A dialog for new partners proposes the next code in the same category after each
// save; one opened on a saved partner keeps showing it.
#include "Partners.h"

#include "AppClient.h"
#include "DataModule.h"
#include "FormParts.h"
#include "FrmZlItem.h"
#include "Globals.h"
#include "MsgBox.h"
#include "SharedRoutines.h"
#include "SortTree.h"
#include "pinyin/PinyinClient.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace belq {

namespace {

// Record dialog for one partner on cltdsMain. Controls made through edit() are bound by the
// inherited binder. The area and category are stored as indexes written by pick(), and showRecord
// turns them into names.
class TFRM_TradeUnitInfo : public TBoundRecordDialog {
public:
    explicit TFRM_TradeUnitInfo(QWidget* parent = nullptr)
        : TBoundRecordDialog("FRM_TradeUnitInfo", QStringLiteral("往来单位信息"), 600, 430, QStringLiteral("UNITCODE"), parent) {
        auto* top = new QVBoxLayout(PnlTop);
        auto* head = new QGridLayout;
        edtName = edit("edtName", "UNITNAME");
        edtCode = edit("edtCode", "UNITCODE");
        head->addWidget(new QLabel(QStringLiteral("单位名称")), 0, 0);
        head->addWidget(edtName, 0, 1);
        head->addWidget(new QLabel(QStringLiteral("单位编码")), 0, 2);
        head->addWidget(edtCode, 0, 3);
        top->addLayout(head);
        pages = makeNamed<QTabWidget>("pages", PnlTop);
        auto* basic = new QWidget;
        auto* other = new QWidget;
        pages->addTab(basic, QStringLiteral("基本信息"));
        pages->addTab(other, QStringLiteral("其他信息"));
        top->addWidget(pages, 1);

        auto* b = new QGridLayout(basic);
        int row = 0;
        // Adds one grid row: a label and its widget, plus a second pair to the right when w2 is
        // given. row is captured by reference and reset between the two pages.
        const auto pair = [&](QGridLayout* g, const char* l1, QWidget* w1, const char* l2, QWidget* w2) {
            g->addWidget(new QLabel(QString::fromUtf8(l1)), row, 0);
            g->addWidget(w1, row, 1);
            if (w2) {
                g->addWidget(new QLabel(QString::fromUtf8(l2)), row, 2);
                g->addWidget(w2, row, 3);
            }
            ++row;
        };
        edtArea = makeNamed<QLineEdit>("edtArea");
        // Area and category names are not bound. showRecord fills them from AREAIDX and SORTIDX,
        // and they change only through pick().
        edtArea->setReadOnly(true);
        btnArea = makeNamed<QPushButton>("btnArea", QStringLiteral("..."));
        edtSort = makeNamed<QLineEdit>("edtSort");
        edtSort->setReadOnly(true);
        btnSort = makeNamed<QPushButton>("btnSort", QStringLiteral("..."));
        auto* areaBox = new QWidget;
        auto* al = new QHBoxLayout(areaBox);
        al->setContentsMargins(0, 0, 0, 0);
        al->addWidget(edtArea);
        al->addWidget(btnArea);
        auto* sortBox = new QWidget;
        auto* sl = new QHBoxLayout(sortBox);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(edtSort);
        sl->addWidget(btnSort);
        chkStop = makeNamed<QCheckBox>("chkStop", QStringLiteral("停用"));
        binder.bind(chkStop, QStringLiteral("STOPUSE"));
        pair(b, "联 系 人", edit("edtLinkman", "LINKMAN"), "常用电话", edit("edtTelephone", "TELEPHONE"));
        pair(b, "联系手机", edit("edtHandset", "HANDSET"), "备用电话", edit("edtStandby", "STANDBYTELE"));
        pair(b, "传真号码", edit("edtFax", "FAX"), "邮政编码", edit("edtPasscode", "PASSCODE"));
        pair(b, "通讯地址", edit("edtAddress", "ADRRESS"), "送货地址", edit("edtDeliver", "DILIVERADDRESS"));
        pair(b, "所属地区", areaBox, "法人代表", edit("edtEfficial", "EFFICIALPSN"));
        // The stop box sits in the right column with an empty label.
        pair(b, "单位类别", sortBox, "", chkStop);
        b->setRowStretch(row, 1);

        row = 0;
        auto* o = new QGridLayout(other);
        edtPinyin = makeNamed<QLineEdit>("edtPinyin");
        // Shown only, not bound; SaveRecord writes SPELLCODE itself from the name.
        edtPinyin->setReadOnly(true);
        pair(o, "往来余额：", edit("edtBalance", "COMEGOBALANCE"), "拼 音 码", edtPinyin);
        pair(o, "单位全称", edit("edtAllName", "ALLNAME"), "纳 税 号", edit("edtTax", "RETEPAYINGID"));
        pair(o, "开户银行", edit("edtBank", "OPENBANK"), "银行账号", edit("edtAccount", "OPENACCOUNT"));
        pair(o, "网    址", edit("edtNet", "NETADDRESS"), "电子邮件", edit("edtEmail", "EMAIL"));
        pair(o, "备注信息", edit("edtRemark", "REMARK"), "", nullptr);
        o->setRowStretch(row, 1);

        // The pinyin code follows the name as it is typed.
        connect(edtName, &QLineEdit::textChanged, this, [this](const QString& t) { edtPinyin->setText(HzToPyText(t)); });
        connect(btnArea, &QPushButton::clicked, this, [this] { pick(3); });
        connect(btnSort, &QPushButton::clicked, this, [this] { pick(2); });
    }

    // Opening: the lookup lists, then the record.
    void prepare(int idx, bool readOnly, int sortIdx) {
        // The same command twice: -1 gives the list for the leaf test, 0 gives the list for
        // IDX-to-name and IDX-to-code lookups.
        LoadByInt(cdsSortLeaf, QStringLiteral("QBSCEGetTraUnitSortByStId"), -1);
        LoadByInt(cdsSortLookup, QStringLiteral("QBSCEGetTraUnitSortByStId"), 0);
        LoadByInt(cdsInvoice, QStringLiteral("QBSCEGetInvoiceType"), 0);
        LoadByInt(cdsBalanceMode, QStringLiteral("QBSCEGetBalanceMode"), 0);
        // Refreshed so showRecord can name the record's area.
        RefreshSortCache(skArea);
        readOnly_ = readOnly;
        openedOnSaved_ = idx != -1;
        if (idx != -1) {
            LoadRecord(idx);
            // A saved partner's code cannot be changed.
            edtCode->setEnabled(false);
        } else {
            // A new row starts in sortIdx when it is positive. Otherwise it has no category, which
            // saving then refuses.
            if (NewRecord()) setField("SORTIDX", sortIdx > 0 ? Variant(int32_t(sortIdx)) : Variant());
            showRecord();
        }
        // Read-only mode disables the bound controls, both pickers and the data set;
        // actSaveRecExecute also returns at once.
        binder.setReadOnly(readOnly);
        btnArea->setEnabled(!readOnly);
        btnSort->setEnabled(!readOnly);
        cltdsMain.setReadOnly(readOnly);
    }

    // Result of the last SaveRecord. A later failed save sets it back to false, and
    // ShowTradeUnitInfo reads it when the dialog finishes.
    bool saved = false;

    void LoadRecord(int idx) override {
        // After a failed load the controls keep what they showed.
        if (LoadByInt(cltdsMain, QStringLiteral("QBSCEGetTradutByTrdUtID"), idx)) showRecord();
    }

    void actSaveRecExecute() override {
        if (readOnly_) return;
        TFRM_ZLITEM::actSaveRecExecute();
        // Checked on the controls before store(), so a blank name or code stops the save before
        // the row is touched.
        if (edtName->text().trimmed().isEmpty() || edtCode->text().trimmed().isEmpty())
            return warn(QStringLiteral("单位名称，编码必须不能为空！"), QStringLiteral("往来单位！"));
        binder.store();
        if (cltdsMain.isEmpty() || cltdsMain.value(QStringLiteral("SORTIDX")).isNull())
            return warn(QStringLiteral("必须选择单位类别！"), QStringLiteral("往来单位"));
        const int idx = FieldInt(cltdsMain, QStringLiteral("IDX"));
        const QString code = edtCode->text().trimmed();
        // A saved partner sends its IDX, a bar and the code (for example, "15|KH001"); a new one
        // sends only the code. Any nonzero answer stops the save.
        const QString key = idx > 0 ? QString::number(idx) + QLatin1Char('|') + code : code;
        if (AppClient->CodeExists(key, 2) != 0) return warn(QStringLiteral("该编号已经存在！"), QStringLiteral("往来单位"));
        if (!SaveRecord()) return;
        // A partner opened for a change stays on screen as saved; a dialog for new partners goes on
        // with the next one, its code proposed.
        if (openedOnSaved_) {
            // A partner opened for a change is reloaded from the server by its IDX.
            LoadRecord(idx);
        } else if (NewRecord()) {
            // The next new row starts in the category just saved, and its code is the saved one
            // plus one: "KH009" gives "KH010".
            setField("SORTIDX", nextSort_ > 0 ? Variant(int32_t(nextSort_)) : Variant());
            setField("UNITCODE", Variant(NextTradeUnitCode(code)));
        }
        showRecord();
        // Back to the first tab for the next record.
        pages->setCurrentIndex(0);
    }

    bool SaveRecord() override {
        // Stores the controls again so the checks below see the current values in the row.
        binder.store();
        if (FieldText(cltdsMain, QStringLiteral("UNITNAME")).trimmed().isEmpty() || FieldText(cltdsMain, QStringLiteral("UNITCODE")).trimmed().isEmpty()) {
            warn(QStringLiteral("单位名称，编码必须不能为空！"), QStringLiteral("往来单位！"));
            return false;
        }
        if (cltdsMain.value(QStringLiteral("SORTIDX")).isNull()) {
            warn(QStringLiteral("必须选择单位类别！"), QStringLiteral("往来单位"));
            return false;
        }
        const int sort = FieldInt(cltdsMain, QStringLiteral("SORTIDX"));
        // An IDX missing from the lookup list gives an empty code, which IsLeafCategory counts as
        // a leaf.
        const QString sortCode = cdsSortLookup.lookup(QStringLiteral("IDX"), Variant(int32_t(sort)), QStringLiteral("SortCode")).toString();
        if (!IsLeafCategory(cdsSortLeaf, QStringLiteral("SortCode"), sortCode)) {
            warn(QStringLiteral("当前类别不是最末级结点！"), QStringLiteral("往来单位"));
            return false;
        }
        const int idx = FieldInt(cltdsMain, QStringLiteral("IDX"));
        // Only a saved partner (IDX not 0) whose STOPUSE is set is checked. Its balance must be
        // readable, and both values must be zero.
        if (idx != 0 && FieldText(cltdsMain, QStringLiteral("STOPUSE")) != QString() && cltdsMain.value(QStringLiteral("STOPUSE")).toBool()) {
            double rece = 0, pay = 0;
            if (!PartnerBalance(idx, rece, pay)) {
                warn(QStringLiteral("往来余额查询失败，不能停用！"), QStringLiteral("往来单位"));
                return false;
            }
            if (rece != 0 || pay != 0) {
                warn(QStringLiteral("有往来账不能停用！"), QStringLiteral("往来单位"));
                return false;
            }
        }
        // Posted first, because changeCount and delta only cover posted changes.
        if (cltdsMain.state() != DataSetState::Browse) cltdsMain.post();
        // Remembered so actSaveRecExecute can start the next new row in this category.
        nextSort_ = sort;
        Variant delta;
        // Only a row with changes gets SPELLCODE recomputed and its delta taken. Without changes
        // an empty Variant is sent.
        if (cltdsMain.changeCount() > 0) {
            cltdsMain.edit();
            cltdsMain.fieldByName(QStringLiteral("SPELLCODE")).setValue(Variant(HzToPyText(FieldText(cltdsMain, QStringLiteral("UNITNAME")))));
            cltdsMain.post();
            delta = cltdsMain.delta();
        }
        bool ok = false;
        Variant param(AppClient->DatabaseName);
        // OleCheck handles the call's status; ok reports whether the server accepted the delta.
        OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, QString::number(AppClient->UserIdx), delta, ok, param, QStringLiteral("UBSCEUpdateTradeUt")));
        if (ok) {
            // Merging the log on success means the next save sends only later changes.
            cltdsMain.mergeChangeLog();
            TAppClient::ShowMsgBox(QStringLiteral("保存成功！"), QStringLiteral("提示"), 0);
        } else {
            TAppClient::ShowMsgBox(QStringLiteral("保存失败！"), QStringLiteral("提示"), 2);
        }
        saved = ok;
        return ok;
    }

private:
    QLineEdit* edit(const char* name, const char* field) { return binder.make<QLineEdit>(name, field); }
    void setField(const char* field, const Variant& v) {
        // No row means nothing is set. The set is left in edit mode, and callers post or reload
        // afterwards.
        if (cltdsMain.isEmpty()) return;
        if (cltdsMain.state() == DataSetState::Browse) cltdsMain.edit();
        cltdsMain.fieldByName(QString::fromLatin1(field)).setValue(v);
    }
    void showRecord() {
        binder.load();
        const int area = FieldInt(cltdsMain, QStringLiteral("AREAIDX"));
        ClientDataSet* areas = SortCache(skArea);
        // An area index of 0 or below, or no area cache, shows an empty name.
        edtArea->setText(areas && area > 0 ? areas->lookup(QStringLiteral("IDX"), Variant(int32_t(area)), QStringLiteral("SortName")).toString() : QString());
        const int sort = FieldInt(cltdsMain, QStringLiteral("SORTIDX"));
        edtSort->setText(sort > 0 ? cdsSortLookup.lookup(QStringLiteral("IDX"), Variant(int32_t(sort)), QStringLiteral("SortName")).toString() : QString());
        edtPinyin->setText(HzToPyText(edtName->text()));
    }
    void pick(int kind) {
        int idx = 0;
        QString name;
        // A cancelled pick, or an index of 0 or below, changes nothing.
        if (!(kind == skArea ? PickArea(idx, name) : PickTradeUnitSort(idx, name)) || idx <= 0) return;
        // Stores the controls first so typed values survive the showRecord that follows.
        binder.store();
        if (kind == skArea) {
            // Refreshed so showRecord can name the picked area.
            RefreshSortCache(skArea);
            setField("AREAIDX", Variant(int32_t(idx)));
        } else {
            setField("SORTIDX", Variant(int32_t(idx)));
        }
        // Posted so the row is back in browse mode before it is shown again.
        if (cltdsMain.state() != DataSetState::Browse) cltdsMain.post();
        showRecord();
    }

    QLineEdit *edtName = nullptr, *edtCode = nullptr, *edtArea = nullptr, *edtSort = nullptr, *edtPinyin = nullptr;
    QPushButton *btnArea = nullptr, *btnSort = nullptr;
    QCheckBox* chkStop = nullptr;
    QTabWidget* pages = nullptr;
    ClientDataSet cdsSortLeaf, cdsSortLookup, cdsInvoice, cdsBalanceMode;
    int nextSort_ = 0;
    bool openedOnSaved_ = false;
};

}  // namespace

bool ShowTradeUnitInfo(int tradeUnitIdx, bool readOnly, int sortIdx) {
    auto* dlg = new TFRM_TradeUnitInfo;
    bool saved = false;
    try {
        dlg->prepare(tradeUnitIdx, readOnly, sortIdx);
        // The dialog may free itself when it closes: its answer is read as it finishes.
        QPointer<TFRM_TradeUnitInfo> guard(dlg);
        bool* out = &saved;
        // finished fires before exec returns, so saved is copied while dlg still exists, even if
        // the dialog frees itself on close.
        QObject::connect(dlg, &QDialog::finished, dlg, [dlg, out](int) { *out = dlg->saved; });
        dlg->exec();
        // If the dialog still exists after exec, its flag is read again and it is deleted here.
        if (guard) {
            saved = guard->saved;
            delete guard.data();
        }
    } catch (...) {
        // An exception during prepare or exec deletes the dialog and answers false.
        delete dlg;
        return false;
    }
    return saved;
}

}  // namespace belq
