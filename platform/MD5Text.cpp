/*
 * Computes the client's password digest. Each character becomes its GBK code and is packed one per
 * byte into little-endian 32-bit words. The words are padded with a 0x80 marker and the bit
 * length, then run block by block through the MD5 compression from the standard starting state.
 * MD5Text prints either all four state words or only B and C as upper-case hex.
 */
#include "MD5Text.h"

#include <QTextCodec>

namespace belq {

namespace {

QTextCodec* gbk() {
    // Looked up once and kept, so every conversion below shares it.
    static QTextCodec* codec = QTextCodec::codecForName("GBK");
    return codec;
}

// c always comes from kS, which holds 4 to 23, so neither shift reaches 32.
inline uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

constexpr uint32_t kK[64] = {0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1,
                             0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453,
                             0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942,
                             0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
                             0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d,
                             0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// One compression of a 16-word block in 64 steps, in four groups of 16, each with its own mixing
// function and word order g; step 17 reads word (5*17+1)%16 = 6. The result is added to state,
// which chains the blocks.
void block(uint32_t state[4], const uint32_t* x) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t tmp = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kK[i] + x[g], kS[i]);
        a = tmp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Eight hex digits of the word's bytes in little-endian order.
QString wordToHex(uint32_t w) {
    QString s;
    for (int i = 0; i < 4; ++i) s += QStringLiteral("%1").arg((w >> (8 * i)) & 0xff, 2, 16, QLatin1Char('0'));
    return s;
}

}  // namespace

uint16_t CharCode(QChar c) {
    const QByteArray bytes = gbk()->fromUnicode(QString(c));
    // A one-byte code, such as an ASCII letter, is its byte value: 'A' gives 65.
    if (bytes.size() == 1) return uint8_t(bytes[0]);
    if (bytes.size() >= 2) return uint16_t(uint8_t(bytes[0]) * 256 + uint8_t(bytes[1]));
    return '?';
}

std::vector<uint32_t> MD5PrepareBlocks(const QString& utf16) {
    const uint32_t n = uint32_t(utf16.size());
    // Whole 16-word (64-byte) blocks with room for n bytes, the marker and the 8-byte length: n =
    // 3 needs one block, n = 56 needs two, since 56 + 1 + 8 exceeds 64.
    const size_t words = size_t((n + 8) / 64 + 1) * 16;
    std::vector<uint32_t> w(words, 0);
    for (uint32_t i = 0; i < n; ++i) {
        const int16_t code = int16_t(CharCode(utf16.at(int(i))));
        // The code is sign-extended through int16_t before it is shifted into its byte position.
        const uint32_t widened = uint32_t(int32_t(code));
        w[i / 4] |= widened << (8 * (i % 4));
    }
    w[n / 4] |= uint32_t(0x80) << (8 * (n % 4));
    // The length in bits goes into the last two words, low part first: 3 characters give 24 and 0.
    w[words - 2] = n * 8;
    w[words - 1] = n >> 29;
    return w;
}

std::vector<uint32_t> MD5PrepareText(const QString& text) {
    // Characters outside the code page come back as '?', as the 8-bit text would hold them.
    QTextCodec::ConverterState state(QTextCodec::DefaultConversion);
    const QByteArray ansi = gbk()->fromUnicode(text.constData(), int(text.size()), &state);
    return MD5PrepareBlocks(gbk()->toUnicode(ansi));
}

QString MD5Text(const QString& text, bool full) {
    const std::vector<uint32_t> w = MD5PrepareText(text);
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // Only whole 16-word blocks are compressed; MD5PrepareBlocks always yields a multiple of 16
    // words.
    for (size_t i = 0; i + 16 <= w.size(); i += 16) block(state, w.data() + i);
    const QString out =
        full ? wordToHex(state[0]) + wordToHex(state[1]) + wordToHex(state[2]) + wordToHex(state[3]) : wordToHex(state[1]) + wordToHex(state[2]);
    return out.toUpper();
}

}  // namespace belq
