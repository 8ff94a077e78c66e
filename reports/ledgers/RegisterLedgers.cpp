/*
 * Registers a factory for each receivable and payable window, keyed by the report row that
 * LedgerSpec finds under the class name. The balances window and both summaries get their partner
 * list loaded right after construction, before the frame shows them. The balances window also gets
 * a menu opener of its own.
 */
#include "Dispatcher.h"
#include "Ledgers.h"
#include "ReportsRegister.h"

namespace belq::reports {

void registerLedgers() {
    RegisterReport(LedgerSpec(QStringLiteral("TFRM_RECEVESTAN")), [](const ReportSpec& s) -> TReportForm* {
        auto* f = new TFRM_RECEVESTAN(s);
        // Fills the picker's partner list before the window is returned.
        LoadTradeUnits(f->cdsTradeUnit);
        return f;
    });
    // The menu opens the balances through its own opener (its view refusal has its own caption).
    mainwin::RegisterFormOpener(QStringLiteral("TFRM_RECEVESTAN"), []() -> IFormInformation* { return ShowReceveStan(); });
    RegisterReport(LedgerSpec(QStringLiteral("TFRM_ShouldReceveDetail")), [](const ReportSpec& s) -> TReportForm* { return new TFRM_ShouldReceveDetail(s); });
    RegisterReport(LedgerSpec(QStringLiteral("TFRM_ShouldPayDetail")), [](const ReportSpec& s) -> TReportForm* { return new TFRM_ShouldPayDetail(s); });
    RegisterReport(LedgerSpec(QStringLiteral("TFRM_dzmxBill")), [](const ReportSpec& s) -> TReportForm* { return new TFRM_dzmxBill(s); });
    // One pass registers the receivable summary and detail (false), the next the payable pair
    // (true).
    for (bool pay : {false, true}) {
        RegisterReport(LedgerSpec(pay ? QStringLiteral("TFRM_SHOUDPAYMTB") : QStringLiteral("TFRM_SHOUDRECEVEMTB")),
                       [pay](const ReportSpec& s) -> TReportForm* {
                           // The cast gives both arms of the conditional one pointer type, which
                           // lets the summary's cdsTradeUnit be reached afterwards.
                           TShoudSummaryForm* f = pay ? static_cast<TShoudSummaryForm*>(new TFRM_SHOUDPAYMTB(s)) : new TFRM_SHOUDRECEVEMTB(s);
                           LoadTradeUnits(f->cdsTradeUnit);
                           return f;
                       });
        RegisterReport(
            LedgerSpec(pay ? QStringLiteral("TFRM_SHOUDPAYSUB") : QStringLiteral("TFRM_SHOUDRECEVESUB")),
            [pay](const ReportSpec& s) -> TReportForm* { return pay ? static_cast<TReportForm*>(new TFRM_SHOUDPAYSUB(s)) : new TFRM_SHOUDRECEVESUB(s); });
    }
}

}  // namespace belq::reports
