// Pinyin initials of GBK text: the conversion behind the Pindrel library, the SQL function of the
// application server and the client's search-code wrapper. No Qt; safe to call from any thread.
#ifndef PINDREL_PINYIN_CORE_H
#define PINDREL_PINYIN_CORE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Converts the GBK text in[0..len) to its pinyin initials and writes the result to out, which must have
// room for len bytes (the result is never longer than the input). Returns the number of bytes of the
// result; bytes of out past it may have been overwritten. out may be the same buffer as in.
//
// Bytes at or below 0xA0 are copied and cancel a pending byte. A byte above 0xA0 waits for the next byte;
// if that one is above 0xA0 too, the pair becomes the lower-case initial of the character (GB2312 level-1
// and level-2 characters) or is copied unchanged (symbols, radicals, other codes). A byte above 0xA0 that
// finds no partner (followed by a byte at or below 0xA0, or at the end) is dropped.
//
// On x86-64 processors with AVX-512 (BW, VBMI, VBMI2) long texts take a vector path with the same result.
size_t pindrel_hz_to_py(const unsigned char* in, size_t len, unsigned char* out);

// The same conversion, always byte by byte.
size_t pindrel_hz_to_py_portable(const unsigned char* in, size_t len, unsigned char* out);

#ifdef __cplusplus
}  // extern "C"

#include <string>
#include <string_view>

// UTF-8 in, UTF-8 out: the text is encoded to GBK (code page 936), converted with pindrel_hz_to_py and
// decoded again.
// - A character that GBK cannot represent is copied to the result unchanged, and it separates the text
//   around it like a single-byte character would (a byte left pending before it is dropped).
// - Bytes that are not valid UTF-8 are copied unchanged.
// - GBK bytes of the result that do not decode (for instance a trail byte whose lead byte was dropped)
//   become '?', one per undecodable character, as the code-page conversion of the desktop system does.
std::string pindrel_initials_utf8(std::string_view utf8);

// Decodes GBK (code page 936) bytes to UTF-16 with the same '?' rule as above. Used by the library
// export, which answers UTF-16 text. The decoding is a table read once from the system's converter.
std::u16string pindrel_gbk_to_utf16(std::string_view gbk);

// The same into out, which must have room for len units; returns the number of units written.
size_t pindrel_gbk_decode_utf16(const unsigned char* gbk, size_t len, char16_t* out);

// The same decoding to UTF-8.
std::string pindrel_gbk_to_utf8(std::string_view gbk);

#endif  // __cplusplus

#endif  // PINDREL_PINYIN_CORE_H
