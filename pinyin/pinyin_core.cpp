#include "pinyin/pinyin_core.h"

#include <iconv.h>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    {0xB0A1, 0xB0C4, 'a'}, {0xB0C5, 0xB2C0, 'b'}, {0xB2C1, 0xB4ED, 'c'}, {0xB4EE, 0xB6E9, 'd'}, {0xB6EA, 0xB7A1, 'e'}, {0xB7A2, 0xB8C0, 'f'},
    {0xB8C1, 0xB9FD, 'g'}, {0xB9FE, 0xBBF6, 'h'}, {0xBBF7, 0xBFA5, 'j'}, {0xBFA6, 0xC0AB, 'k'}, {0xC0AC, 0xC2E7, 'l'}, {0xC2E8, 0xC4C2, 'm'},
    {0xC4C3, 0xC5B5, 'n'}, {0xC5B6, 0xC5BD, 'o'}, {0xC5BE, 0xC6D9, 'p'}, {0xC6DA, 0xC8BA, 'q'}, {0xC8BB, 0xC8F5, 'r'}, {0xC8F6, 0xCBF9, 's'},
    {0xCBFA, 0xCDD9, 't'}, {0xCDDA, 0xCEF3, 'w'}, {0xCEF4, 0xD1B8, 'x'}, {0xD1B9, 0xD4D0, 'y'}, {0xD4D1, 0xD7F9, 'z'},
};

// GB2312 level-2 block (ordered by radical): one line per lead byte 0xD8-0xF7, one letter per second byte
// 0xA1-0xFE; '-' marks the 42 component characters (radicals), which have no initial and stay unchanged.
constexpr const char* kLevel2[32] = {
    /* 0xD8 */
    "cjwgnspgcgne-y-b"
    "tyyzdxykygt-jnnj"
    "qmbsgzscyjsyy-pg"
    "kbzgy-ywykgkljsw"
    "kpjqhy-w-dzlsgmr"
    "ypywwcckznkyyg",
    /* 0xD9 */
    "ttnjjeykkzytcjnm"
    "cylqlypyqfqrpzsl"
    "wbtgkjfyxjwzltbn"
    "cxjjjjzxdttsqzyc"
    "dxxhgck-phffss-y"
    "bgmxlpbyll-hlx",
    /* 0xDA */
    "s-zm-jhsojnghdzq"
    "yklgjhxgqzhxqgke"
    "zzwyscscjxyeyxad"
    "zpmdssmzjzqjyzc-"
    "j-wqjbdzbxgznzcp"
    "whkxhqkmwfbpby",
    /* 0xDB */
    "dtjzzkqhylygxfpt"
    "yjyyzpszlfchmqsh"
    "gmxxsxj--dcsbbqb"
    "efsjyhxwgzkpylqb"
    "gldlcctnmayddkss"
    "ngycsgxlyzaybn",
    /* 0xDC */
    "ptsdkdylhgymylcx"
    "py-jndqjwxqxfyyf"
    "jlejpzrxccqwqqsb"
    "zkymgplbmjrqcfln"
    "ymyqmsqyrbcjthzt"
    "qfrxqhxmjjcjlx",
    /* 0xDD */
    "xgjmshzkbswyemyl"
    "txfsydsglycjqxsj"
    "nqbsctyhbftdcyzd"
    "jwyghqfrxwckqkxe"
    "bptlpxjzsrmebwhj"
    "lbjslyysmdxlcl",
    /* 0xDE */
    "qkxlhxjrzjmfqhxh"
    "wywsbhtrxxglhqhf"
    "nm-ykldyxzpwlgg-"
    "mtcfpajjzyljtyan"
    "jgbjplqgdzyqyaxb"
    "kysecjsznslyzh",
    /* 0xDF */
    "zxlzcghpxzhznytd"
    "sbcjkdlzayfmydle"
    "bbgqyzkxgldndnys"
    "kjshdlyxbcghxypk"
    "dqmmzngmmclgwzsz"
    "xzjfznmlzzthcs",
    /* 0xE0 */
    "ydbdllscddnlkjyk"
    "jsycjlkohqasdknh"
    "csganhdaashtcplc"
    "pqybsdmpjlpzjoql"
    "cdhjjysprchn-nnl"
    "hlyyqyhwzptczg",
    /* 0xE1 */
    "wwmzffjqqqqyxacl"
    "bhkdjxdgmmydjxzl"
    "lsygxgkjrywzwycl"
    "zmssjzldbydcpcxy"
    "hlxchyzjq--qagmn"
    "yxpfrkssbjlyxy",
    /* 0xE2 */
    "syglnscmhswwmnzj"
    "jlxxhchsy--ctxry"
    "cyxbyhcsmxjsznpw"
    "gpxxtaybgajcxly-"
    "dccwzocwkccsbnhc"
    "pdyznfcyytyckx",
    /* 0xE3 */
    "kybsqkkytqqxfcwc"
    "hcykelzqbsqyjqcc"
    "lmthsywhmktlkjly"
    "cxwhyqqhtqk-pq-q"
    "scfymmdmgbwhwlgs"
    "llysdlmlxpthmj",
    /* 0xE4 */
    "hwljzyhzjxhtxjlh"
    "xrswlwzjcbxmhzqx"
    "sdzpmgfcsglsxymq"
    "shxpjxwmyqksmypl"
    "rthbxftpmhyxlchl"
    "hlzylxgsssstcl",
    /* 0xE5 */
    "sltclrpbhzhxyyfh"
    "b-gdmycnqqwlqhjj"
    "-ywjzyejjdhpblqx"
    "tqkwhlchqxagtlxl"
    "jxmsl-htzkzjecxj"
    "cjnmfby-sfywyb",
    /* 0xE6 */
    "jzgnysdzsqyrsljp"
    "clpwxsdwejbjcbcn"
    "aytwgmpabclyqpcl"
    "zxsbnmsggfnzjjbz"
    "sfzyndxhplqkzczw"
    "alsbccjx-yzhwk",
    /* 0xE7 */
    "ypsgxfzfcdkhjgxd"
    "lqfsgdslqwzkxtmh"
    "sbgzmjzrglyjbpml"
    "msxlzjqshzyj-zyd"
    "jwbmjklddpmjegxy"
    "hylxhlqyqhkycw",
    /* 0xE8 */
    "cjmyyxnatjhyccxz"
    "pcqlbzwwytwbqcml"
    "pmyrjcccxfpznzzl"
    "jplxxyztzlgdldck"
    "lyrzzgqtgjhhgjlj"
    "axfgfjzslcfdqz",
    /* 0xE9 */
    "lclgjdjcsnclljpj"
    "qdcclcjxmyzftsxg"
    "cgsbrzxjqqctzhgy"
    "qtjqqlzxjylylbcy"
    "amcstylpdjbyregk"
    "jzyzhlyszqlznw",
    /* 0xEA */
    "czcllwjqjjjkdgjz"
    "olbbzppglghtgzxy"
    "ghzmycnqsycyhbhg"
    "xkamtxyxnbskyzzg"
    "jzlqjdfcjxdygjqj"
    "jpmgwgjjjpkqsb",
    /* 0xEB */
    "gbmmcjssclpqpdxc"
    "dyyky-cjddyygywr"
    "hjrtgznyqldkljsz"
    "zgzqzjgdykshpzmt"
    "lcpwnjafyzdjcnmw"
    "escyglbtzcgmss",
    /* 0xEC */
    "llyxqsxsbsjsbbsg"
    "ghfjlypmzjnlyywd"
    "qshzxtyywhmzyhyw"
    "dbxbtlmsyyyfsxjc"
    "-txxlhjhf-sxzqhf"
    "zmzcztqcxzxrtt",
    /* 0xED */
    "djhnnyzqqmnqdmmg"
    "-ytxmjgdhcdyzbff"
    "allztdltfxmxqzdn"
    "gwqdbdczjdxbzgsq"
    "qddjcmbkzffxmkdm"
    "dsyyszcmljdsyn",
    /* 0xEE */
    "sprskmkmpcklgdbq"
    "tfzswtfgglyplljz"
    "hgj-gypzltcsmcnb"
    "tjbqfkthbyzgkpbb"
    "ymtdssxtbnpdkley"
    "cjnyddykztdhqh",
    /* 0xEF */
    "sdzsctarlltkzlge"
    "cllkjlqjaqnbdkkg"
    "hpjtzqksecshalqf"
    "mmgjnlyjbbtmlyzx"
    "dcjpldlpcqdhzycb"
    "zsczbzmsljflkr",
    /* 0xF0 */
    "zjsnfrgjhxpdhyjy"
    "bzgdljcsezgxlblh"
    "yxtwmabchecmwyjy"
    "zlljjyhlg-djlsly"
    "gkdzpzxjyyzlwcxs"
    "zfgwyydlyhcljs",
    /* 0xF1 */
    "cmbjhblyzlycblyd"
    "pdqysxqzbytdkyyj"
    "y-cnrjmpdjgklclj"
    "bctbjddbblblczqr"
    "ppxjcglzcshltolj"
    "nmdddlngkaqhqh",
    /* 0xF2 */
    "jhykheznmshrp-qq"
    "jchgmfprxhjgdych"
    "ghlyrzqlcyqjnzsq"
    "tkqjymszswlcfqqq"
    "xyfggyptqwlmcrnf"
    "kkfsyylqbmqamm",
    /* 0xF3 */
    "myxctpshcptxxzzs"
    "mphpshmclmldqfyq"
    "xszyjdjjzzhqpdsz"
    "glstjbckbxyqzjsg"
    "psxqzqzrqtbdkyxz"
    "khhgflbcsmdldg",
    /* 0xF4 */
    "dzdblzyycxnncsyb"
    "zbfglzzxswmsccmq"
    "njqsbdqsjtxxmblt"
    "xzclzshzcxrqjgjy"
    "lxzfjphy-zqqydfq"
    "jjlzznzjcdgzyg",
    /* 0xF5 */
    "ctxmzysctlkphtxh"
    "tlbjxjlxscdqxcbb"
    "tjfqzfsltjbtkqbx"
    "xjjljchczdbzjdcz"
    "jdcprnpqcjpfczlc"
    "lzxzdmxmphjsgz",
    /* 0xF6 */
    "gszzqlylwtjpfsya"
    "xmcjbtzyycwmytcs"
    "jjlqcqlwzmalbxyf"
    "bpnlsfhtgjwejjxx"
    "glljstgshjqlzfkc"
    "gnndszfdeqfhbs",
    /* 0xF7 */
    "aqtgylbxmmygszld"
    "ydqmjjrgbjtkgdhg"
    "kblqkbdmbylxwcxy"
    "ttybkmrtjzxqjbhl"
    "mhmjjzmqasldcyxy"
    "qdlqcafywyxqhz",
};

constexpr unsigned kLow = 0xA1;           // lowest byte that takes part in a pair
constexpr unsigned kSpan = 0x100 - kLow;  // 95 possible values of each byte of a pair

constexpr std::size_t litLen(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Initial per pair (lead, trail), both in 0xA1-0xFF; 0 where the pair stays unchanged. Four spare bytes at
// the end let the vector path read a 32-bit word at the last entry.
constexpr std::size_t kPairTableSize = kSpan * kSpan + 4;

constexpr std::array<unsigned char, kPairTableSize> buildPairTable() {
    std::array<unsigned char, kPairTableSize> t{};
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

alignas(64) constexpr auto kPairTable = buildPairTable();

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The level-1 block per lead byte 0xB0-0xD7, for the vector path: the row (index into kLevel1, or 23 for
// "no initial") of the second byte 0xA1, and the at most two second bytes after which the next row begins
// (0xFF: none). 64 entries each, so one byte permute looks them up.
constexpr unsigned kLevel1Lead = 0xB0;
constexpr unsigned kLevel1Leads = 0xD7 - kLevel1Lead + 1;
constexpr unsigned kNoRow = sizeof kLevel1 / sizeof kLevel1[0];

struct Level1LeadTables {
    std::array<unsigned char, 64> firstRow{};
    std::array<unsigned char, 64> step1{};
    std::array<unsigned char, 64> step2{};
    std::array<unsigned char, 64> letter{};  // by row; 0 for kNoRow
    bool fits = true;                        // no lead byte has more than two row changes
};

constexpr unsigned rowOf(unsigned code) {
    for (unsigned r = 0; r < kNoRow; ++r)
        if (code >= kLevel1[r].first && code <= kLevel1[r].last) return r;
    return kNoRow;
}

constexpr Level1LeadTables buildLevel1LeadTables() {
    Level1LeadTables t{};
    for (unsigned r = 0; r < kNoRow; ++r) t.letter[r] = static_cast<unsigned char>(kLevel1[r].letter);
    for (unsigned i = 0; i < 64; ++i) {
        t.step1[i] = t.step2[i] = 0xFF;
        if (i >= kLevel1Leads) continue;
        const unsigned lead = kLevel1Lead + i;
        t.firstRow[i] = static_cast<unsigned char>(rowOf(lead * 256 + kLow));
        unsigned changes = 0;
        for (unsigned trail = kLow + 1; trail <= 0xFF; ++trail) {
            const unsigned row = rowOf(lead * 256 + trail);
            if (row == rowOf(lead * 256 + trail - 1)) continue;
            // Rows only go up by one inside a lead byte (or end once at the span's end).
            if (row != (changes == 0 ? t.firstRow[i] : rowOf(lead * 256 + trail - 1)) + 1u) t.fits = false;
            if (changes == 0)
                t.step1[i] = static_cast<unsigned char>(trail - 1);
            else if (changes == 1)
                t.step2[i] = static_cast<unsigned char>(trail - 1);
            else
                t.fits = false;
            ++changes;
        }
    }
    return t;
}

constexpr Level1LeadTables kLevel1ByLead = buildLevel1LeadTables();
static_assert(kLevel1ByLead.fits, "each level-1 lead byte holds at most two row changes, one row apart");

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
void decodeGbk(Iconv& cd, std::string_view gbk, Bytes& out, const char* repl, std::size_t replLen, std::size_t maxPerByte) {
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
    if (p[0] >= 0xC2 && p[0] <= 0xDF)
        n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF)
        n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4)
        n = 4;
    if (n == 1 || n > left) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

// -------------------------------------------------------------------------------------------------------------
// Conversion

namespace {

// The byte-at-a-time conversion of in[i..len) to out[o..), for input that starts outside a pair.
size_t hzToPyScalar(const unsigned char* in, size_t len, unsigned char* out, size_t i, size_t o) {
    // A byte above 0xA0 waits for a partner; since any byte at or below 0xA0 cancels it and the end drops
    // it, a run of such bytes converts as consecutive pairs, and an odd last byte of the run is dropped.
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

#if defined(__x86_64__) && defined(__GNUC__)
#define PINDREL_HAVE_VECTOR_PATH 1
// The compiler's AVX-512 headers trip this warning on their own undefined-vector helpers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define PINDREL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

// Initials of up to 16 pairs given by their first and second bytes; 0 for pairs that stay unchanged.
PINDREL_AVX512 inline __m128i lookupInitials(__m128i leads, __m128i trails, unsigned n) {
    const __m512i idx =
        _mm512_sub_epi32(_mm512_add_epi32(_mm512_mullo_epi32(_mm512_cvtepu8_epi32(leads), _mm512_set1_epi32(kSpan)), _mm512_cvtepu8_epi32(trails)),
                         _mm512_set1_epi32(kLow * kSpan + kLow));
    const __mmask16 active = static_cast<__mmask16>(n >= 16 ? 0xFFFFu : (1u << n) - 1u);
    const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), active, idx, kPairTable.data(), 1);
    return _mm512_cvtepi32_epi8(words);
}

// The same for up to 8 pairs, with a narrower gather.
PINDREL_AVX512 inline __m128i lookupInitials8(__m128i leads, __m128i trails, unsigned n) {
    const __m256i idx =
        _mm256_sub_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvtepu8_epi32(leads), _mm256_set1_epi32(kSpan)), _mm256_cvtepu8_epi32(trails)),
                         _mm256_set1_epi32(kLow * kSpan + kLow));
    const __mmask8 active = static_cast<__mmask8>((1u << n) - 1u);
    const __m256i words = _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), active, idx, kPairTable.data(), 1);
    return _mm256_cvtepi32_epi8(words);
}

// The constants of the block analysis.
struct BlockTables {
    __m512i above, level1Lead, level1Last, level2Lead, level2Last, minusOne, firstRow, step1, step2, letterOfRow;
};

PINDREL_AVX512 inline BlockTables blockTables() {
    return {_mm512_set1_epi8(static_cast<char>(0xA0)),
            _mm512_set1_epi8(static_cast<char>(kLevel1Lead)),
            _mm512_set1_epi8(static_cast<char>(kLevel1Leads - 1)),
            _mm512_set1_epi8(static_cast<char>(0xD8)),
            _mm512_set1_epi8(static_cast<char>(0xF7 - 0xD8)),
            _mm512_set1_epi8(-1),
            _mm512_loadu_si512(kLevel1ByLead.firstRow.data()),
            _mm512_loadu_si512(kLevel1ByLead.step1.data()),
            _mm512_loadu_si512(kLevel1ByLead.step2.data()),
            _mm512_loadu_si512(kLevel1ByLead.letter.data())};
}

// One 64-byte block: v holds its bytes, v1 the byte after each of them.
struct BlockPairs {
    std::uint64_t high;       // bytes above 0xA0
    std::uint64_t pairs;      // first bytes of pairs (the second may be the next block's first byte)
    std::uint64_t unchanged;  // pairs without an initial
    __m512i placed;           // the initial at the first byte of each pair that has one, else 0
};

// The bytes above 0xA0 form runs; inside a run the pairs start at even distances from the run's first
// byte. Runs that start at an odd position are found with one addition (a carry runs through a run of
// ones and stops behind it), which gives the pair starts of the whole block without a loop. `carried`
// is 1 when the block's first byte ends a pair that began in the block before.
// Level-1 initials (most of real text) come from byte permutes over small per-lead tables, level-2 ones
// from the pair table through a gather.
PINDREL_AVX512 inline BlockPairs analyseBlock(const BlockTables& t, __m512i v, __m512i v1, std::uint64_t carried) {
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    constexpr std::uint64_t kOdd = ~kEven;
    BlockPairs b;
    b.high = _mm512_cmpgt_epu8_mask(v, t.above);
    const std::uint64_t nextHigh = _mm512_cmpgt_epu8_mask(v1, t.above);
    const std::uint64_t free = b.high & ~carried;  // high bytes not taken by the pair carried in
    const std::uint64_t starts = free & ~(free << 1);
    const std::uint64_t oddRuns = free & ~(free + (starts & kOdd));
    const std::uint64_t leads = (oddRuns & kOdd) | (free & ~oddRuns & kEven);
    b.pairs = leads & nextHigh;  // leads followed by a partner, maybe in the next block
    b.placed = _mm512_setzero_si512();
    if (b.pairs != 0) {
        const __m512i lead = _mm512_sub_epi8(v, t.level1Lead);
        const std::uint64_t level1 = b.pairs & _mm512_cmple_epu8_mask(lead, t.level1Last);
        __m512i row = _mm512_permutexvar_epi8(lead, t.firstRow);
        row = _mm512_mask_sub_epi8(row, _mm512_cmpgt_epu8_mask(v1, _mm512_permutexvar_epi8(lead, t.step1)), row, t.minusOne);
        row = _mm512_mask_sub_epi8(row, _mm512_cmpgt_epu8_mask(v1, _mm512_permutexvar_epi8(lead, t.step2)), row, t.minusOne);
        b.placed = _mm512_maskz_permutexvar_epi8(level1, row, t.letterOfRow);
        // Level 2 through the pair table; the other rows (symbols) have no initials.
        const std::uint64_t level2 = b.pairs & _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, t.level2Lead), t.level2Last);
        if (level2 != 0) {
            const unsigned count = static_cast<unsigned>(__builtin_popcountll(level2));
            const __m512i leadBytes = _mm512_maskz_compress_epi8(level2, v);
            const __m512i trailBytes = _mm512_maskz_compress_epi8(level2, v1);
            __m128i lo, hi = _mm_setzero_si128();
            if (count <= 8) {
                lo = lookupInitials8(_mm512_castsi512_si128(leadBytes), _mm512_castsi512_si128(trailBytes), count);
            } else {
                lo = lookupInitials(_mm512_castsi512_si128(leadBytes), _mm512_castsi512_si128(trailBytes), count);
                if (count > 16) hi = lookupInitials(_mm512_extracti32x4_epi32(leadBytes, 1), _mm512_extracti32x4_epi32(trailBytes, 1), count - 16);
            }
            b.placed = _mm512_mask_expand_epi8(b.placed, level2, _mm512_castsi256_si512(_mm256_set_m128i(hi, lo)));
        }
    }
    b.unchanged = b.pairs & _mm512_cmpeq_epi8_mask(b.placed, _mm512_setzero_si512());
    return b;
}

// 64 bytes per step with AVX-512 (BW; VBMI for byte permutes, VBMI2 for byte compress and expand). A
// pair may end in the next block's first byte: that byte is then carried over as taken. Blocks always
// advance by 64 bytes, so the loads never wait for the previous block's result. The kept bytes are
// packed with a compress.
PINDREL_AVX512 size_t hzToPyAvx512(const unsigned char* in, size_t len, unsigned char* out) {
    const BlockTables t = blockTables();
    size_t i = 0;
    size_t o = 0;
    std::uint64_t carried = 0;      // 1: the block's first byte ends a pair that began in the block before
    std::uint64_t carriedKept = 0;  // 1: and that pair stays unchanged, so the byte is kept
    while (i + 65 <= len) {         // the second byte of a pair is read one byte further on
        const __m512i v = _mm512_loadu_si512(in + i);
        const __m512i v1 = _mm512_loadu_si512(in + i + 1);
        const BlockPairs b = analyseBlock(t, v, v1, carried);
        if ((b.high | carried) == 0) {
            _mm512_storeu_si512(out + o, v);
            i += 64;
            o += 64;
            continue;
        }
        const __m512i result = _mm512_mask_blend_epi8(b.pairs & ~b.unchanged, v, b.placed);
        // Low bytes, the initial (or the first byte of an unchanged pair) and the second byte of an
        // unchanged pair stay; second bytes of converted pairs and unpaired bytes go.
        const std::uint64_t keep = ~b.high | b.pairs | (b.unchanged << 1) | carriedKept;
        // A whole 64-byte store: it ends at or before the end of the input already read (o <= i), so it
        // neither runs past the buffer nor overwrites unread input when converting in place.
        const unsigned kept = static_cast<unsigned>(__builtin_popcountll(keep));
        _mm512_storeu_si512(out + o, _mm512_maskz_compress_epi8(keep, result));
        o += kept;
        i += 64;
        carried = b.pairs >> 63;
        carriedKept = b.unchanged >> 63;
    }
    if (carried) {  // the second byte of the last block's pair
        if (carriedKept) out[o++] = in[i];
        ++i;
    }
    return hzToPyScalar(in, len, out, i, o);
}

bool haveAvx512Path() {
    static const bool have = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                             __builtin_cpu_supports("avx512vbmi2");
    return have;
}
#pragma GCC diagnostic pop
#endif

}  // namespace

extern "C" size_t pindrel_hz_to_py(const unsigned char* in, size_t len, unsigned char* out) {
#ifdef PINDREL_HAVE_VECTOR_PATH
    if (len >= 65 && haveAvx512Path()) return hzToPyAvx512(in, len, out);
#endif
    return hzToPyScalar(in, len, out, 0, 0);
}

extern "C" size_t pindrel_hz_to_py_portable(const unsigned char* in, size_t len, unsigned char* out) { return hzToPyScalar(in, len, out, 0, 0); }

namespace {

// Code page 936 decoding as a table, read once from the system's converter: one unit per single byte
// and per pair of bytes, 0 where the converter refuses the byte or the pair.
struct GbkDecodeTable {
    bool ok = false;
    std::array<char16_t, 256> single{};
    std::vector<char16_t> pair = std::vector<char16_t>(0x10000);
};

GbkDecodeTable buildGbkDecodeTable() {
    GbkDecodeTable t;
    Iconv dec(kUtf16, kGbk);
    if (!dec.ok()) return t;
    t.ok = true;
    auto unitOf = [&](const unsigned char* bytes, std::size_t n) -> char16_t {
        dec.reset();
        char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
        std::size_t inLeft = n;
        char16_t units[4];
        char* outp = reinterpret_cast<char*>(units);
        std::size_t outLeft = sizeof units;
        if (iconv(dec.get(), &in, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return 0;
        return inLeft == 0 && outLeft == sizeof units - 2 ? units[0] : char16_t(0);
    };
    for (unsigned b = 0; b < 0x80; ++b) t.single[b] = static_cast<char16_t>(b);
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const unsigned char one = static_cast<unsigned char>(b);
        t.single[b] = unitOf(&one, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const unsigned char two[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            t.pair[lead * 256 + trail] = unitOf(two, 2);
        }
    }
    return t;
}

const GbkDecodeTable& gbkDecodeTable() {
    static const GbkDecodeTable table = buildGbkDecodeTable();
    return table;
}

}  // namespace

size_t pindrel_gbk_decode_utf16(const unsigned char* gbk, size_t len, char16_t* out) {
    const GbkDecodeTable& t = gbkDecodeTable();
    size_t i = 0;
    size_t o = 0;
    if (!t.ok) {  // no GBK converter installed: keep ASCII, replace the rest
        for (; i < len; ++i) out[i] = gbk[i] < 0x80 ? char16_t(gbk[i]) : u'?';
        return len;
    }
    while (i < len) {
        // Sixteen plain ASCII bytes at a time.
#if defined(__SSE2__)
        // The units are stored for all sixteen; those past the first byte above 0x7F are written again
        // below (o + 16 <= i + 16 <= len keeps the store inside out).
        while (i + 16 <= len) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gbk + i));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
            const unsigned ascii = high == 0 ? 16u : static_cast<unsigned>(__builtin_ctz(high));
            i += ascii;
            o += ascii;
            if (high != 0) break;
        }
#else
        while (i + 8 <= len) {
            std::uint64_t w;
            std::memcpy(&w, gbk + i, 8);
            if (w & kHighBits) break;
            for (unsigned k = 0; k < 8; ++k) out[o + k] = gbk[i + k];
            i += 8;
            o += 8;
        }
#endif
        if (i >= len) break;
        const unsigned c = gbk[i];
        if (const char16_t u = t.single[c]; u != 0 || c == 0) {
            out[o++] = u;
            ++i;
            continue;
        }
        if (i + 1 < len) {
            if (const char16_t u = t.pair[c * 256 + gbk[i + 1]]; u != 0) {
                out[o++] = u;
                i += 2;
                continue;
            }
        }
        out[o++] = u'?';
        i += badGbkLength(gbk + i, len - i);
    }
    return o;
}

std::u16string pindrel_gbk_to_utf16(std::string_view gbk) {
    std::u16string out(gbk.size(), u'\0');
    out.resize(pindrel_gbk_decode_utf16(reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size(), out.data()));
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
        tmp.resize(pindrel_hz_to_py(reinterpret_cast<const unsigned char*>(tmp.data()), tmp.size(), reinterpret_cast<unsigned char*>(tmp.data())));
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
