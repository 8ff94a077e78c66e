#include "FileAsk.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace belq::fileask {

namespace {
Hook& hook() {
    static Hook h;
    return h;
}

// "描述|*.a" -> "描述 (*.a)"
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

// The dialog's file list in the client's words: the type of a file as its extension and "文件",
// a folder as "文件夹", the time of the last change as the client writes dates (the list would
// otherwise take both from the machine's language settings).
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 2 && index.column() != 3)) return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == 3) return info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        if (info.isDir()) return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
    }
};
}  // namespace

void setHook(Hook h) { hook() = std::move(h); }

void prepare(QFileDialog& dlg, const Request& r) {
    // Qt's own dialog in every session, its texts from the client's catalogue.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setProxyModel(new ChineseFileColumns(&dlg));
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilter(qtFilter(r.filter));
    if (!r.defaultSuffix.isEmpty()) {
        dlg.setDefaultSuffix(r.defaultSuffix);
        // A name typed without an extension takes the one of the filter chosen (".xlsx" too).
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& f) {
            static const QRegularExpression ext(QStringLiteral("\\*\\.(\\w+)"));
            const QRegularExpressionMatch m = ext.match(f);
            if (m.hasMatch()) dlg.setDefaultSuffix(m.captured(1));
        });
    }
    if (!r.proposedName.isEmpty()) dlg.selectFile(r.proposedName);
    // The detail list's type and date columns hold their titles and their longest texts whole (the
    // dialog sizes them for other words).
    if (auto* details = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        const int margin = 2 * details->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 16;
        const QFontMetrics cells = details->fontMetrics(), titles = header->fontMetrics();
        const QString widest[] = {QStringLiteral("XLSX 文件"), QStringLiteral("0000-00-00 00:00")};
        for (int column : {2, 3}) {
            const QString title = dlg.proxyModel()->headerData(column, Qt::Horizontal).toString();
            const int need = std::max(cells.horizontalAdvance(widest[column - 2]), titles.horizontalAdvance(title)) + margin;
            if (header->sectionSize(column) < need) header->resizeSection(column, need);
        }
        // The dialog is wide enough for every column beside the side bar, so the date is not cut at
        // the list's right edge.
        const int listed = header->length() + details->verticalScrollBar()->sizeHint().width() + 2 * details->frameWidth();
        const QWidget* side = dlg.findChild<QWidget*>(QStringLiteral("sidebar"));
        const int others = (side ? side->sizeHint().width() : 100) + 80;  // side bar, splitter and margins
        if (dlg.width() < listed + others) dlg.resize(listed + others, dlg.height());
    }
}

QString ask(const Request& r, QWidget* parent) {
    if (hook()) return hook()(r);
    QFileDialog dlg(parent);
    prepare(dlg, r);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front();
}

}  // namespace belq::fileask
