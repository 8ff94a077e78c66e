#pragma once
// Tests that print a bill or a report: the print goes to a PDF file instead of asking for a printer,
// and the print-style window, when it opens, prints its base style and closes.
#include "PrintStyles.h"
#include "Report.h"

#include <QComboBox>
#include <QPrinter>
#include <QTest>
#include <QTimer>

namespace belq::test {

// Until it goes out of scope, every print writes `pdf`.
class PrintToPdf {
public:
    explicit PrintToPdf(const QString& pdf) {
        report::Report::setPrintDialogHook([pdf](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
    }
    ~PrintToPdf() { report::Report::setPrintDialogHook({}); }
    PrintToPdf(const PrintToPdf&) = delete;
    PrintToPdf& operator=(const PrintToPdf&) = delete;
};

// The print-style window that the next print opens prints its base style and closes; `chosen` (when
// given) says whether a style was chosen when it opened.
inline void printBaseStyleWhenAsked(bool* chosen = nullptr) {
    QTimer::singleShot(0, [chosen] {
        printing::TPrintMainForm* c = printing::CurrentPrintStyles();
        QVERIFY(c);
        c->styleBox->setCurrentIndex(0);  // the base style
        if (chosen) *chosen = c->chosen() != nullptr;
        c->printChosen();
        c->reject();
    });
}

}  // namespace belq::test
