#pragma once
// Pieces the administration windows share: the client they call the server through, a button whose
// action shows its errors instead of letting them leave the slot, the stored form of a typed
// password, and a hosted window built whole or freed.

#include "AppClient.h"
#include "FormInformation.h"
#include "FormParts.h"
#include "MD5Text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace belq::admin {

inline IAppClient& client() {
    if (!AppClient || !AppClientIntf) throw std::runtime_error("no application-server client");
    return *AppClientIntf;
}

inline QPushButton* button(QWidget* owner, const QString& text, const std::function<void()>& run) {
    auto* b = new QPushButton(text, owner);
    QObject::connect(b, &QPushButton::clicked, owner, [run] { runGuarded(run); });
    return b;
}

// Pushes the buttons `trailing` (caption, action) to the right end of `row`, after what it already
// holds; a new row when none is given.
inline QHBoxLayout* buttonRow(QWidget* owner, std::initializer_list<std::pair<QString, std::function<void()>>> trailing, QHBoxLayout* row = nullptr) {
    if (!row) row = new QHBoxLayout;
    row->addStretch();
    for (const auto& [text, run] : trailing) row->addWidget(button(owner, text, run));
    return row;
}

// `first` and `second` side by side, the second taking the room the window gains.
inline QSplitter* sideBySide(QWidget* owner, QWidget* first, QWidget* second) {
    auto* split = new QSplitter(owner);
    split->addWidget(first);
    split->addWidget(second);
    split->setStretchFactor(1, 1);
    return split;
}

// The window's column: `body` above the button row `row`.
inline void bodyOverRow(QWidget* owner, QLayout* body, QHBoxLayout* row) {
    auto* layout = new QVBoxLayout(owner);
    layout->addLayout(body);
    layout->addLayout(row);
}
inline void bodyOverRow(QWidget* owner, QWidget* body, QHBoxLayout* row) {
    auto* layout = new QVBoxLayout(owner);
    layout->addWidget(body);
    layout->addLayout(row);
}

// Whether the server gives the user the right to look at `object`; else says `refusal` under `caption`.
inline bool allowedByServer(int object, const QString& caption, const QString& refusal = QStringLiteral("您没有查看该单据的权限！")) {
    if (AppClient->HasRight(AppClient->UserIdx, object, 1)) return true;
    TAppClient::ShowMsgBox(refusal, caption, 1);
    return false;
}

// The digest a typed password is stored as: the empty text for no password.
inline QString digestOf(const QString& typed) { return typed.isEmpty() ? QString() : MD5Text(typed, false); }

// Whether `save` stored what it had to; one that threw did not (the caller says so in its own words).
inline bool savedWithoutError(const std::function<bool()>& save) {
    try {
        return save();
    } catch (...) {
        return false;
    }
}

// Builds a hosted window or frees it on any failure.
template <class W, class Fill>
IFormInformation* build(Fill&& fill) {
    auto* w = new W;
    try {
        fill(*w);
        return w;
    } catch (...) {
        delete w;
        throw;
    }
}

}  // namespace belq::admin
