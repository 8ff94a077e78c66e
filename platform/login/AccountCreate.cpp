/*
 * Runs the account-set creation dialog and the small options dialog it opens. TFRM_AccountInfo
 * collects the set name, the database name, the year and two options. Create saves the AppClient
 * account-set fields, runs createSteps and restores those fields on every outcome. createSteps
 * validates the names against the company's existing sets, reads the script, has the server create
 * the database, runs the script batches against it, registers the set and stores the database name
 * in settings. EditAccountSetOptions copies the two option flags into TFRM_AccountSetting and
 * copies them back after the dialog closes.
 */
#include "AccountCreate.h"

#include "AppClient.h"
#include "FormParts.h"
#include "LoginLogic.h"
#include "LoginPictures.h"
#include "MsgBox.h"
#include "QueryServer.h"
#include "Settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace belq {

namespace {
const QString kCreateCaption = QStringLiteral("帐套");
// Every validation message uses the same caption and message style 1.
void warn(const QString& text) { msgbox::ShowMsgBox(text, kCreateCaption, 1); }
}  // namespace

TFRM_AccountInfo::TFRM_AccountInfo(QWidget* parent) : TFRM_JIBEN(parent) {
    setUpFixedDialog(this, "FRM_AccountInfo", QStringLiteral("帐套信息"), 380, 250);
    edtAccountName = new QLineEdit(this);
    edtAccountName->setMaxLength(50);
    edtDatabaseName = new QLineEdit(this);
    // Only the year is shown and later used (dtpTme->date().year() in createSteps); the month and
    // day are ignored.
    dtpTme = new QDateEdit(QDate::currentDate(), this);
    dtpTme->setDisplayFormat(QStringLiteral("yyyy"));
    dtpTme->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    suiButton1 = new QPushButton(QStringLiteral("帐套设置"), this);
    // Keeps the options button from becoming the default button when it has focus, so Enter in the
    // dialog does not open the options.
    suiButton1->setAutoDefault(false);
    btnCreate = new TPictureLabel(this, QStringLiteral("btn_build.png"));
    btnCancel = new TPictureLabel(this, QStringLiteral("btn_cancel.png"));
    btnCreate->setCursor(Qt::PointingHandCursor);
    btnCancel->setCursor(Qt::PointingHandCursor);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("帐套名："), this), 0, 0);
    grid->addWidget(edtAccountName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("数据库名："), this), 1, 0);
    grid->addWidget(edtDatabaseName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("年份："), this), 2, 0);
    grid->addWidget(dtpTme, 2, 1);
    grid->addWidget(suiButton1, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCreate);
    buttons->addSpacing(12);
    buttons->addWidget(btnCancel);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(28, 24, 28, 16);
    v->addLayout(grid);
    v->addStretch(1);
    v->addLayout(buttons);

    // The progress panel lies over the form while creating.
    pnl1 = new QFrame(this);
    pnl1->setFrameShape(QFrame::StyledPanel);
    pnl1->setStyleSheet(QStringLiteral("QFrame { background: #f4f8fe; }"));
    // The panel covers the middle of the 380-wide form, 20 px in from each side, and stays hidden
    // until createSteps shows it.
    pnl1->setGeometry(20, 80, 340, 80);
    lbl1 = new QLabel(QStringLiteral("正在创建账套..."), pnl1);
    pb1 = new QProgressBar(pnl1);
    auto* pv = new QVBoxLayout(pnl1);
    pv->addWidget(lbl1);
    pv->addWidget(pb1);
    pnl1->hide();

    // Every edit of the set name overwrites the database name with a fresh proposal, including one
    // the user typed by hand.
    connect(edtAccountName, &QLineEdit::textChanged, this, &TFRM_AccountInfo::AccountNameChanged);
    edtDatabaseName->installEventFilter(this);
    connect(suiButton1, &QPushButton::clicked, this, &TFRM_AccountInfo::EditOptions);
    connect(btnCreate, &TPictureLabel::clicked, this, &TFRM_AccountInfo::Create);
    connect(btnCancel, &TPictureLabel::clicked, this, &QDialog::reject);
    ScriptPath = InitialScriptPath();
}

void TFRM_AccountInfo::AccountNameChanged() { edtDatabaseName->setText(ProposeDatabaseName(edtAccountName->text())); }

void TFRM_AccountInfo::DatabaseNameKeyReleased() {
    const QString t = edtDatabaseName->text().trimmed();
    // Only an ASCII digit as the first non-blank character counts; for example "2024db" clears the
    // whole field, while "db2024" stays.
    if (!t.isEmpty() && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9')) {
        warn(QStringLiteral("数据库名不能以数字开头"));
        edtDatabaseName->clear();
    }
}

bool TFRM_AccountInfo::eventFilter(QObject* watched, QEvent* e) {
    // The event is always passed on; the check only reacts to it.
    if (watched == edtDatabaseName && e->type() == QEvent::KeyRelease) DatabaseNameKeyReleased();
    return TFRM_JIBEN::eventFilter(watched, e);
}

// The members are passed by reference and change only through the options dialog.
void TFRM_AccountInfo::EditOptions() { EditAccountSetOptions(this, NegativeStock, CostPerWarehouse); }

void TFRM_AccountInfo::Create() {
    // Whatever happens, the log-in state stays as it was: the batches run on the new database only
    // while the creation lasts.
    const AccountSetFields before = AccountSetFields::capture(*AppClient);
    bool ok = false;
    try {
        ok = createSteps();
    } catch (const std::exception& e) {
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
        ok = false;
    }
    // Restoring happens on success, on a false result and after an exception, because the try
    // block above catches everything derived from std::exception.
    before.restore(*AppClient);
    if (!ok) {
        pnl1->hide();
        return;
    }
    // Created is what CreateAccountSet returns; it is set only on this success path.
    Created = true;
    accept();
}

bool TFRM_AccountInfo::createSteps() {
    pnl1->show();
    pnl1->raise();
    // Lets the panel paint while excluding user input, so no click reaches the form during
    // creation.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Blanks go, the database name first; a changed account-set name proposes the database name anew.
    const QString db = WithoutBlanks(edtDatabaseName->text());
    if (db != edtDatabaseName->text()) edtDatabaseName->setText(db);
    // Setting the trimmed name can fire textChanged and replace the database name, so the database
    // name is read again further down.
    const QString name = WithoutBlanks(edtAccountName->text());
    if (name != edtAccountName->text()) edtAccountName->setText(name);
    if (name.isEmpty()) {
        warn(QStringLiteral("帐套名称不能为空。"));
        return false;
    }
    QStringList databases;  // of the company's account sets
    {
        Variant list(int32_t(1));
        bool ok = false;
        OleCheck(AppClientIntf->QDataByInt(AppClient->AccountIdx, AppClient->Edition, list, QStringLiteral("QUSERGetAct"), ok));
        if (ok && list.packet()) {
            const DataPacket* p = list.packet();
            const int f = p->fieldIndex(QStringLiteral("ACTNAME"));
            const int dbField = p->fieldIndex(QStringLiteral("DATABASENAME"));
            for (const VariantList& row : p->rows) {
                // The name match is exact and case-sensitive; a packet without an ACTNAME column
                // skips the check.
                if (f >= 0 && row[size_t(f)].toString() == name) {
                    warn(QStringLiteral("系统中已存在该帐套名称!"));
                    return false;
                }
                if (dbField >= 0) databases << row[size_t(dbField)].toString().trimmed();
            }
        }
    }
    // This re-read picks up the name proposed after the set name changed, for example when "my
    // shop" became "myshop".
    const QString d = WithoutBlanks(edtDatabaseName->text());
    if (d.isEmpty()) {
        warn(QStringLiteral("数据库名称不能为空。"));
        return false;
    }
    const QString database = kDatabasePrefix + d;
    // A database name one of the company's account sets has is said in the window's own words.
    if (databases.contains(database, Qt::CaseInsensitive)) {
        warn(QStringLiteral("数据库名已经存在。"));
        return false;
    }
    // The script is read before the database is made: a script that cannot be read leaves no empty
    // database behind on the server.
    QStringList lines;
    QString error;
    if (!ReadScriptLines(ScriptPath, &lines, &error)) {
        msgbox::ShowMessage(error);
        return false;
    }
    {
        Variant delta(database), param;
        bool ok = false;
        // Account index 0 is passed because the new database has no account set yet.
        OleCheck(AppClientIntf->UDeltaData(0, AppClient->UserName, delta, ok, param, QStringLiteral("UACNTCREATEDATABASE")));
        if (!ok) {
            // The application-server client has shown the server's reason (a name another company's
            // set has, disk full, folder not writable, ...); without one, the name is taken.
            if (param.toString().trimmed().isEmpty()) warn(QStringLiteral("数据库名已经存在。"));
            return false;
        }
    }
    // The bar's range is the line count, and the callback reports the number of lines done.
    pb1->setRange(0, int(lines.size()));
    pb1->setValue(0);
    // Points the log-in state at the new database so that ExecAccountSQL runs there; Create
    // restores the previous value afterwards.
    AppClient->DatabaseName = database;
    const ScriptRunResult run = RunScriptBatches(
        lines, [](const QString& batch) { return ExecAccountSQL(batch); },
        [this](int done) {
            pb1->setValue(done);
            // Paints only every 50 lines (50, 100, ...), so the event processing does not slow a
            // long script.
            if (done % 50 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    if (!run.ok) {
        msgbox::ShowMessage(run.failedBatch);
        return false;
    }
    // error2 carries the initialisation code to the server and the error text back; flag carries
    // NegativeStock in and the success result out.
    Variant delta1(database), delta2(name), error2(AccountInitCode(CostPerWarehouse, AppClient->Edition));
    bool flag = NegativeStock;
    try {
        OleCheck(AppClientIntf->UTwoDeltaData(dtpTme->date().year(), AppClient->CorpIdx, AppClient->UserName, delta1, delta2, flag, error2,
                                              QStringLiteral("UACNTADDACCOUNT")));
    } catch (const std::exception&) {
        // Any exception from this call is reported with the year-conversion message.
        warn(QStringLiteral("数据转换发生错误——年份月份必须为整数！"));
        return false;
    }
    if (!flag) {
        msgbox::ShowMessage(error2.toString());
        return false;
    }
    // The setting is stored with the registry prefix plus the bare name, not with kDatabasePrefix.
    settings::SetDataBaseName(kRegistryDatabasePrefix + d);
    return true;
}

// ---------------------------------------------------------------------------------------------

QString TFRM_AccountSetting::ExplanationText() {
    // The example shows averaging: 500 + 600 = 1100 over 200 pieces gives 5.5 a piece in each
    // warehouse when costing is not kept per warehouse.
    const QStringList lines = {QStringLiteral("例："),
                               QStringLiteral("有货品 A "),
                               QStringLiteral("A 在仓库1里入库，数量：100,单价：5,总金额：500。"),
                               QStringLiteral("A 在仓库2里入库，数量：100,单价：6,总金额：600。"),
                               QString(),
                               QStringLiteral("设置分仓核算后："),
                               QStringLiteral("　　A 在仓库1 中 数量：100,单价：5,总金额：500。"),
                               QStringLiteral("　　A 在仓库2 中 数量：100,单价：6,总金额：600。"),
                               QStringLiteral("不设置分仓核算："),
                               QStringLiteral("　　A 在仓库1 中 数量：100,单价：5.5,总金额：550。"),
                               QStringLiteral("　　A 在仓库2 中 数量：100,单价：5.5,总金额：550。"),
                               QString(),
                               QStringLiteral("请根据您的实际情况来设置！"),
                               QStringLiteral("服务电话：400-000-0000")};
    QString text;
    // Every line, including the last, ends with a newline.
    for (const QString& l : lines) text += l + QLatin1Char('\n');
    return text;
}

TFRM_AccountSetting::TFRM_AccountSetting(QWidget* parent) : TFRM_JIBEN(parent) {
    setObjectName(QStringLiteral("FRM_AccountSetting"));
    setWindowTitle(QStringLiteral("帐套设置"));
    setFixedSize(380, 220);
    chkNegative = new QCheckBox(QStringLiteral("负库存"), this);
    auto* note1 = new QLabel(QStringLiteral("注意：使用负库存出库会出现成本异常!"), this);
    auto* note2 = new QLabel(QStringLiteral("个别计价的商品不支持负库存!"), this);
    for (QLabel* n : {note1, note2}) n->setStyleSheet(QStringLiteral("color: #c0392b;"));
    chkPerWarehouse = new QCheckBox(QStringLiteral("分仓核算"), this);
    // The handler ignores the link target; any activation of the link shows the explanation.
    lnkExplain = new QLabel(QStringLiteral("<a href=\"#\">》查看分仓核算说明《</a>"), this);
    lnkExplain->setTextFormat(Qt::RichText);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    auto* grid = new QGridLayout;
    grid->addWidget(chkNegative, 0, 0);
    grid->addWidget(note1, 0, 1);
    grid->addWidget(note2, 1, 1);
    grid->addWidget(chkPerWarehouse, 2, 0);
    grid->addWidget(lnkExplain, 2, 1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 14);
    v->addLayout(grid);
    v->addStretch(1);
    v->addWidget(btnExit, 0, Qt::AlignRight);
    connect(lnkExplain, &QLabel::linkActivated, this, [] { msgbox::ShowMessage(ExplanationText()); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
}

bool CreateAccountSet() {
    TFRM_AccountInfo dlg;
    // Closing the dialog by any means other than a successful Create leaves Created false.
    dlg.exec();
    return dlg.Created;
}

void EditAccountSetOptions(QWidget* parent, bool& negativeStock, bool& costPerWarehouse) {
    TFRM_AccountSetting dlg(parent);
    dlg.chkNegative->setChecked(negativeStock);
    dlg.chkPerWarehouse->setChecked(costPerWarehouse);
    // The checkbox states are copied back however the dialog closes, including through the
    // window's close button.
    dlg.exec();
    negativeStock = dlg.chkNegative->isChecked();
    costPerWarehouse = dlg.chkPerWarehouse->isChecked();
}

}  // namespace belq
