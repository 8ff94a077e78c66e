/*
 * Shows the import launcher: four buttons above a label with the instructions. The two template
 * buttons open a named .xls file from the reports folder with the desktop's default program. Both
 * import buttons call the same slot, which creates the data-import window through the dispatcher,
 * runs it modally if it is a dialog, and deletes it afterwards. ShowDaoru builds the launcher and
 * then checks right 1 of object 223; without that right it deletes the launcher and answers
 * nullptr.
 */
#include "ImportLauncher.h"

#include "AppClient.h"
#include "Dispatcher.h"
#include "MsgBox.h"
#include "PrintStyles.h"
#include "ShellOpen.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace belq::printing {

QString ImportInstructions() {
    return QStringLiteral(
        "第一步. 商品类别,必需先在基本资料维护-款式中手动增加进去,往来单位类别,必须同样先在基础数据\r\n\r\n"
        "              中添加进去.\r\n\r\n"
        "第二步. 先导出模板,根据模板的内容字段把准备好的数据规范输入到对应字段下,避免特殊字符,完成\r\n"
        "        \r\n"
        "              后保存文件,然后选择对应的上级导入文件。\r\n\r\n"
        "第三步. 导出模板格式不可随意修改.\r\n\r\n"
        "第四步.  所有完成后.把现有的库存数量转移到软件中来, 可通过库存初始化操作,完成后点\"账套管理\"\r\n"
        " \r\n"
        "              中的(开账),或通过仓库管理中的产品进仓解决。");
}

TFRM_Daoru::TFRM_Daoru(QWidget* parent) : TFRM_XXX(parent) {
    setWindowTitle(QStringLiteral("导入模块"));
    auto* lay = new QVBoxLayout(body);
    auto* buttons = new QGridLayout;
    btnGoodsImport = new QPushButton(QStringLiteral("货品资料信息导入"), body);
    btnGoodsTemplate = new QPushButton(QStringLiteral("导出模板"), body);
    btnUnitsImport = new QPushButton(QStringLiteral("往来单位资料导入"), body);
    btnUnitsTemplate = new QPushButton(QStringLiteral("导出模板"), body);
    buttons->addWidget(btnGoodsImport, 0, 0);
    buttons->addWidget(btnGoodsTemplate, 0, 1);
    buttons->addWidget(btnUnitsImport, 1, 0);
    buttons->addWidget(btnUnitsTemplate, 1, 1);
    lay->addLayout(buttons);
    instructions = new QLabel(ImportInstructions(), body);
    lay->addWidget(instructions, 1);
    connect(btnGoodsTemplate, &QPushButton::clicked, this, [this] { openTemplate(QStringLiteral("货品资料基本信息.xls")); });
    connect(btnUnitsTemplate, &QPushButton::clicked, this, [this] { openTemplate(QStringLiteral("往来单位信息.xls")); });
    // Both import buttons reach the same slot with no argument, so goods and units open the very
    // same window.
    connect(btnGoodsImport, &QPushButton::clicked, this, &TFRM_Daoru::openImport);
    connect(btnUnitsImport, &QPushButton::clicked, this, &TFRM_Daoru::openImport);
}

void TFRM_Daoru::openTemplate(const QString& fileName) {
    // The desktop layer refuses a missing file without a word of its own: say which file it was.
    const QString path = QDir(ReportsFolder()).filePath(fileName);
    if (!shell::open(path)) msgbox::ShowMessage(QStringLiteral("无法打开文件：") + QDir::toNativeSeparators(path));
}

void TFRM_Daoru::openImport() {
    IFormInformation* f = nullptr;
    try {
        f = mainwin::CreateFormByClass(QStringLiteral("TFRM_DATAINPORT"));
    } catch (const std::exception& e) {
        // The opener's failure (a lost connection during its right check) is shown, not thrown on.
        msgbox::ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    // The dispatcher answers an interface pointer; one that is not a QWidget (or is null) is left
    // alone and nothing opens.
    auto* w = dynamic_cast<QWidget*>(f);
    if (!w) return;
    // exec blocks until the dialog closes. A widget that is not a dialog is never shown, yet it is
    // deleted all the same on the next line.
    if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
    delete w;
}

TFRM_Daoru* ShowDaoru() {
    // The launcher is built before the check, so a refusal has to delete it again.
    auto* w = new TFRM_Daoru;
    // With no client at all there is nothing to check against, and the launcher is refused like a
    // user without the right.
    if (!AppClient || !AppClient->HasRight(AppClient->UserIdx, 223, 1)) {
        msgbox::ShowMessageBox(QStringLiteral("您没有查看该单据的权限！"), QStringLiteral("资料导入"), 1);
        delete w;
        return nullptr;
    }
    return w;
}

}  // namespace belq::printing
