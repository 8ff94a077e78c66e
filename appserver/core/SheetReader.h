#pragma once
// An uploaded workbook is read in a child process of the server's own program, never in the server: the
// .xls library it rests on can crash on a damaged file, and a crash in the server would end every
// session. The child reads the sheet and writes it to its standard output; a child that crashes, runs
// past its time or answers something else is a workbook that could not be read, told in the system's
// words, and the server goes on.
//
// The child ends with the server: a stop ends every reader at once (stopSheetReaders), and a server that
// dies however it dies takes its readers with it (the child's death signal, set before it runs the
// program, on the end of the thread that started it; a child whose server was already gone by then
// ends itself). The server logs each reader's process number as it starts it.

#include "XlsSheet.h"

#include <QString>

namespace belq::server {

// The first argument that makes the server's program the reader child:
// `AppServer --read-sheet PATH SHEET SHOWN-NAME`.
inline constexpr const char* kReadSheetArgument = "--read-sheet";

// Reads the worksheet `sheet` of the workbook at `path` in a child process (as xls::readSheet does).
// False with the text a user reads when the workbook cannot be read or the child failed; the text names
// the file `shownName` (the user's name of the file the server keeps under a name of its own).
// A read may take up to its deadline (a hanging child): it never runs while the calling thread holds a
// database's writer (store/WriteQueue.h refuseUnderWriter throws), where every other write would wait.
bool readSheetApart(const QString& path, const QString& sheet, const QString& shownName, xls::SheetTable* out, QString* error);

// The child's whole work (main calls it when argv[1] is kReadSheetArgument); answers its exit code.
int readSheetChild(int argc, char** argv);

// The server stops: every reader child running is ended at once, its read refused in the system's words,
// and no reader starts any more.
void stopSheetReaders();

// How long a reader child may take to read a sheet before it is stopped and the workbook refused as
// unreadable (the server's --sheet-read-ms; 120 s unless set).
void setSheetReadDeadline(int ms);
int sheetReadDeadline();

// For the tests (the server's --test-hooks): a workbook uploaded under this name has a reader child that
// reads nothing and waits until its deadline stops it, as a reader hanging on a file would.
inline constexpr const char* kHangingSheetName = "belq-test-reader-hangs.xls";
void setSheetReaderTestHooks(bool on);

}  // namespace belq::server
