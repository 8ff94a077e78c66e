#pragma once
// The layout designer: edits the header and footer items and the detail columns of the bound report.
// "保存" commits the edits into the report and raises saveRequested().

#include <QWidget>

class QDoubleSpinBox;
class QTableWidget;
class QPushButton;

namespace belq::report {

class Report;

class Designer : public QWidget {
    Q_OBJECT
public:
    explicit Designer(QWidget* parent = nullptr);

    // Shows the layout of the report (not owned).
    void bind(Report* report);
    Report* report() const { return report_; }
    // Writes the edits into the report's layout.
    void commit();

    QTableWidget* items = nullptr;    // 区域, 类型, 文字, X, Y, 宽, 高, 字号, 粗体, 对齐
    QTableWidget* columns = nullptr;  // 字段, 标题, 宽度, 对齐, 小数位, 合计
    QDoubleSpinBox* headerHeight = nullptr;
    QDoubleSpinBox* footerHeight = nullptr;
    QDoubleSpinBox* rowHeight = nullptr;
    QPushButton* addItem = nullptr;
    QPushButton* removeItem = nullptr;
    QPushButton* addColumn = nullptr;
    QPushButton* removeColumn = nullptr;
    QPushButton* save = nullptr;

    // Adds a row to the item table (band "表头" or "表尾", kind "文字" or "线").
    void appendItem(const QString& band, const QString& kind, const QString& text, double x, double y, double w, double h, double fontSize = 9,
                    bool bold = false, const QString& align = QStringLiteral("left"));
    void appendColumn(const QString& field, const QString& title, double width, const QString& align = QStringLiteral("left"), int decimals = -1,
                      bool sum = false);

signals:
    void saveRequested();

private:
    void load();
    Report* report_ = nullptr;
};

}  // namespace belq::report
