#pragma once
// Pieces the administration windows share: the client they call the server through, a button whose
// action shows its errors instead of letting them leave the slot, the stored form of a typed
// password, and a hosted window built whole or freed.

#include "AppClient.h"
#include "FormInformation.h"
#include "FormParts.h"
#include "MD5Text.h"

#include <QPushButton>

#include <functional>
#include <stdexcept>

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

// Whether the server gives the user the right to look at `object`; else says `refusal` under `caption`.
inline bool allowedByServer(int object, const QString& caption, const QString& refusal = QStringLiteral("您没有查看该单据的权限！")) {
    if (AppClient->HasRight(AppClient->UserIdx, object, 1)) return true;
    TAppClient::ShowMsgBox(refusal, caption, 1);
    return false;
}

// The digest a typed password is stored as: the empty text for no password.
inline QString digestOf(const QString& typed) { return typed.isEmpty() ? QString() : MD5Text(typed, false); }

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
