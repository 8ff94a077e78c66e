#pragma once
// An uploaded workbook is read in a child process of the server's own program, never in the server: the
// .xls library it rests on can crash on a damaged file, and a crash in the server would end every
// session. The child reads the sheet and writes it to its standard output; a child that crashes, runs
// past its time or answers something else is a workbook that could not be read, told in the system's
// words, and the server goes on.

#include "XlsSheet.h"

#include <QString>

namespace belq::server {

// The first argument that makes the server's program the reader child: `AppServer --read-sheet PATH SHEET`.
inline constexpr const char* kReadSheetArgument = "--read-sheet";

// Reads the worksheet `sheet` of the workbook at `path` in a child process (as xls::readSheet does).
// False with the text a user reads when the workbook cannot be read or the child failed.
bool readSheetApart(const QString& path, const QString& sheet, xls::SheetTable* out, QString* error);

// The child's whole work (main calls it when argv[1] is kReadSheetArgument); answers its exit code.
int readSheetChild(int argc, char** argv);

}  // namespace belq::server
