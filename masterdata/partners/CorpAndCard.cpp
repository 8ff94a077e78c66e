// TFrm_CorpSetting: the own company's print data ("本公司打印信息设置"), copied into the print header
// values of the application-server client; TFRM_TRADEUNIT: the read-only partner card ("单位信息").
#include "Partners.h"

#include "AppClient.h"
#include "FormParts.h"
#include "FrmRoot.h"
#include "MsgBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace belq {

namespace {

class TFrm_CorpSetting : public TFRM_JIBEN {
public:
    // cds is declared before binder, and members are built in declaration order, so binder(cds)
    // receives a constructed dataset.
    explicit TFrm_CorpSetting(QWidget* parent = nullptr) : TFRM_JIBEN(parent), binder(cds) {
        setObjectName(QStringLiteral("Frm_CorpSetting"));
        setWindowTitle(QStringLiteral("本公司打印信息设置"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("本公司信息设置")));
        layout->addWidget(new QLabel(QStringLiteral("（用于打印格式显示）")));
        auto* form = new QFormLayout;
        // Each tuple gives the edit's object name, its form label and the dataset field it is
        // bound to; binder.make creates the edit and registers that binding.
        for (const auto& [name, label, field] : {std::tuple{"edtName", "公司简称：", "unitname"},
                                                 {"edtPhone", "联系电话：", "dianhua"},
                                                 {"edtAddress", "通讯地址：", "dizhi"},
                                                 {"edtRemark", "备        注：", "remark"}}) {
            form->addRow(QString::fromUtf8(label), binder.make<QLineEdit>(name, field));
        }
        layout->addLayout(form);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* ok = makeNamed<QPushButton>("btnOk", QStringLiteral("确定"));
        auto* cancel = makeNamed<QPushButton>("btnCancel", QStringLiteral("取消"));
        // With autoDefault off, a focused button does not become the dialog's default button, so
        // pressing Enter in an edit does not trigger OK or Cancel.
        for (QPushButton* b : {ok, cancel}) {
            b->setAutoDefault(false);
            buttons->addWidget(b);
        }
        layout->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(cancel, &QPushButton::clicked, this, [this] { CloseWindow(); });
    }

    void load() {
        // The query is keyed by -1. If loading fails, the edits and the print header values are
        // left as they were.
        if (!LoadByInt(cds, QStringLiteral("QBSCEGetTradeunitben"), -1)) return;
        if (cds.isEmpty()) cds.append();  // no row yet: the first save inserts it
        binder.load();
        // These copies run on every load, and confirm ends with load, so a save also refreshes the
        // values the print header uses.
        AppClient->CompanyName = FieldText(cds, QStringLiteral("unitname"));
        AppClient->CompanyPhone = FieldText(cds, QStringLiteral("dianhua"));
        AppClient->CompanyAddress = FieldText(cds, QStringLiteral("dizhi"));
        AppClient->CompanyNote = FieldText(cds, QStringLiteral("remark"));
    }

    void confirm() {
        if (!cds.active()) return;
        // The typed text is stored first, so the check below sees what is in the edit rather than
        // the last loaded value.
        binder.store();
        if (FieldText(cds, QStringLiteral("unitname")).trimmed().isEmpty()) {
            TAppClient::ShowMsgBox(QStringLiteral("请填写公司简称！"), QStringLiteral("本公司打印信息设置"), 1);
            return;
        }
        // A pending edit or insert is posted so that changeCount and delta include it. When
        // nothing changed, nothing is sent and no message is shown.
        if (cds.state() != DataSetState::Browse) cds.post();
        if (cds.changeCount() > 0) {
            Variant delta = cds.delta(), param;
            bool ok = false;
            OleCheck(AppClientIntf->UDeltaData(AppClient->AccountIdx, AppClient->UserName, delta, ok, param, QStringLiteral("UBSCEUpdateTradeUtben")));
            // Message type 0 is used for success and 2 for failure; the reload below runs in both
            // cases.
            TAppClient::ShowMsgBox(ok ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"), QStringLiteral("提示"), ok ? 0 : 2);
        }
        load();
    }

    ClientDataSet cds;
    FieldBinder binder;

protected:
    // On close, what was typed is stored and any pending change is posted. A change is then
    // offered for saving through confirm.
    void FormClose(CloseAction& action) override {
        TFRM_JIBEN::FormClose(action);
        if (!cds.active()) return;
        const bool typed = binder.store();
        // Suppose load appended a blank row because the table was empty, and store reports nothing
        // typed. Cancelling the insert then keeps that blank row from counting as a change.
        if (cds.state() == DataSetState::Insert && !typed) return cds.cancel();  // the blank row of an empty table
        if (cds.state() != DataSetState::Browse) cds.post();
        // Only a Yes answer saves. Any other answer closes the dialog with the change unsent.
        if (cds.changeCount() > 0 && TAppClient::ShowMsgBox(QStringLiteral("数据发生改变，保存数据？"), QStringLiteral("本公司打印信息设置"), 4) == msgbox::Yes)
            confirm();
    }
};

class TFRM_TRADEUNIT : public TFRM_JIBEN {
public:
    // Every edit on this card is read-only, so the dataset is only ever loaded and shown, never
    // written.
    explicit TFRM_TRADEUNIT(QWidget* parent = nullptr) : TFRM_JIBEN(parent), binder(cds) {
        setObjectName(QStringLiteral("FRM_TRADEUNIT"));
        setWindowTitle(QStringLiteral("单位信息"));
        resize(520, 360);
        auto* layout = new QVBoxLayout(this);
        pages = makeNamed<QTabWidget>("pages");
        auto* main = new QWidget;
        auto* aux = new QWidget;
        auto* note = new QWidget;
        pages->addTab(main, QStringLiteral(" 主要信息 "));
        pages->addTab(aux, QStringLiteral(" 辅助信息 "));
        pages->addTab(note, QStringLiteral(" 备注信息 "));
        auto* f1 = new QFormLayout(main);
        for (const auto& [label, field] : {std::pair{"单位名称", "UNITNAME"},
                                           {"单位编码", "UNITCODE"},
                                           {"简称", "SHORTNAME"},
                                           {"拼音码", "SPELLCODE"},
                                           {"联系人", "LINKMAN"},
                                           {"手机号", "HANDSET"},
                                           {"传真", "FAX"},
                                           {"电话", "TELEPHONE"},
                                           {"地址", "ADRRESS"}})
            f1->addRow(QString::fromUtf8(label), box(field));
        auto* f2 = new QFormLayout(aux);
        f2->addRow(QStringLiteral("开户银行"), box("OPENBANK"));
        f2->addRow(QStringLiteral("开户帐户"), box("OPENACCOUNT"));
        // These rows use box(nullptr): the edits are created unbound and stay empty whatever the
        // loaded row holds.
        for (const char* label : {"电子邮件", "纳税号", "期初应收", "期初应付", "收款期限", "所属地区"}) f2->addRow(QString::fromUtf8(label), box(nullptr));
        (new QVBoxLayout(note))->addWidget(box(nullptr));
        layout->addWidget(pages, 1);
        auto* ok = makeNamed<QPushButton>("btnOk", QStringLiteral("确 定"));
        ok->setAutoDefault(false);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(ok);
        layout->addLayout(row);
        connect(ok, &QPushButton::clicked, this, [this] { CloseWindow(); });
    }
    void load(int idx) {
        // The card stays blank when the load for idx fails.
        if (LoadByInt(cds, QStringLiteral("QBSCEGetTradeunit"), idx)) binder.load();
    }
    // Each time the card is shown it returns to the first tab, whatever tab was open before.
    void showEvent(QShowEvent* e) override {
        TFRM_JIBEN::showEvent(e);
        pages->setCurrentIndex(0);
    }

    ClientDataSet cds;
    FieldBinder binder;
    QTabWidget* pages = nullptr;

private:
    // An edit gets an object name ("edt" plus the field) and a binding only when a field is given.
    QLineEdit* box(const char* field) {
        auto* e = new QLineEdit;
        e->setReadOnly(true);
        if (field) {
            e->setObjectName(QStringLiteral("edt") + QString::fromLatin1(field));
            binder.bind(e, QString::fromLatin1(field));
        }
        return e;
    }
};

// A QPointer becomes null once its card is deleted. This lets OpenTradeUnit delete "the previous
// card" without ever deleting it twice.
QPointer<TFRM_TRADEUNIT> g_card;

}  // namespace

IFormInformation* ShowCorpSetting() {
    return preparedOrNull(new TFrm_CorpSetting, [](TFrm_CorpSetting* f) { f->load(); });
}

int OpenTradeUnit(int tradeUnitIdx) {
    // Deleting a null pointer does nothing, so the first call is fine. Any card left from an
    // earlier call is freed before a new one is built.
    delete g_card.data();  // at most one card
    auto* card = new TFRM_TRADEUNIT;
    g_card = card;
    card->load(tradeUnitIdx);
    // The card runs modally. Its exec result is returned once the card has been deleted.
    const int result = card->exec();
    delete g_card.data();
    return result;
}

}  // namespace belq
