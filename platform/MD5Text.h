#pragma once
// The client's password digest: the MD5 compression over its own feed of the text, one byte
// position per character of the text in the GBK code page (see MD5PrepareBlocks).

#include <QString>

#include <cstdint>
#include <vector>

namespace belq {

// Digest of the text: 32 upper-case hex digits when full, else the 16 digits of the words B and C.
QString MD5Text(const QString& text, bool full = false);

// The GBK code of one UTF-16 character: one byte b gives b, two bytes give lead * 256 + trail.
// A character GBK cannot hold becomes '?'.
uint16_t CharCode(QChar c);

// The text through the GBK code page and back, then MD5PrepareBlocks.
std::vector<uint32_t> MD5PrepareText(const QString& text);
// The padded word array of a UTF-16 text.
std::vector<uint32_t> MD5PrepareBlocks(const QString& utf16);

}  // namespace belq
