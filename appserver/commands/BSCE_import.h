#pragma once
// The Excel import of goods on the server. The client sends the workbook itself; the server keeps it
// in a temporary file of its own naming and reads the goods sheet (in a reader child, core/SheetReader.h)
// before the command's transaction opens, so that a slow or hanging read holds no other write of the set;
// inside the transaction it puts the rows into the work table GoodTemp, checks every row, and writes the missing units, the goods with their pinyin codes,
// their base-unit rows, one stock row per warehouse and one opening stock-ledger row per stock row, all inside the caller's transaction. The empty stock rows
// are the system's, written whatever the caller's grants (store/WriteScope.h, SystemRows); the opening stock in the first warehouse is his, refused naming the
// warehouse when he may not use it. GoodTemp is emptied before the command ends, whatever the outcome, so no staged row is ever seen by another command or
// imported twice.

#include "Variant.h"
#include "XlsSheet.h"

#include <QString>

#include <sqlite3.h>

namespace belq::server {

// What an import answered besides a refusal text.
enum GoodsImportStatus : int {
    kGoodsImported = 0,      // everything was written; `rows` is empty
    kGoodsRejected = -1,     // rows failed the checks; `rows` = 编号 (sheet row), 错误描述; nothing written
    kGoodsAskSpecific = 99,  // goods costed by batch need the user's consent; `rows` = 序号, 货品名称; nothing written
};

// Reads the goods sheet of the workbook at `path` (a file of the server's own naming) in a reader child;
// a refusal names the file as the user knows it, `shownName`. Never under a writer (it throws
// WriterHeld there, store/WriteQueue.h).
bool readGoodsSheet(const QString& path, const QString& shownName, xls::SheetTable* out, QString* error);

struct GoodsImportRequest {
    xls::SheetTable sheet;          // the goods sheet as read (readGoodsSheet)
    int64_t sortIdx = 0;            // the leaf goods category of the new goods
    bool goOnWithSpecific = false;  // the user agreed that goods costed by batch start with no stock
    QString user;                   // the session's user name (audit columns)
    bool perWarehouse = false;      // the account set costs per warehouse
};

struct GoodsImportResult {
    int status = kGoodsImported;
    DataPacket rows;
    int goods = 0;      // goods written
    int newUnits = 0;   // units added to BEIM_UNIT
    int stockRows = 0;  // BEIM_STOINFOR rows written (as many StorLog rows)
};

// Runs the whole goods import of the sheet read inside the caller's immediate transaction. False with the
// refusal text (no such category or not a leaf, no warehouse, a missing column, no data rows); the
// caller rolls back. Throws DbError.
bool importGoods(sqlite3* db, const GoodsImportRequest& request, GoodsImportResult* result, QString* error);

}  // namespace belq::server
