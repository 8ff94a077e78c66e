/*
 * Registers window openers with the main window: the BOM list, three keys that open the
 * behaviourless TEmptyKitWindow, and the assembly and disassembly bills. The two kit bills also
 * get an opener and a copier in the shared bill catalogue, both keyed by the catalogue's opener
 * text for their type.
 */
#include "Bom.h"
#include "KitBills.h"
#include "WarehouseRegister.h"

#include "BillCatalogue.h"
#include "Dispatcher.h"
#include "FormInformation.h"
#include "FrmRoot.h"
#include "Openers.h"

namespace belq::warehouse {

namespace {
// The install, dismantle and dismantle-check keys open a plain window without behaviour; its class
// name is its key.
class TEmptyKitWindow : public TFRM_JIBEN {
public:
    explicit TEmptyKitWindow(const QString& key) {
        // The object name is the key without its first character, so "TFRM_INSTALLBILL" gives
        // "FRM_INSTALLBILL". The title is left blank.
        setObjectName(key.mid(1));
        setWindowTitle(QString());
    }
};
}  // namespace

void registerBom() {
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_ZUCHAIGood"), [] { return ShowZuChaiGood(); });
    for (const char* key : {"TFRM_INSTALLBILL", "TFRM_DISMANTLEBILL", "TFRM_DISMANTLECHECK"}) {
        const QString k = QString::fromLatin1(key);
        mainwin::RegisterFormOpener(k, [k] { return static_cast<IFormInformation*>(new TEmptyKitWindow(k)); });
    }
    auto& bills = sharedOpeners().bills;
    const struct {
        int type;
        const char* key;
    } kits[] = {{208, "TFRM_ZuZhuang"}, {209, "TFRM_chaixie"}};
    for (const auto& k : kits) {
        const int type = k.type;
        // The dynamic_cast gives nullptr when the window returned for the type is not an
        // IFormInformation.
        mainwin::RegisterFormOpener(QString::fromLatin1(k.key), [type] { return dynamic_cast<IFormInformation*>(ShowKitBill(type, false, -1)); });
        // The catalogue's opener ("ShowZuZhuang") and its copier ("CopyZuZhuang").
        const QString opener = bills::text(bills::billKindOf(type).opener);
        // The catalogue's third argument is ignored.
        bills[opener] = [type](bool openExisting, int idx, int) { return ShowKitBill(type, openExisting, idx); };
        // The copier's key swaps the opener's first four characters for "Copy".
        bills[QStringLiteral("Copy") + opener.mid(4)] = [type](bool, int idx, int) { return CopyKitBill(type, idx); };
    }
}

}  // namespace belq::warehouse
