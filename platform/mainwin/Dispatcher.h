#pragma once
// The window dispatcher of the main window: a fixed list of window keys, compared exactly (letter
// case and every character count) in list order, the first equal key winning. Each key names the
// opener of its window; the units that build those windows register their openers here. A key
// whose opener is not registered yet opens nothing, exactly like a name that is not in the list.
//
// An opener checks its right, makes the window (owner: the application), fills it and answers it
// without showing it, or answers nothing after its own refusal or after freeing a half-built window.
// It is registered as a function without arguments that calls the unit's opener with the arguments
// that preset nothing (bill openers: open-existing false, bill IDX -1 and, where there is one, a
// further 0; report openers: IDX -1, empty texts, zero dates; the goods-detail stock query: 0 and an
// empty name; the bill-type grid configuration and the operator rights window: -1).

#include "FormInformation.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace belq::mainwin {

using FormOpener = std::function<IFormInformation*()>;

struct DispatchEntry {
    const char* key;     // window key (mostly the class name)
    const char* opener;  // name of the unit's opener routine
};

// The 118 keys in the order in which they are compared.
const std::array<DispatchEntry, 118>& DispatchTable();
bool IsDispatchKey(const QString& key);  // exact comparison

// Registers the opener of a key of the list; false (nothing registered) for any other key.
bool RegisterFormOpener(const QString& key, FormOpener opener);
void UnregisterFormOpener(const QString& key);
void ClearFormOpeners();

// Compares `name` with the keys in order; calls the opener of the first equal key and answers its
// window, or nullptr (no such key, no opener yet, or the opener answered nothing). An opener's
// exception is not caught here.
IFormInformation* CreateFormByClass(const QString& name);

// The other windows and dialogs the main window runs, provided by the units that build them. An unset
// member does nothing (or makes nothing).
struct MainFormServices {
    // The numbered report window for a report number (without showing it), or nullptr.
    std::function<IFormInformation*(int reportNo)> createReportForm;
    // The alert list with the counts of purchase-order lines, sales-order lines, receivables,
    // payables and stock records, shown modally.
    std::function<void(const std::array<int, 5>& counts)> showAlertList;
    // The five counts as the alert windows' server commands compute them (nullopt: the call failed);
    // unset, the main window counts with its own queries.
    std::function<std::optional<std::array<int, 5>>()> alertCounts;
    // The modal grid layout editor with no grid preselected ("系统单据配置").
    std::function<void()> editGridLayout;
    // The modal system-date reminder with the text handed over.
    std::function<void(const QString& text)> showDateReminder;
    // The modal first-steps tip.
    std::function<void()> showFirstStepsTip;
    // The modal reconnection window; true when both connections are back.
    std::function<bool()> showReconnect;
    // Resets the goods picker's parameters (the main window does it when it is made).
    std::function<void()> resetFindGoodsParams;
    // Ends the process at once with the exit code (the default is std::exit).
    std::function<void(int code)> exitProcess;
};
MainFormServices& mainFormServices();

}  // namespace belq::mainwin
