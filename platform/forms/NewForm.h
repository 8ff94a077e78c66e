#pragma once
// TNewForm: the second root of the hosted windows (free query windows). It implements the window
// interface like TFRM_ROOT but carries none of the root's parts: no shared actions and no focus
// movement. Key preview is off; a derived window that wants the F1 help calls SetKeyPreview(true).
// Show restores a minimised window first. Closing frees the window and removes it from the
// open-window list.

#include "FrmRoot.h"

namespace belq {

class TNewForm : public THostedForm {
    Q_OBJECT
public:
    explicit TNewForm(QWidget* parent = nullptr);

    HResult Show() override;

protected:
    void FormClose(CloseAction& action) override;
};

}  // namespace belq
