#pragma once
// The bill-type table: one row per bill type of the system (27), with its tables and number prefix from
// the bill catalogue; the goods bills' rows also carry their posting columns. Numbering and loading (posting/BillCode.cpp) read it,
// and the save, audit, red reversal and stop commands of every goods bill are generated from these rows
// (BillCommands.cpp); a bill type is a row here, never a copy of code.
//
// Command shapes (what the client sends; identity, account set and rights always come from the session,
// the "user IDX|account-set IDX" texts and user names in the arguments are ignored for identity):
//
//   save   "USTOGUpdateProductInSto" through UTwoDeltaDataAndOutInt(account set, 0 or -1, bill date,
//          user name, var header delta (or empty), var lines delta (or empty), var IDX (in: -1, or the
//          bill's IDX when the header is unchanged; out: the saved bill's IDX), var ok, var parameter
//          (in: the bill type; out: the error text), command).
//          One transaction: the header row (inserted, modified or deleted), then the lines (inserted rows
//          get their keys from the server whatever negative placeholder they carry, and MAINTABLEIDX :=
//          the header's IDX; modified and deleted lines must belong to the bill). A new bill without a
//          number, or with a number another bill of the type holds, takes the next number of its day; a
//          saved bill whose day changed takes the new day's number (the server consumes it: the client
//          sends no counter update). AUDIT, ISCANCLE, stop, reversal and auditor columns are the server's,
//          and so are the header totals that sum the lines (the catalogue's `totals`): every save writes
//          them from the stored lines. A bill dated in a closed month saves like any other while it is
//          not audited; its audit is refused.
//          Both deltas empty: accepted, nothing written, the IDX answered as sent. Refused: an audited,
//          void or stopped bill; a user without the bill type's add (2) or modify (4) right; a saved line
//          quoting a line of other goods or of another partner, or one the user may not see where he
//          writes the link now, or naming a batch of other goods (QuoteLink, Quotes.h).
//   load   "QSYSTGetDataByBtAndId" through QTwoDataByThreeIntAndStr (SYST.cpp); the header packet carries
//          the display columns ProvideName (the trade unit's UNITNAME) and STMNAME (the warehouse's STMNAM)
//          besides the stored columns.
//   audit / red reversal: UDeltaData(bill IDX, user name, var "uid|acc" or account set, var ok, var
//          packet in (the sales return's cost rows) / error text out, command), or
//          UDeltaDataAudit(bill IDX, user name, var parameter, var ok, var packet, var message, command):
//          a refusal because stock would go short answers ok false, an empty message and a packet of
//          TStockShortageRow rows (GOODNAME, GOODCODE, GOODSPEC, OUTNUM, STORAGENUM, QUENUM).
//          Rights: audit 64, red reversal 128 on the bill type's rights object.
//          The sales return's cost packet: rows IDX (= the line's IDX), MAINTABLEIDX, price (per base unit).
//          A cost the books hold is never taken from it: a line quoting a sale goes back at the cost that
//          sale line took out, an unquoted line at the stock's cost (its batch's, for goods costed by
//          batch); a row's price counts only for an unquoted line of goods without stock or cost (a batch
//          not yet in the warehouse), and is refused like a typed price out of bounds (Figures.h) and
//          beyond what the books know of the goods: above its cost in every warehouse, the unit price
//          of its last purchase and the line's own price per base unit ("第N行：成本价超出允许范围！").
//          A material return's line comes back at the cost the books hold, the stock's in the receiving
//          warehouse (its batch's), never at its own price; only a line the books cannot cost there takes
//          that price, from a user who may see the bill's prices (its price right), refused beyond what the
//          books know of the goods ("第N行：成本价超出允许范围！"); any other line the current cost.
//          A disassembly's parts come in sharing, to the cent, the cost the kit left at by the books
//          (InCost::KitShare); the audit writes each part's unit cost and amount on its line and the kit's
//          on the header, so that the bill shows what it booked. Nothing typed moves more value in than
//          went out.
//          An audit of a bill of a customer or supplier without one is refused ("请选择往来单位！"), of a
//          requisition, material return, assembly or disassembly without its workshop ("生产车间不能为
//          空!"): the row's `counterpartNeeded`.
//          An audit is refused when a line quotes a line the caller may not see, of another partner or
//          goods, of a bill that does not stand, or takes more than the quoted line still holds (QuoteLink).
//   stop   UDeltaData(order IDX, user name, account set, var ok, var error, command); modify right 4.
//   void / unvoid: "USYSTUpdateCancleBill" (SYST.cpp), unaudited bills only.
//   books  "UACNTOPENSYSACCOUT" UDeltaData(account set, user name, var opening date-time, var ok, var
//          error, command); "UACNTUNOPENSYSACCOUT" the same without a date (ACNT.cpp). Right: object 224.
//          Opening twice is refused ("帐套已开帐！"), taking it back once a bill was posted too.
//   closed months: ServerIfCarried answers from MonthClose, and audits refuse those dates ("已经月结，不能
//          审核！"); an unaudited bill of such a month stays open to saves, voids and unvoids.
//   batches: goods costed by batch never go below nothing, whether or not the set allows negative stock:
//          an audit taking a batch below nothing is refused with the shortage rows (GOODNAME the goods'
//          name and its batch number, 批号“X1”). An audit refuses a line of goods costed by batch
//          (10003) without a batch ("请输入批号！") whenever the line takes stock out, and on every line
//          of a transfer, a count and a revaluation (their figures belong to one batch). A count refuses a counted quantity below 0. A returned
//          line goes back into the batch it names in the receiving warehouse, by key or by its typed code
//          (BatchIn); a material return's code that names none there is refused ("第N行：仓库中没有该货品
//          的批号“B1”！"), a return's line without key or code ("第N行：请输入批号！").
//
// What an audit leaves for the windows and the reports:
//   BEIM_STOINFOR  STORAGENUMBER and COSTPRICE (moving average per goods, or per goods and warehouse when
//                  the account set's isFenCang is set);
//   DEIM_INPRICETAB one row per inbound batch: IDX, GOODSIDX, STMIDX, BATCHCODE, STOCKPRICE (per base unit),
//                  STOCKNUMBER, USABLENUMBER, INDATE, BILLTYPE, BILLIDX, BILLNUMBER, TRADEUNITIDX; the
//                  incoming line's BatchID is set to its batch;
//   StorLog        one row per move: BillNo, BillDate, BillID, SubID (line IDX), GoodID, StmID, OperID, Batch,
//                  BatchID, Number (negative on a reversing bill), UnitPrice, TradeID, InOutType (1 in,
//                  2 out, 3 revaluation: Amount is the change of value), BillType, Amount;
//   RecePayLog     one row per sale, purchase or return: TradeID, ReceMoney (+ sale, - sales return),
//                  PayMoney (+ purchase, - purchase return) = billMoney(line amounts, FAVOURMONEY)
//                  (common/Rounding.h: the lines rounded to money once, less the rebate);
//   CostPrice      the unit cost on the lines of the outgoing bills (and of the sales return); the sales
//                  header gets COSTPRICE, SELLPRICE (what the bill books, as its RecePayLog row),
//                  GROSSPROFIT and GROSSPROFITRATE (percent);
//   open quantities: an audited order opens LEAVENUMbill = numbill and LEAVENUM (sales order: bill unit,
//                  purchase order: base units); an audited purchase or sales bill opens LEAVENUMbill for
//                  its returns; quoting lines lower them by their quantity, reversals raise them back, a
//                  reversed bill is closed (0).
// The server consumes bill numbers itself (a new bill's number, and the new day's number of a moved
// bill): a client needs no counter update of its own after a save.

#include <span>

namespace belq::server::posting {

// What an audit does to stock.
enum class StockEffect {
    None,         // orders: the audit only marks the bill
    In,           // lines come into the in-warehouse
    Out,          // lines leave the out-warehouse
    Transfer,     // out of the out-warehouse, into the in-warehouse at the same cost
    Count,        // set to the counted quantity
    Revalue,      // a new unit cost for the stock on hand
    Assemble,     // components out, the header's goods in at their cost
    Disassemble,  // the header's goods out, components in sharing the cost it left at (InCost::KitShare)
};

// Unit cost of an incoming line.
enum class InCost {
    LinePrice,   // the line's price column
    ReturnCost,  // sales return: a quoted line the cost its sale line took out, any other the stock's
                 // cost; the cost packet's price only for an unquoted line the books cannot cost
    HeldCost,    // material return: the stock's cost (its batch's); the line's own price only for a line
                 // the books cannot cost, typed by a user who may see the bill's prices, within what the
                 // books know of the goods; any other line the current cost
    KitShare,    // disassembly: the parts share, to the cent, the cost the kit left at by the books: in the
                 // proportions of their typed amounts where the auditor may see the bill's prices and they
                 // add up to more than 0, else of their own costs in the receiving warehouse, else of their
                 // quantities; one part (the largest share) takes what rounding leaves
};

// Where an incoming line of goods costed by batch (10003) goes.
enum class BatchIn {
    Opens,     // a batch of its own, under the line's code, at the line's cost (purchases, receipts)
    Back,      // returns: back into the goods' batch in the receiving warehouse that the line names, by its
               // key or else by its typed code (the return windows have no batch picker), at that batch's
               // price, so the batch grows and no second one of the code is made; a code that names none
               // there opens a batch at the cost the return books (sales return: its cost rows)
    BackOnly,  // as Back, but a code that names no batch of the goods there is refused (material return:
               // the material left the warehouse from a batch)
};

// Receivables (customers) and payables (suppliers): the sign of the bill's amount in the money ledger.
enum class MoneyEffect { None, Receivable, Payable };

// The lines a bill quotes (an order's lines into a bill made from it, a bill's lines into its return):
// the line column that holds the quoted line's IDX, the bill type whose line it is, and what that line
// still holds. One rule decides, for the quote dialog's list (GetBillGood) and for the audit alike
// (Quotes.h): a quoted line is a line of a standing bill of `from` (audited, not void, not reversed, not
// stopped) that the caller may see, of the quoting line's goods and, where `samePartner`, of the quoting
// bill's partner; a bill takes from it no more than it still holds, so its open quantity never goes
// below zero. An audit lowers the stored open quantity, a reversal raises it again.
struct QuoteLink {
    const char* lineColumn = nullptr;  // the line column holding the quoted line's IDX (null: quotes nothing)
    int from = 0;                      // the quoted bill type
    int kind = 0;                      // the quote dialog's kind that lists these lines (TQuoteKind of the client)
    bool samePartner = true;           // the quoted bill's partner is the quoting bill's
    const char* source = nullptr;      // the quoted line table (the catalogue's lines of `from`)
    // The open quantity kept on the quoted line in its own bill unit (null: none is kept; what is left is
    // its quantity less what the audited quoting lines took), and one kept in base units (or null).
    const char* open = nullptr;
    const char* openBase = nullptr;
    bool openInBillUnits = false;  // `openBase` is really in the quoted line's bill unit
};

// The header's own goods of an assembly or a disassembly, and where their audits write the costs they
// book: on the header for the assembled or disassembled goods and on each component line.
struct KitColumns {
    const char* goods = nullptr;      // header: the assembled or disassembled goods (null: not a kit bill)
    const char* qty = nullptr;        // header: its quantity
    const char* batchCode = nullptr;  // header: its batch
    const char* batchId = nullptr;
    const char* price = nullptr;   // header and component lines: unit cost
    const char* amount = nullptr;  // header and component lines: cost amount
};

// A line whose price is the read-only cost (a requisition, a material return, a transfer): the audit
// and every re-costing write what its move booked into the line, so that the line shows what the books
// took: the unit cost per base unit, the same per line unit (times the line's unit rate) and the amount;
// the header totals follow (a transfer's line, its sending half's).
struct CostLineColumns {
    const char* price = nullptr;  // null: the line keeps its own price
    const char* billPrice = nullptr;
    const char* rate = nullptr;
    const char* amount = nullptr;
};

// A sale's cost, sales value and gross profit, kept on its header by the audit.
struct ProfitColumns {
    const char* cost = nullptr;  // null: the bill keeps none
    const char* sold = nullptr;
    const char* profit = nullptr;
    const char* rate = nullptr;  // gross profit in percent of the sales value
};

// Where a money bill's audit moves money accounts.
enum class AccountFrom {
    None,      // receivable and payable adjustments: no account moves
    Lines,     // each line names its account (receipt, payment)
    Header,    // one header account for the whole bill (expense, other income, fund adjustments)
    Transfer,  // out of one header account into another (bank deposit and withdrawal)
};

// The money side of a money bill's row. Its audit books the bill's amount (the sum of its lines, or
// the header's SUMMONEY for a bill without lines) into AccountLog (InMoney - OutMoney is an account's
// balance) and, for a partner, into RecePayLog; settled rows lower the open amount of each bill they
// settle. A red reversal writes the reversing bill with every amount negated, settled rows included,
// so that balances and open amounts come back.
struct MoneyBill {
    const char* loadHeader = nullptr;  // QDataByInt commands: the header, the lines
    const char* loadLines = nullptr;
    const char* save = nullptr;              // UTwoDeltaDataAndOutInt
    const char* audit = nullptr;             // UDeltaData
    const char* unaudit = nullptr;           // UDeltaData
    const char* lineKey = nullptr;           // the line column a stored line needs (null: no lines)
    const char* partner = nullptr;           // header column of the trade unit whose ledger moves (null: none)
    MoneyEffect ledger = MoneyEffect::None;  // the partner's receivable or payable (from the catalogue)
    int ledgerSign = 0;                      // +1 raises it, -1 lowers it (from the catalogue)
    AccountFrom account = AccountFrom::None;
    const char* accountColumn = nullptr;  // Lines: the line column; Header: the header column; Transfer: the out-account
    const char* accountIn = nullptr;      // Transfer: the in-account
    int accountSign = 0;                  // +1 money comes in, -1 it goes out
    const char* settled = nullptr;        // the settled-bill table (null: settles nothing)
    const char* settledAmount = nullptr;  // its column of the amount settled now
    const char* settledLoad = nullptr;    // QDataByInt command loading a bill's settled rows
    const char* openList = nullptr;       // QDataByInt command listing a partner's open bills with WJJE
    int settles[2] = {0, 0};              // the bill types it settles (the second one with negative amounts)
    int isAdd = -1;                       // ISADD written by the save (-1: no such column)
    int oprate = 0;                       // OPRATEID written by the save (0: none)
    // The header flag of an advance (receipt "yushou", payment "yufu"). An audited advance is listed
    // among its partner's open bills with the negative amount it has not yet been set against, so that
    // a later receipt or payment settles a bill against it.
    const char* advance = nullptr;
};

// The names (caption, prefix, tables, columns, commands) and the ledger side come from the bill
// catalogue (common/BillCatalogue.h); the rest is the posting's own.
struct BillType {
    int type = 0;
    const char* caption = nullptr;
    const char* header = nullptr;
    const char* lines = nullptr;
    const char* counterpart = nullptr;  // header column of the partner / workshop (null: none)
    bool tradeUnit = false;             // the counterpart is a customer or supplier (display ProvideName)
    // The refusal of an audit whose counterpart is empty (0 or none); null: the bill may have none. A
    // customer's or supplier's bill needs its partner, a production bill its workshop. A red reversal
    // asks nothing of it, so a bill audited before still reverses.
    const char* counterpartNeeded = nullptr;
    const char* whOut = nullptr;  // header warehouse the goods leave (null: none)
    const char* whIn = nullptr;   // header warehouse the goods enter (null: none)
    // line columns
    const char* goods = nullptr;
    const char* qty = nullptr;     // quantity in base units
    const char* price = nullptr;   // unit price per base unit of an incoming line
    const char* amount = nullptr;  // line amount after discount (money ledger)
    const char* batchId = nullptr;
    const char* batchCode = nullptr;
    const char* costColumn = nullptr;  // where the audit stores the line's unit cost (null: only in StorLog)
    StockEffect effect = StockEffect::None;
    InCost inCost = InCost::LinePrice;
    BatchIn batchIn = BatchIn::Opens;
    MoneyEffect money = MoneyEffect::None;
    int moneySign = 0;             // +1 raises the receivable / payable, -1 lowers it
    const char* favour = nullptr;  // header rebate deducted from the amount (null: none)
    QuoteLink quote{};
    const char* stopColumn = nullptr;  // orders: the stop flag
    bool reversible = true;
    bool periodChecked = true;  // audits need opened books and a date on or after the opening date
    // commands and the server methods they come through
    const char* audit = nullptr;
    const char* auditMethod = nullptr;
    const char* unaudit = nullptr;
    const char* unauditMethod = nullptr;
    const char* stop = nullptr;
    // Bills that later bills quote (orders, and the purchase and sales bills their returns quote): when
    // audited, LEAVENUMbill starts at numbill and LEAVENUM, where the table has it, at this column (the
    // sales order keeps it in the bill unit, the purchase order in base units). A red reversal closes them.
    const char* openFrom = nullptr;
    const char* prefix = nullptr;     // the bill number prefix
    bool shared = false;              // the header table holds several bill types (told apart by BILLTYPEIDX)
    const MoneyBill* cash = nullptr;  // money bills: what their audit books
    // The bill also enters opening stock: while the books are not opened yet its audit needs neither
    // opened books nor a date on or after the opening date (it is the opening stock itself); once the
    // books are opened it is checked like every other bill. A closed month is refused either way.
    bool openingStock = false;
    KitColumns kit{};
    ProfitColumns profit{};
    CostLineColumns costLine{};
};

// Every bill type (the 16 goods bills, then the money bills); null for an unknown type.
const BillType* billType(int type);
const BillType* billTypes(int* count);
// The goods bills (rows with goods columns); null for another type.
const BillType* goodsBillType(int type);
const BillType* goodsBillTypes(int* count);
// The same rows as ranges: every bill type, and the goods bills.
std::span<const BillType> allBillTypes();
std::span<const BillType> allGoodsBillTypes();
// The money bills (rows with a money side); null for another type.
const BillType* moneyBillType(int type);

}  // namespace belq::server::posting
