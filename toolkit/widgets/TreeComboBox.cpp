/*
 * A combo box that opens its own popup frame holding a QTreeWidget in place of the usual list, and
 * paints text_ rather than a current item of its own model. A click, or Enter in the tree, goes
 * through choose to setSelectedItem, which stores the node's text and key, and then to hidePopup.
 * The popup's Hide event, seen by eventFilter, emits popupClosed however the frame closed.
 * selected_ is a raw item pointer, kept valid by the tree's destroyed, rowsRemoved and modelReset
 * signals.
 */
#include "TreeComboBox.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QStylePainter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace belq {

TreeComboBox::TreeComboBox(QWidget* parent) : QComboBox(parent) {
    // A Qt::Popup frame closes itself on a click outside it.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameShape(QFrame::Box);
    auto* lay = new QVBoxLayout(popup_);
    lay->setContentsMargins(1, 1, 1, 1);
    tree_ = new QTreeWidget(popup_);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(tree_);
    // The tree is filtered for Enter and Escape, the popup frame for its Hide event.
    tree_->installEventFilter(this);
    popup_->installEventFilter(this);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { choose(item); });
    connect(tree_, &QObject::destroyed, this, [this] {
        tree_ = nullptr;
        selected_ = nullptr;
    });
    // Callers refill the tree: a chosen node that was removed is forgotten (its text and key stay).
    connect(tree_->model(), &QAbstractItemModel::rowsRemoved, this, [this] { forgetRemovedSelection(); });
    connect(tree_->model(), &QAbstractItemModel::modelReset, this, [this] { forgetRemovedSelection(); });
}

// Keeps selected_ only while the tree still holds a node at that address.
void TreeComboBox::forgetRemovedSelection() {
    if (!selected_) return;
    if (tree_) {
        // Compares addresses only: the node may already be gone.
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            if (*it == selected_) return;
    }
    selected_ = nullptr;
}

TreeComboBox::~TreeComboBox() = default;

void TreeComboBox::setSelectedItem(QTreeWidgetItem* item) {
    selected_ = item;
    // Text and key are copied, so they stay shown after the node is removed.
    text_ = item ? item->text(0) : QString();
    key_ = item ? item->data(0, KeyRole) : QVariant();
    if (item && tree_) tree_->setCurrentItem(item);
    update();
    emit nodeSelected(item);
}

QTreeWidgetItem* TreeComboBox::findItemByKey(const QVariant& key) const {
    if (!tree_) return nullptr;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, KeyRole) == key) return *it;
    return nullptr;
}

void TreeComboBox::choose(QTreeWidgetItem* item) {
    if (!item) return;
    setSelectedItem(item);  // chosen before the drop-down closes: popupClosed sees the new node
    hidePopup();
}

void TreeComboBox::showPopup() {
    if (popup_->isVisible()) return;
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // Example: 260 px is capped to the room below the box on the screen, with a floor of 100. With
    // 180 px left the popup is 180 px high; with 40 px left it is 100 px.
    int h = 260;
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        h = std::min(h, std::max(100, avail.bottom() - below.y()));
    }
    // The popup is as wide as the combo, and at least 160 px.
    popup_->setGeometry(below.x(), below.y(), std::max(width(), 160), h);
    if (selected_) tree_->setCurrentItem(selected_);
    popup_->show();
    // The focus goes to the tree, so Enter and Escape reach eventFilter.
    tree_->setFocus(Qt::PopupFocusReason);
}

void TreeComboBox::hidePopup() {
    if (popup_->isVisible()) popup_->hide();  // the Hide event emits popupClosed, also when a click outside closed it
}

bool TreeComboBox::isPopupVisible() const { return popup_->isVisible(); }

void TreeComboBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    p.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = text_;
    // The label shows only text_, with no icon.
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

bool TreeComboBox::eventFilter(QObject* watched, QEvent* e) {
    if (watched == tree_ && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            choose(tree_->currentItem());
            return true;
        }
        if (ke->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    }
    if (watched == popup_ && e->type() == QEvent::Hide) {
        update();
        emit popupClosed();
    }
    return QComboBox::eventFilter(watched, e);
}

}  // namespace belq
