#pragma once
// The open and save file dialogs of the client, replaceable by tests. Filters are given in the
// "描述|*.ext" form; an empty answer means the user cancelled.

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace belq::fileask {

struct Request {
    bool save = false;
    QString filter;         // "报表文件(*.grf)|*.grf"
    QString defaultSuffix;  // "grf"
    QString proposedName;
};

QString ask(const Request& request, QWidget* parent = nullptr);
inline QString askSave(const QString& filter, const QString& suffix, const QString& proposed, QWidget* parent = nullptr) {
    return ask(Request{true, filter, suffix, proposed}, parent);
}
inline QString askOpen(const QString& filter, QWidget* parent = nullptr) { return ask(Request{false, filter, {}, {}}, parent); }

// Sets a dialog up for a request: Qt's own dialog (never the desktop's), its list showing types and
// dates in Chinese, the filter, suffix and proposed name. ask() runs it.
void prepare(QFileDialog& dialog, const Request& request);

using Hook = std::function<QString(const Request&)>;
void setHook(Hook hook);  // empty: the real dialogs

}  // namespace belq::fileask
