#include "pinyin/pinyin_core.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace {

// ---------------------------------------------------------------------------------------------------------
// Tables

// GB2312 level-1 block (0xB0A1-0xD7F9, ordered by reading): the codes at which the initial changes.
// The rows cover the whole span, so codes inside it that are no character still get the row's letter.
struct Level1Row {
    std::uint16_t first;
    std::uint16_t last;
    char letter;
};

constexpr Level1Row kLevel1[] = {
    {0xB0A1, 0xB0C4, 'a'}, {0xB0C5, 0xB2C0, 'b'}, {0xB2C1, 0xB4ED, 'c'}, {0xB4EE, 0xB6E9, 'd'},
    {0xB6EA, 0xB7A1, 'e'}, {0xB7A2, 0xB8C0, 'f'}, {0xB8C1, 0xB9FD, 'g'}, {0xB9FE, 0xBBF6, 'h'},
    {0xBBF7, 0xBFA5, 'j'}, {0xBFA6, 0xC0AB, 'k'}, {0xC0AC, 0xC2E7, 'l'}, {0xC2E8, 0xC4C2, 'm'},
    {0xC4C3, 0xC5B5, 'n'}, {0xC5B6, 0xC5BD, 'o'}, {0xC5BE, 0xC6D9, 'p'}, {0xC6DA, 0xC8BA, 'q'},
    {0xC8BB, 0xC8F5, 'r'}, {0xC8F6, 0xCBF9, 's'}, {0xCBFA, 0xCDD9, 't'}, {0xCDDA, 0xCEF3, 'w'},
    {0xCEF4, 0xD1B8, 'x'}, {0xD1B9, 0xD4D0, 'y'}, {0xD4D1, 0xD7F9, 'z'},
};

// GB2312 level-2 block (ordered by radical): one line per lead byte 0xD8-0xF7, one letter per second byte
// 0xA1-0xFE; '-' marks the 42 component characters (radicals), which have no initial and stay unchanged.
constexpr const char* kLevel2[32] = {
    /* 0xD8 */ "cjwgnspgcgne-y-b" "tyyzdxykygt-jnnj" "qmbsgzscyjsyy-pg" "kbzgy-ywykgkljsw" "kpjqhy-w-dzlsgmr" "ypywwcckznkyyg",
    /* 0xD9 */ "ttnjjeykkzytcjnm" "cylqlypyqfqrpzsl" "wbtgkjfyxjwzltbn" "cxjjjjzxdttsqzyc" "dxxhgck-phffss-y" "bgmxlpbyll-hlx",
    /* 0xDA */ "s-zm-jhsojnghdzq" "yklgjhxgqzhxqgke" "zzwyscscjxyeyxad" "zpmdssmzjzqjyzc-" "j-wqjbdzbxgznzcp" "whkxhqkmwfbpby",
    /* 0xDB */ "dtjzzkqhylygxfpt" "yjyyzpszlfchmqsh" "gmxxsxj--dcsbbqb" "efsjyhxwgzkpylqb" "gldlcctnmayddkss" "ngycsgxlyzaybn",
    /* 0xDC */ "ptsdkdylhgymylcx" "py-jndqjwxqxfyyf" "jlejpzrxccqwqqsb" "zkymgplbmjrqcfln" "ymyqmsqyrbcjthzt" "qfrxqhxmjjcjlx",
    /* 0xDD */ "xgjmshzkbswyemyl" "txfsydsglycjqxsj" "nqbsctyhbftdcyzd" "jwyghqfrxwckqkxe" "bptlpxjzsrmebwhj" "lbjslyysmdxlcl",
    /* 0xDE */ "qkxlhxjrzjmfqhxh" "wywsbhtrxxglhqhf" "nm-ykldyxzpwlgg-" "mtcfpajjzyljtyan" "jgbjplqgdzyqyaxb" "kysecjsznslyzh",
    /* 0xDF */ "zxlzcghpxzhznytd" "sbcjkdlzayfmydle" "bbgqyzkxgldndnys" "kjshdlyxbcghxypk" "dqmmzngmmclgwzsz" "xzjfznmlzzthcs",
    /* 0xE0 */ "ydbdllscddnlkjyk" "jsycjlkohqasdknh" "csganhdaashtcplc" "pqybsdmpjlpzjoql" "cdhjjysprchn-nnl" "hlyyqyhwzptczg",
    /* 0xE1 */ "wwmzffjqqqqyxacl" "bhkdjxdgmmydjxzl" "lsygxgkjrywzwycl" "zmssjzldbydcpcxy" "hlxchyzjq--qagmn" "yxpfrkssbjlyxy",
    /* 0xE2 */ "syglnscmhswwmnzj" "jlxxhchsy--ctxry" "cyxbyhcsmxjsznpw" "gpxxtaybgajcxly-" "dccwzocwkccsbnhc" "pdyznfcyytyckx",
    /* 0xE3 */ "kybsqkkytqqxfcwc" "hcykelzqbsqyjqcc" "lmthsywhmktlkjly" "cxwhyqqhtqk-pq-q" "scfymmdmgbwhwlgs" "llysdlmlxpthmj",
    /* 0xE4 */ "hwljzyhzjxhtxjlh" "xrswlwzjcbxmhzqx" "sdzpmgfcsglsxymq" "shxpjxwmyqksmypl" "rthbxftpmhyxlchl" "hlzylxgsssstcl",
    /* 0xE5 */ "sltclrpbhzhxyyfh" "b-gdmycnqqwlqhjj" "-ywjzyejjdhpblqx" "tqkwhlchqxagtlxl" "jxmsl-htzkzjecxj" "cjnmfby-sfywyb",
    /* 0xE6 */ "jzgnysdzsqyrsljp" "clpwxsdwejbjcbcn" "aytwgmpabclyqpcl" "zxsbnmsggfnzjjbz" "sfzyndxhplqkzczw" "alsbccjx-yzhwk",
    /* 0xE7 */ "ypsgxfzfcdkhjgxd" "lqfsgdslqwzkxtmh" "sbgzmjzrglyjbpml" "msxlzjqshzyj-zyd" "jwbmjklddpmjegxy" "hylxhlqyqhkycw",
    /* 0xE8 */ "cjmyyxnatjhyccxz" "pcqlbzwwytwbqcml" "pmyrjcccxfpznzzl" "jplxxyztzlgdldck" "lyrzzgqtgjhhgjlj" "axfgfjzslcfdqz",
    /* 0xE9 */ "lclgjdjcsnclljpj" "qdcclcjxmyzftsxg" "cgsbrzxjqqctzhgy" "qtjqqlzxjylylbcy" "amcstylpdjbyregk" "jzyzhlyszqlznw",
    /* 0xEA */ "czcllwjqjjjkdgjz" "olbbzppglghtgzxy" "ghzmycnqsycyhbhg" "xkamtxyxnbskyzzg" "jzlqjdfcjxdygjqj" "jpmgwgjjjpkqsb",
    /* 0xEB */ "gbmmcjssclpqpdxc" "dyyky-cjddyygywr" "hjrtgznyqldkljsz" "zgzqzjgdykshpzmt" "lcpwnjafyzdjcnmw" "escyglbtzcgmss",
    /* 0xEC */ "llyxqsxsbsjsbbsg" "ghfjlypmzjnlyywd" "qshzxtyywhmzyhyw" "dbxbtlmsyyyfsxjc" "-txxlhjhf-sxzqhf" "zmzcztqcxzxrtt",
    /* 0xED */ "djhnnyzqqmnqdmmg" "-ytxmjgdhcdyzbff" "allztdltfxmxqzdn" "gwqdbdczjdxbzgsq" "qddjcmbkzffxmkdm" "dsyyszcmljdsyn",
    /* 0xEE */ "sprskmkmpcklgdbq" "tfzswtfgglyplljz" "hgj-gypzltcsmcnb" "tjbqfkthbyzgkpbb" "ymtdssxtbnpdkley" "cjnyddykztdhqh",
    /* 0xEF */ "sdzsctarlltkzlge" "cllkjlqjaqnbdkkg" "hpjtzqksecshalqf" "mmgjnlyjbbtmlyzx" "dcjpldlpcqdhzycb" "zsczbzmsljflkr",
    /* 0xF0 */ "zjsnfrgjhxpdhyjy" "bzgdljcsezgxlblh" "yxtwmabchecmwyjy" "zlljjyhlg-djlsly" "gkdzpzxjyyzlwcxs" "zfgwyydlyhcljs",
    /* 0xF1 */ "cmbjhblyzlycblyd" "pdqysxqzbytdkyyj" "y-cnrjmpdjgklclj" "bctbjddbblblczqr" "ppxjcglzcshltolj" "nmdddlngkaqhqh",
    /* 0xF2 */ "jhykheznmshrp-qq" "jchgmfprxhjgdych" "ghlyrzqlcyqjnzsq" "tkqjymszswlcfqqq" "xyfggyptqwlmcrnf" "kkfsyylqbmqamm",
    /* 0xF3 */ "myxctpshcptxxzzs" "mphpshmclmldqfyq" "xszyjdjjzzhqpdsz" "glstjbckbxyqzjsg" "psxqzqzrqtbdkyxz" "khhgflbcsmdldg",
    /* 0xF4 */ "dzdblzyycxnncsyb" "zbfglzzxswmsccmq" "njqsbdqsjtxxmblt" "xzclzshzcxrqjgjy" "lxzfjphy-zqqydfq" "jjlzznzjcdgzyg",
    /* 0xF5 */ "ctxmzysctlkphtxh" "tlbjxjlxscdqxcbb" "tjfqzfsltjbtkqbx" "xjjljchczdbzjdcz" "jdcprnpqcjpfczlc" "lzxzdmxmphjsgz",
    /* 0xF6 */ "gszzqlylwtjpfsya" "xmcjbtzyycwmytcs" "jjlqcqlwzmalbxyf" "bpnlsfhtgjwejjxx" "glljstgshjqlzfkc" "gnndszfdeqfhbs",
    /* 0xF7 */ "aqtgylbxmmygszld" "ydqmjjrgbjtkgdhg" "kblqkbdmbylxwcxy" "ttybkmrtjzxqjbhl" "mhmjjzmqasldcyxy" "qdlqcafywyxqhz",
};

constexpr unsigned kLow = 0xA1;              // lowest byte that takes part in a pair
constexpr unsigned kSpan = 0x100 - kLow;     // 95 possible values of each byte of a pair

constexpr std::size_t litLen(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Initial per pair (lead, trail), both in 0xA1-0xFF; 0 where the pair stays unchanged.
constexpr std::array<unsigned char, kSpan * kSpan> buildPairTable() {
    std::array<unsigned char, kSpan * kSpan> t{};
    for (unsigned lead = kLow; lead <= 0xFF; ++lead) {
        for (unsigned trail = kLow; trail <= 0xFF; ++trail) {
            const unsigned code = lead * 256 + trail;
            unsigned char letter = 0;
            for (const Level1Row& row : kLevel1) {
                if (code >= row.first && code <= row.last) letter = static_cast<unsigned char>(row.letter);
            }
            if (letter == 0 && lead >= 0xD8 && lead <= 0xF7 && trail <= 0xFE) {
                const char c = kLevel2[lead - 0xD8][trail - kLow];
                if (c != '-') letter = static_cast<unsigned char>(c);
            }
            t[(lead - kLow) * kSpan + (trail - kLow)] = letter;
        }
    }
    return t;
}

constexpr bool level2LinesComplete() {
    for (const char* line : kLevel2) {
        if (litLen(line) != 94) return false;
    }
    return true;
}
static_assert(level2LinesComplete(), "each level-2 line holds 94 cells");
static_assert(kLevel1[0].first == 0xB0A1 && kLevel1[22].last == 0xD7F9, "level-1 span");

constexpr auto kPairTable = buildPairTable();

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// ---------------------------------------------------------------------------------------------------------
// iconv helpers. Each thread keeps its own descriptors (an iconv_t must not be shared between threads);
// they are reset before every use and closed when the thread ends.

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

constexpr const char* kGbk = "CP936";
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* kUtf16 = "UTF-16BE";
#else
constexpr const char* kUtf16 = "UTF-16LE";
#endif

// Length of the GBK character starting at p that did not decode: a lead byte takes a following trail
// byte (0x40-0xFE except 0x7F) with it, anything else stands alone.
std::size_t badGbkLength(const unsigned char* p, std::size_t left) {
    if (p[0] >= 0x81 && p[0] <= 0xFE && left >= 2 && p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F) return 2;
    return 1;
}

// Decodes GBK to the encoding of cd, appending to out (a byte container). Undecodable characters become
// the replacement bytes repl[0..replLen).
template <typename Bytes>
void decodeGbk(Iconv& cd, std::string_view gbk, Bytes& out, const char* repl, std::size_t replLen,
               std::size_t maxPerByte) {
    cd.reset();
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    std::size_t used = out.size();
    out.resize(used + gbk.size() * maxPerByte + 8);
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(out.data()) + used;
        std::size_t dstLeft = out.size() - used;
        const std::size_t r = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ or EINVAL (truncated character at the end): replace and go on after it.
        const std::size_t skip = badGbkLength(reinterpret_cast<const unsigned char*>(in), inLeft);
        in += skip;
        inLeft -= skip;
        if (out.size() - used < replLen) out.resize(out.size() * 2 + 16);
        std::memcpy(reinterpret_cast<char*>(out.data()) + used, repl, replLen);
        used += replLen;
        cd.reset();
    }
    out.resize(used);
}

// Length of the UTF-8 sequence at p when it is well formed, else 1 (the byte is copied as it is).
std::size_t utf8Length(const unsigned char* p, std::size_t left) {
    std::size_t n = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF) n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4) n = 4;
    if (n == 1 || n > left) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

// -------------------------------------------------------------------------------------------------------------
// Conversion

extern "C" size_t pindrel_hz_to_py(const unsigned char* in, size_t len, unsigned char* out) {
    // A byte above 0xA0 waits for a partner; since any byte at or below 0xA0 cancels it and the end drops
    // it, a run of such bytes converts as consecutive pairs, and an odd last byte of the run is dropped.
    size_t i = 0;
    size_t o = 0;
    while (i < len) {
        // Eight plain ASCII bytes at a time.
        while (i + 8 <= len) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            if (w & kHighBits) break;
            std::memcpy(out + o, &w, 8);
            i += 8;
            o += 8;
        }
        if (i >= len) break;
        const unsigned lead = in[i];
        if (lead <= 0xA0) {
            out[o++] = static_cast<unsigned char>(lead);
            ++i;
            continue;
        }
        if (i + 1 >= len) break;  // lone byte at the end
        const unsigned trail = in[i + 1];
        if (trail <= 0xA0) {  // pending byte dropped, the low byte is copied
            out[o++] = static_cast<unsigned char>(trail);
            i += 2;
            continue;
        }
        const unsigned char letter = kPairTable[(lead - kLow) * kSpan + (trail - kLow)];
        // o <= i always holds, so out[o + 1] is inside the buffer; it is overwritten next when a letter
        // was written.
        out[o] = letter ? letter : static_cast<unsigned char>(lead);
        out[o + 1] = static_cast<unsigned char>(trail);
        o += letter ? 1 : 2;
        i += 2;
    }
    return o;
}

std::u16string pindrel_gbk_to_utf16(std::string_view gbk) {
    thread_local Iconv dec(kUtf16, kGbk);
    std::u16string out;
    if (!dec.ok()) {  // no GBK converter installed: keep ASCII, replace the rest
        for (unsigned char c : gbk) out.push_back(c < 0x80 ? char16_t(c) : u'?');
        return out;
    }
    // Work in bytes, then move into the UTF-16 string.
    std::string bytes;
    const char16_t q = u'?';
    decodeGbk(dec, gbk, bytes, reinterpret_cast<const char*>(&q), sizeof q, 2);
    out.resize(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::string pindrel_gbk_to_utf8(std::string_view gbk) {
    thread_local Iconv dec("UTF-8", kGbk);
    std::string out;
    if (!dec.ok()) {
        for (unsigned char c : gbk) out.push_back(c < 0x80 ? char(c) : '?');
        return out;
    }
    decodeGbk(dec, gbk, out, "?", 1, 3);
    return out;
}

std::string pindrel_initials_utf8(std::string_view utf8) {
    thread_local Iconv enc(kGbk, "UTF-8");
    std::string result;
    result.reserve(utf8.size());
    if (!enc.ok()) {  // no GBK converter: only the pass-through rules can apply
        std::string tmp(utf8);
        tmp.resize(pindrel_hz_to_py(reinterpret_cast<const unsigned char*>(tmp.data()), tmp.size(),
                                    reinterpret_cast<unsigned char*>(tmp.data())));
        return tmp;
    }

    std::string gbk;  // GBK bytes of the current run of representable characters
    auto flush = [&] {
        if (gbk.empty()) return;
        auto* p = reinterpret_cast<unsigned char*>(gbk.data());
        gbk.resize(pindrel_hz_to_py(p, gbk.size(), p));
        result += pindrel_gbk_to_utf8(gbk);
        gbk.clear();
    };

    enc.reset();
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    std::string buf(utf8.size() * 2 + 16, '\0');
    while (inLeft > 0) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        const std::size_t r = iconv(enc.get(), &in, &inLeft, &dst, &dstLeft);
        const int err = errno;
        gbk.append(buf.data(), buf.size() - dstLeft);
        if (r != static_cast<std::size_t>(-1)) break;
        if (err == E2BIG) continue;
        // EILSEQ (not representable in GBK, or not UTF-8) or EINVAL (truncated at the end).
        flush();
        const std::size_t n = utf8Length(reinterpret_cast<const unsigned char*>(in), inLeft);
        result.append(in, n);
        in += n;
        inLeft -= n;
        enc.reset();
    }
    flush();
    return result;
}
