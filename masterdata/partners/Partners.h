#pragma once
// Partners (customers and suppliers), employees and the own company: the windows of this folder
// and the routines other windows open them with.

#include "ClientDataSet.h"
#include "FormInformation.h"
#include "FrmZlItem.h"
#include "Variant.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class QWidget;
class QLineEdit;
class QCheckBox;
class QDateEdit;
class QComboBox;
class QPlainTextEdit;

namespace belq {

class DBGrid;
class DataSetModel;
class TFRM_Sxjg;

// ---- Partner editor
// The next code after a saved one: the digit tail plus one, keeping its width ("KH001" -> "KH002",
// "A09" -> "A10", "KH099" -> "KH100"); a tail of nines grows by one digit ("A9" -> "A10", "99" ->
// "100"); a code that does not end in a digit stays as it is.
QString NextTradeUnitCode(const QString& code);
// The modal partner record dialog; true when at least its last save succeeded.
bool ShowTradeUnitInfo(int tradeUnitIdx, bool readOnly, int sortIdx);

// ---- Partner picker
bool SelectTradeUnitIdxName(int& idx, QString& name);
bool SelectTradeUnitList(QString& idxList, QString& nameList);
int SelectTradeUnit(const Variant& packet);
void SelectTradeUnitName(const Variant& packet, QString& name);

// ---- Partner list, card and own-company print data
IFormInformation* ShowBscTradeUnit();
int OpenTradeUnit(int tradeUnitIdx);
IFormInformation* ShowCorpSetting();

// ---- Employees
IFormInformation* ShowEmployManage();
bool EditEmployee(int employeeIdx, bool readOnly, int sortIdx);
bool EditEmpSort(TFRM_Sxjg* owner, const QString& code, bool isNew, int sortIdx);
// The code of a new employee category, two characters a level: `prefix` (the selected code for a
// child, its parent's code for a sibling, empty under the root) and the two characters after it in
// the highest code of that level plus one ("01" when the level is empty; 09 -> 10).
QString NewEmployeeSortCode(const QString& prefix, const QString& lastSibling);

// Whole years between the birthday and now, in days of 365 (730 days: 2).
int EmployeeAge(const QDateTime& birthday, const QDateTime& now);

// ---- Category name dialog of the shared trees: true and the new name when saved.
bool EditSortName(int treeKind, QString& name);

// Binds edit controls to the fields of a one-row data set: load() shows the current row, store()
// writes the controls that differ back into the row (in edit mode) and answers whether any did.
class FieldBinder {
public:
    explicit FieldBinder(ClientDataSet& ds) : ds_(ds) {}
    void bind(QWidget* w, const QString& field) { map_.append({w, field}); }
    // A new control named `name` bound to `field`.
    template <class W>
    W* make(const char* name, const char* field) {
        auto* w = new W;
        w->setObjectName(QString::fromLatin1(name));
        bind(w, QString::fromLatin1(field));
        return w;
    }
    void load();
    bool store();
    void setReadOnly(bool readOnly);

private:
    struct Item {
        QWidget* w;
        QString field;
    };
    ClientDataSet& ds_;
    QVector<Item> map_;
};

// A record dialog whose controls are bound to the record's fields, without 复制.
class TBoundRecordDialog : public TFRM_ZLITEM {
public:
    TBoundRecordDialog(const char* objectName, const QString& caption, int width, int height, const QString& codeField, QWidget* parent = nullptr);

protected:
    void warn(const QString& text, const QString& caption);

    FieldBinder binder;
    bool readOnly_ = false;
};

// Shows `model` in the list's `grid`: read-only, its context menu left to the window.
void SetUpListGrid(DBGrid* grid, DataSetModel* model);

// Values of a data set's current row.
QString FieldText(ClientDataSet& ds, const QString& field);
int FieldInt(ClientDataSet& ds, const QString& field);

// Whether the category of code `code` is the last of its branch: no other category of `categories` has a
// code (column `codeField`) that begins with it, in any case. An empty code counts as the last.
bool IsLeafCategory(const ClientDataSet& categories, const QString& codeField, const QString& code);

// Loads a packet from a QDataByInt command into a data set; false (and nothing loaded) on failure.
bool LoadByInt(ClientDataSet& ds, const QString& command, int value);

// The partner's open receivable and payable as the balances list gives them; false when the query
// failed (both left as they were when the partner is not listed).
bool PartnerBalance(int idx, double& rece, double& pay);

}  // namespace belq
