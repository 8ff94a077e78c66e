/*
 * Builds the program's own widgets: fixed-height edits with a handler that can be replaced, plus
 * combo and date settings.
 */
#include "Components.h"

namespace belq {

TMYC_Edit::TMYC_Edit(QWidget* parent) : QLineEdit(parent) {
    setFixedHeight(kHeight);
    // Starts as a no-op, so text changes are harmless until a window sets its own handler.
    onChange_ = [] {};
    // Reads onChange_ on every change, so a later replacement takes effect; the null check covers
    // setOnChange(nullptr).
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (onChange_) onChange_();
    });
}

TMYC_DBEdit::TMYC_DBEdit(QWidget* parent) : TMYC_Edit(parent) {
    // Overwrites the base's no-op after the base has connected the signal.
    onChange_ = [this] { setToolTip(text()); };
}

TMYC_ComboBox::TMYC_ComboBox(QWidget* parent) : QComboBox(parent) { setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon); }

TMYC_DateTimePicker::TMYC_DateTimePicker(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
}

}  // namespace belq
