#include "FileAsk.h"

#include <QFileDialog>
#include <QRegularExpression>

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
}  // namespace

void setHook(Hook h) { hook() = std::move(h); }

QString ask(const Request& r, QWidget* parent) {
    if (hook()) return hook()(r);
    QFileDialog dlg(parent);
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
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front();
}

}  // namespace belq::fileask
