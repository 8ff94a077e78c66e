/* Pindrel: pinyin initials of GBK text, plus the library's self description and a network adapter's
 * hardware address. Plain C interface; these four functions are the only symbols the library exports.
 *
 * Every function answers a new UTF-16 text (host byte order, terminated by a 0 unit) allocated with
 * malloc(); the caller owns it and releases it with free(). NULL is answered only when memory runs out.
 */
#ifndef PINDREL_H
#define PINDREL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* Pinyin initials of the GBK (code page 936) text text[0..len): each GB2312 Chinese character becomes the
 * lower-case first letter of its reading, bytes at or below 0xA0 pass through, other double-byte
 * characters stay as they are, and a byte above 0xA0 without a partner is dropped. The result is decoded
 * from code page 936 ('?' for bytes that do not decode). text may be NULL when len is 0. When out_len is
 * not NULL it receives the number of UTF-16 units before the terminating 0 (the text may hold 0 units
 * of its own when the input held 0 bytes). */
char16_t* HzToPy(const char* text, size_t len, size_t* out_len);

/* Hardware address of the network adapter at position index (from 0) as "XX-XX-XX-XX-XX-XX" in upper-case
 * hexadecimal. Adapters are the interfaces with a 6-byte hardware address other than the loopback and
 * all-zero addresses, ordered by interface index. Empty text for a negative index, an index without an
 * adapter, or when the interfaces cannot be read. The index defaults to 0 by convention. */
char16_t* GetNetMac(int32_t index);

/* "1.0.0.3 ~ 20050204" */
char16_t* GetVersion(void);

/* The declarations of the four functions, separated by carriage returns (0x0D) without line feeds. */
char16_t* GetDescription(void);

#ifdef __cplusplus
}
#endif

#endif /* PINDREL_H */
