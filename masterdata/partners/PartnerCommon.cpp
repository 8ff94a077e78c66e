/*
 * Shared helpers for the partner and employee windows. They derive the next partner code and a new
 * employee category code, read single values from a data set's current row, test whether a
 * category is a leaf, and load packets from the application client interface. FieldBinder copies
 * values both ways between bound edit controls and the current row of one data set.
 * TBoundRecordDialog builds its binder on the inherited cltdsMain, so subclasses bind controls,
 * call load() to show the row and store() before they post. PartnerBalance finds one partner in
 * the server's receivable and payable packet.
 */
#include "Partners.h"

#include "AppClient.h"
#include "DBGrid.h"
#include "DataSetModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace belq {

QString NextTradeUnitCode(const QString& code) {
    // Scans back from the end over ASCII digits, so p stops just before the digit tail; "KH099"
    // gives p = 1 and tail "099".
    int p = int(code.size()) - 1;
    while (p >= 0 && code.at(p) >= QLatin1Char('0') && code.at(p) <= QLatin1Char('9')) --p;
    // An unchanged p means the last character is not a digit, or the code is empty (p = -1 = size
    // - 1); either way the code comes back as it is.
    if (p == int(code.size()) - 1) return code;  // no digit tail
    QString tail = code.mid(p + 1);
    // Decimal increment of the tail in place: the width stays unless every digit was a nine.
    int i = int(tail.size()) - 1;
    // Carry loop: each nine becomes a zero and the carry moves left; the first digit that is not a
    // nine goes up by one and ends the loop. For "099": 9->0, 9->0, 0->1, giving "100".
    for (; i >= 0; --i) {
        if (tail.at(i) == QLatin1Char('9')) {
            tail[i] = QLatin1Char('0');
            continue;
        }
        tail[i] = QChar(tail.at(i).unicode() + 1);
        break;
    }
    // i below zero means every digit rolled over, so a leading one widens the tail: "99" -> "00"
    // -> "100".
    if (i < 0) tail.prepend(QLatin1Char('1'));
    return code.left(p + 1) + tail;
}

QString NewEmployeeSortCode(const QString& prefix, const QString& lastSibling) {
    // A blank last sibling means the level has no code yet, so the first code is the prefix plus
    // "01".
    if (lastSibling.trimmed().isEmpty()) return prefix + QStringLiteral("01");
    // Reads the two characters right after the prefix in the trimmed sibling. A pair that is not
    // numeric converts to 0 and so gives 01. Prefix "02" with sibling "0209" reads "09" and gives
    // 10.
    const int n = lastSibling.trimmed().mid(prefix.size(), 2).toInt() + 1;
    // Single digits get a leading zero to keep two characters. 100 and above come out as three
    // digits.
    return prefix + (n < 10 ? QStringLiteral("0") : QString()) + QString::number(n);
}

TBoundRecordDialog::TBoundRecordDialog(const char* objectName, const QString& caption, int width, int height, const QString& codeField, QWidget* parent)
    : TFRM_ZLITEM(parent), binder(cltdsMain) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    resize(width, height);
    FCodeField = codeField;
    // CM_Button3 of the base dialog is hidden for every bound dialog.
    CM_Button3->hide();
}

// Message box of kind 1. The save checks return through it after a failed test.
void TBoundRecordDialog::warn(const QString& text, const QString& caption) { TAppClient::ShowMsgBox(text, caption, 1); }

void SetUpListGrid(DBGrid* grid, DataSetModel* model) {
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The custom policy makes the grid emit customContextMenuRequested, which each window connects
    // to its own menu.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
}

QString FieldText(ClientDataSet& ds, const QString& field) {
    const int i = ds.fieldIndex(field);
    // A missing field or an empty data set gives an empty string, and no row is read.
    return i < 0 || ds.isEmpty() ? QString() : ds.value(i).toString();
}

int FieldInt(ClientDataSet& ds, const QString& field) {
    const int i = ds.fieldIndex(field);
    // Same guards as FieldText, with 0 as the fallback.
    return i < 0 || ds.isEmpty() ? 0 : ds.value(i).toInt();
}

bool IsLeafCategory(const ClientDataSet& categories, const QString& codeField, const QString& code) {
    int under = 0;  // the category itself and those below it
    const int f = categories.fieldIndex(codeField);
    // A missing column or an empty code skips the loop, so the count stays 0 and the answer is
    // true.
    for (int r = 0; f >= 0 && !code.isEmpty() && r < categories.recordCount(); ++r)
        if (categories.valueAt(r, f).toString().startsWith(code, Qt::CaseInsensitive)) ++under;
    // Fewer than two matches means only the category itself matched, or nothing did (for example,
    // a code not in the list).
    return under < 2;
}

bool LoadByInt(ClientDataSet& ds, const QString& command, int value) {
    // Without the client interface nothing is requested and ds keeps its data.
    if (!AppClientIntf) return false;
    Variant data;
    bool ok = false;
    // Account 0 is passed when AppClient is null. A status other than kSOk, a false ok flag or a
    // reply without a packet all leave ds untouched.
    if (AppClientIntf->QDataByInt(AppClient ? AppClient->AccountIdx : 0, value, data, command, ok) != kSOk || !ok || !data.packet()) return false;
    ds.setData(data);
    return true;
}

bool PartnerBalance(int idx, double& rece, double& pay) {
    // first goes in as the integer 1 and brings the result packet back; second starts as an empty
    // string.
    Variant first{int32_t(1)}, second{QString()};
    // flag goes in as the SysUser setting and comes back as the server's success flag.
    bool flag = AppClient->SysUser;
    // Null date-times are passed as both bounds of the query.
    const QDateTime zero;
    if (AppClientIntf->QTwoDataByIntAndDate(AppClient->AccountIdx, AppClient->UserIdx, zero, zero, first, second, QStringLiteral("QQURYGetShouldReceAndPayx"),
                                            flag) != kSOk ||
        !flag || !first.packet())
        return false;
    ClientDataSet b;
    b.setData(first);
    // Finds the row whose TRADEUNITIDX is idx and returns its two balance fields as a list.
    const Variant row = b.lookup(QStringLiteral("TRADEUNITIDX"), Variant(int32_t(idx)), QStringLiteral("SHOUDRECEVE;SHOUDPAY"));
    // A partner missing from the packet yields no two-element list, so rece and pay keep their
    // values and the call still returns true.
    if (const VariantList& l = row.list(); l.size() == 2) {
        rece = l[0].toDouble();
        pay = l[1].toDouble();
    }
    return true;
}

void FieldBinder::load() {
    for (const Item& it : map_) {
        const int f = ds_.fieldIndex(it.field);
        // A missing field or an empty data set loads a null, which clears text controls and
        // unticks boxes.
        const Variant v = f >= 0 && !ds_.isEmpty() ? ds_.value(f) : Variant();
        if (auto* e = qobject_cast<QLineEdit*>(it.w)) {
            e->setText(v.toString());
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(it.w)) {
            m->setPlainText(v.toString());
        } else if (auto* c = qobject_cast<QCheckBox*>(it.w)) {
            c->setChecked(!v.isNull() && v.toBool());
        } else if (auto* d = qobject_cast<QDateEdit*>(it.w)) {
            // Dates are read through the field's date-time. An invalid one shows as the minimum
            // date, and store() reads the minimum back as "no date".
            const QDateTime t = f >= 0 && !ds_.isEmpty() ? ds_.field(f).asDateTime() : QDateTime();
            d->setDate(t.isValid() ? t.date() : d->minimumDate());
        } else if (auto* b = qobject_cast<QComboBox*>(it.w)) {
            // Combo boxes hold the key in the item data, or the text itself.
            int at = v.isNull() ? -1 : b->findData(QVariant(qlonglong(v.toInt64())));
            // When no item data equals the value as an integer, the value's text is matched
            // against the item texts.
            if (at < 0 && !v.isNull()) at = b->findText(v.toString());
            // An index of -1 clears the selection.
            b->setCurrentIndex(at);
            // An editable combo still shows an unmatched value as its typed text.
            if (at < 0 && b->isEditable()) b->setEditText(v.toString());
        }
    }
}

bool FieldBinder::store() {
    bool any = false;
    for (const Item& it : map_) {
        const int f = ds_.fieldIndex(it.field);
        // Controls with a missing field are skipped, and so is every control when the set is
        // empty; neither case puts the set into edit mode.
        if (f < 0 || ds_.isEmpty()) continue;
        const Variant old = ds_.value(f);
        Variant now;
        bool set = true;
        if (auto* e = qobject_cast<QLineEdit*>(it.w)) {
            // An empty edit over a null field stays null, so untouched blank fields are not
            // rewritten as empty strings.
            now = e->text().isEmpty() && old.isNull() ? Variant() : Variant(e->text());
            set = now.isNull() != old.isNull() || now.toString() != old.toString();
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(it.w)) {
            now = m->toPlainText().isEmpty() && old.isNull() ? Variant() : Variant(m->toPlainText());
            set = now.isNull() != old.isNull() || now.toString() != old.toString();
        } else if (auto* c = qobject_cast<QCheckBox*>(it.w)) {
            now = Variant(c->isChecked());
            // A null field counts as changed only when the box is ticked, so an unticked box
            // leaves the null alone.
            set = old.isNull() ? c->isChecked() : old.toBool() != c->isChecked();
        } else if (auto* d = qobject_cast<QDateEdit*>(it.w)) {
            // The minimum date means no date, as load() shows it. It is stored as null; any other
            // date is stored at midnight.
            const bool empty = d->date() == d->minimumDate();
            const QDateTime was = ds_.field(f).asDateTime();
            set = empty ? !old.isNull() : (!was.isValid() || was.date() != d->date());
            now = empty ? Variant() : Variant(QDateTime(d->date(), QTime(0, 0)));
        } else if (auto* b = qobject_cast<QComboBox*>(it.w)) {
            const QVariant key = b->currentData();
            // An invalid currentData means the current item has no data, or the text was typed, so
            // the text is stored instead of a key.
            if (key.isValid()) {
                now = Variant(int32_t(key.toLongLong()));
                set = old.isNull() || old.toInt64() != key.toLongLong();
            } else {
                now = b->currentText().isEmpty() ? Variant() : Variant(b->currentText());
                set = now.isNull() != old.isNull() || now.toString() != old.toString();
            }
        }
        if (!set) continue;
        // Edit mode starts at the first changed field. A set already in insert or edit mode stays
        // in it.
        if (ds_.state() == DataSetState::Browse) ds_.edit();
        ds_.field(f).setValue(now);
        any = true;
    }
    // true when at least one field was written. The row is left unposted for the caller.
    return any;
}

void FieldBinder::setReadOnly(bool readOnly) {
    for (const Item& it : map_) {
        // Text controls become read-only, so their text can still be selected. Check boxes, date
        // edits, combos and any other bound widget are disabled instead.
        if (auto* e = qobject_cast<QLineEdit*>(it.w))
            e->setReadOnly(readOnly);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(it.w))
            m->setReadOnly(readOnly);
        else
            it.w->setEnabled(!readOnly);
    }
}

}  // namespace belq
