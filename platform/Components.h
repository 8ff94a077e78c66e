#pragma once
// The program's own component classes. Most add nothing to the Qt widget they stand for; the edits
// have a fixed height of 18 pixels and do not size themselves, and the data-aware edit shows its
// text as its tool tip.

#include "ClientDataSet.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace belq {

// An edit whose change handler can be replaced by the window that uses it.
class TMYC_Edit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kHeight = 18;
    explicit TMYC_Edit(QWidget* parent = nullptr);
    // Replaces the control's own change handler (null: none).
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }

protected:
    std::function<void()> onChange_;
};

// The data-aware edit: its own change handler copies the text into the tool tip.
class TMYC_DBEdit : public TMYC_Edit {
    Q_OBJECT
public:
    explicit TMYC_DBEdit(QWidget* parent = nullptr);
};

// A combo box that keeps the size its form gives it.
class TMYC_ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TMYC_ComboBox(QWidget* parent = nullptr);
};

class TMYC_DateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TMYC_DateTimePicker(QWidget* parent = nullptr);
};

using TMYC_PageControl = QTabWidget;
using TMYC_Button = QPushButton;
using TMYC_Label = QLabel;
using TMYC_CheckBox = QCheckBox;
using TMYC_GroupBox = QGroupBox;
using TMYC_MainMenu = QMenuBar;
using TMYC_Panel = QFrame;
using TMYC_PopupMenu = QMenu;
using TMYC_TreeView = QTreeWidget;
using TMYC_SpeedButton = QToolButton;
using TMYC_StatusBar = QStatusBar;
using TMYC_ActionList = QActionGroup;
using TMYC_DBCHEckBox = QCheckBox;
using TMYC_DBLookupComboBox = QComboBox;

}  // namespace belq
