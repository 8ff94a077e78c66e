#pragma once
// A combo box whose drop-down is a category tree. Choosing a node (click, or Enter in the tree) sets
// the combo's text to the node's text and its key to the node's key (column 0, Qt::UserRole), closes
// the drop-down and emits nodeSelected. The tree itself is an ordinary QTreeWidget that callers fill.

#include <QComboBox>
#include <QVariant>

class QTreeWidget;
class QTreeWidgetItem;
class QFrame;

namespace belq {

class TreeComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;

    explicit TreeComboBox(QWidget* parent = nullptr);
    ~TreeComboBox() override;

    QTreeWidget* treeWidget() const { return tree_; }

    // The chosen node (nullptr when none) and its text and key.
    QTreeWidgetItem* selectedItem() const { return selected_; }
    QString text() const { return text_; }
    QVariant key() const { return key_; }
    // Chooses a node without opening the drop-down; nullptr clears the choice. Emits nodeSelected.
    void setSelectedItem(QTreeWidgetItem* item);
    // The first node (depth first) whose key equals `key`; nullptr when none.
    QTreeWidgetItem* findItemByKey(const QVariant& key) const;

    void showPopup() override;
    void hidePopup() override;
    bool isPopupVisible() const;

signals:
    void nodeSelected(QTreeWidgetItem* item);
    void popupClosed();

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void choose(QTreeWidgetItem* item);
    void forgetRemovedSelection();

    QFrame* popup_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QTreeWidgetItem* selected_ = nullptr;
    QString text_;
    QVariant key_;
};

}  // namespace belq
