/*
 * Checks UTF-8 in 16-byte blocks, counts the UTF-16 length of UTF-8 text, and finds or copies text
 * up to a comma, CR or LF. Validation keeps its state in a Utf8BlockState between calls: the last
 * block, the error bits gathered so far and the marks of a sequence left unfinished, so a stream
 * can be fed in pieces and hasUtf8Error asked whether any error bit is set. On x86-64 with SSE2,
 * bestUtf8Level picks AVX2 or SSSE3 at run time and validateUtf8Blocks hands blocks to those
 * paths, which share one state layout. Other builds use byte loops and do no validation.
 */
#include "extractor/simd_text.h"

#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
// The vector code needs SSE2 at build time; SSSE3 and AVX2 are switched on per function with
// target attributes, so the build itself need not assume them.
#define VINTROP_X86 1
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace vintrop::simd {

#ifdef VINTROP_X86

namespace {

// Error classes of a pair of bytes, looked up by the high and low nibbles of the first byte and
// the high nibble of the second; a pair is bad when all three lookups share a bit.
constexpr std::uint8_t TOO_SHORT = 1 << 0;  // lead followed by a lead or by ASCII
constexpr std::uint8_t TOO_LONG = 1 << 1;   // ASCII followed by a continuation
constexpr std::uint8_t OVERLONG_3 = 1 << 2;
constexpr std::uint8_t TOO_LARGE = 1 << 3;
constexpr std::uint8_t SURROGATE = 1 << 4;
constexpr std::uint8_t OVERLONG_2 = 1 << 5;
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6;
constexpr std::uint8_t OVERLONG_4 = 1 << 6;
constexpr std::uint8_t TWO_CONTS = 1 << 7;  // two continuations: fine only inside 3/4-byte forms
// Every entry of the low-nibble table carries these bits, so these three errors are decided by the
// two high-nibble lookups alone.
constexpr std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

// Table values of 0x80 and above do not fit a signed char; the explicit cast keeps the braced
// initialisers from narrowing.
#define B(x) char(x)
// The three lookup tables, one 16-byte row each (repeated per 128-bit lane for AVX2).
alignas(16) constexpr char kByte1High[16] = {
    B(TOO_LONG),
    B(TOO_LONG),
    B(TOO_LONG),
    B(TOO_LONG),
    B(TOO_LONG),
    B(TOO_LONG),
    B(TOO_LONG),
    B(TOO_LONG),
    B(TWO_CONTS),
    B(TWO_CONTS),
    B(TWO_CONTS),
    B(TWO_CONTS),
    B(TOO_SHORT | OVERLONG_2),
    B(TOO_SHORT),
    B(TOO_SHORT | OVERLONG_3 | SURROGATE),
    B(TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4)};
alignas(16) constexpr char kByte1Low[16] = {B(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4),
                                            B(CARRY | OVERLONG_2),
                                            B(CARRY),
                                            B(CARRY),
                                            B(CARRY | TOO_LARGE),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000),
                                            B(CARRY | TOO_LARGE | TOO_LARGE_1000)};
alignas(16) constexpr char kByte2High[16] = {
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4),
    B(TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE),
    B(TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE),
    B(TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT),
    B(TOO_SHORT)};
// A block whose last bytes start a sequence longer than what is left of it.
alignas(16) constexpr char kMaxAtEnd[16] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, B(0xF0 - 1), B(0xE0 - 1), B(0xC0 - 1)};

// One 16-byte block per step. st's arrays are read and written with aligned loads and stores, so
// they must be 16-byte aligned; on return they hold the last block, the error bits gathered and
// the unfinished marks for the next call.
__attribute__((target("ssse3"))) void blocksSsse3(Utf8BlockState& st, const std::uint8_t* p,
                                                  std::size_t blocks) {
    const __m128i byte1High = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte1High));
    const __m128i byte1Low = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte1Low));
    const __m128i byte2High = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte2High));
    const __m128i maxAtEnd = _mm_load_si128(reinterpret_cast<const __m128i*>(kMaxAtEnd));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i prev = _mm_load_si128(reinterpret_cast<const __m128i*>(st.prev));
    __m128i error = _mm_load_si128(reinterpret_cast<const __m128i*>(st.error));
    __m128i incomplete = _mm_load_si128(reinterpret_cast<const __m128i*>(st.incomplete));
    for (std::size_t b = 0; b < blocks; ++b, p += 16) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(in) == 0) {
            // All ASCII: only an unfinished sequence before it can be wrong.
            error = _mm_or_si128(error, incomplete);
            incomplete = _mm_setzero_si128();
            prev = in;
            continue;
        }
        // Each byte's predecessor: lane 0 gets the last byte of the previous block, lane i gets
        // in[i - 1].
        const __m128i prev1 = _mm_alignr_epi8(in, prev, 15);
        const __m128i b1h =
            _mm_shuffle_epi8(byte1High, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble));
        const __m128i b1l = _mm_shuffle_epi8(byte1Low, _mm_and_si128(prev1, nibble));
        const __m128i b2h =
            _mm_shuffle_epi8(byte2High, _mm_and_si128(_mm_srli_epi16(in, 4), nibble));
        // Nonzero only where all three lookups share a bit, that is, where the byte and its
        // predecessor fall in some error class.
        const __m128i special = _mm_and_si128(_mm_and_si128(b1h, b1l), b2h);
        const __m128i prev2 = _mm_alignr_epi8(in, prev, 14);
        const __m128i prev3 = _mm_alignr_epi8(in, prev, 13);
        // Saturating subtraction of 0x60 leaves the top bit only when the byte two back is 0xE0 or
        // more, and of 0x70 only when the byte three back is 0xF0 or more: 0xE2 gives 0x82, 0xC3
        // gives 0x63. These mark where a 3- or 4-byte lead demands a further continuation.
        const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(B(0xE0 - 0x80)));
        const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(B(0xF0 - 0x80)));
        const __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(B(0x80)));
        // TWO_CONTS is that same 0x80 bit, so a demanded continuation that follows another cancels
        // out, while two continuations where none is demanded, or a demand not met, leave a bit in
        // error.
        error = _mm_or_si128(error, _mm_xor_si128(must23, special));
        // Nonzero only in the last three lanes, where a lead needs more bytes than the block has
        // left; the -1 lanes, as unsigned 0xFF, can never be exceeded. Example: a final 0xC3
        // against 0xBF leaves 4. Only the all-ASCII shortcut of the next block reads it; otherwise
        // the pair checks across the boundary see the unfinished sequence.
        incomplete = _mm_subs_epu8(in, maxAtEnd);
        prev = in;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(st.prev), prev);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.error), error);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.incomplete), incomplete);
}

// The same, 32 bytes at a time. `blocks` counts 16-byte blocks and is even.
__attribute__((target("avx2"))) void blocksAvx2(Utf8BlockState& st, const std::uint8_t* p,
                                                std::size_t blocks) {
// _mm256_shuffle_epi8 looks up within each 128-bit lane, so each table is copied into both.
#define ROW(t) _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)))
    const __m256i byte1High = ROW(kByte1High);
    const __m256i byte1Low = ROW(kByte1Low);
    const __m256i byte2High = ROW(kByte2High);
#undef ROW
    // Only the end of the upper half can be unfinished.
    const __m256i maxAtEnd = _mm256_set_m128i(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kMaxAtEnd)), _mm_set1_epi8(-1));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // The previous 16 bytes sit in the upper half, where the lane-crossing shifts look for them.
    __m256i prev = _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(st.prev)),
                                    _mm_setzero_si128());
    // The saved error goes in the lower half and the upper starts at zero; the halves are OR-ed
    // together on the way out.
    __m256i error =
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(st.error)));
    error = _mm256_inserti128_si256(error, _mm_setzero_si128(), 1);
    __m256i incomplete = _mm256_set_m128i(
        _mm_load_si128(reinterpret_cast<const __m128i*>(st.incomplete)), _mm_setzero_si128());
    for (std::size_t b = 0; b < blocks; b += 2, p += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        if (_mm256_movemask_epi8(in) == 0) {
            error = _mm256_or_si256(error, incomplete);
            incomplete = _mm256_setzero_si256();
            prev = in;
            continue;
        }
        // [upper half of prev, lower half of in] lets alignr reach across the lanes.
        const __m256i shifted = _mm256_permute2x128_si256(prev, in, 0x21);
        // shifted holds the previous upper half below the new lower half, so the lower lane's byte
        // 0 gets the last byte of the previous 32, and the upper lane's byte 0 gets the last byte
        // of the new lower half.
        const __m256i prev1 = _mm256_alignr_epi8(in, shifted, 15);
        const __m256i b1h =
            _mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
        const __m256i b1l = _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble));
        const __m256i b2h =
            _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble));
        const __m256i special = _mm256_and_si256(_mm256_and_si256(b1h, b1l), b2h);
        const __m256i prev2 = _mm256_alignr_epi8(in, shifted, 14);
        const __m256i prev3 = _mm256_alignr_epi8(in, shifted, 13);
        const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(B(0xE0 - 0x80)));
        const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(B(0xF0 - 0x80)));
        const __m256i must23 =
            _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(B(0x80)));
        error = _mm256_or_si256(error, _mm256_xor_si256(must23, special));
        incomplete = _mm256_subs_epu8(in, maxAtEnd);
        prev = in;
    }
    // Only the upper halves carry on into the next call, stored in the 16-byte layout the SSSE3
    // path reads, so the two paths can follow each other on one state.
    _mm_store_si128(reinterpret_cast<__m128i*>(st.prev), _mm256_extracti128_si256(prev, 1));
    _mm_store_si128(
        reinterpret_cast<__m128i*>(st.error),
        _mm_or_si128(_mm256_castsi256_si128(error), _mm256_extracti128_si256(error, 1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(st.incomplete),
                    _mm256_extracti128_si256(incomplete, 1));
}
#undef B

}  // namespace

// Detected once per process and kept in the static.
int bestUtf8Level() {
    static const int level = __builtin_cpu_supports("avx2")    ? 2
                             : __builtin_cpu_supports("ssse3") ? 1
                                                               : 0;
    return level;
}

void validateUtf8Blocks(Utf8BlockState& state, const std::uint8_t* p, std::size_t blocks,
                        int level) {
    // AVX2 takes the largest even count and SSSE3 the odd block left, on the same state. Example:
    // 5 blocks go as 4 (64 bytes) through AVX2, then 1 through SSSE3.
    if (level >= 2 && blocks >= 2) {
        const std::size_t even = blocks & ~std::size_t(1);
        blocksAvx2(state, p, even);
        p += even * 16;
        blocks -= even;
    }
    blocksSsse3(state, p, blocks);
}

bool hasUtf8Error(const Utf8BlockState& state) {
    const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(state.error));
    // Lanes equal to zero give 0xFF, so a mask of 0xFFFF means all 16 error bytes are zero.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(e, _mm_setzero_si128())) != 0xFFFF;
}

// Example: C3 A9 gives 2 - 1 = 1 unit; a four-byte sequence such as F0 9F 98 80 gives 4 - 3 + 1 =
// 2 units. The count is exact only for well-formed UTF-8.
std::size_t utf16Length(const char* p, std::size_t n) {
    // n minus the continuation bytes, plus one for each four-byte lead (a surrogate pair).
    std::size_t units = n;
    const char* end = p + n;
    const __m128i contBelow = _mm_set1_epi8(-64);  // 0x80..0xBF are -128..-65
    const __m128i fourAbove = _mm_set1_epi8(-17);  // 0xF0..0xFF are -16..-1
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        // Each counter lane is one byte; at most 255 rounds before folding keep it from wrapping.
        __m128i cont = zero;
        __m128i four = zero;
        // Byte counters, folded before they can overflow.
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // The compare yields -1 in matching lanes, so subtracting it adds one; signed, bytes
            // 0x80 to 0xBF are the ones below -64.
            cont = _mm_sub_epi8(cont, _mm_cmplt_epi8(v, contBelow));
            // Signed, -17 < v < 0 selects bytes 0xF0 to 0xFF, counted as four-byte leads.
            four = _mm_sub_epi8(
                four, _mm_and_si128(_mm_cmpgt_epi8(v, fourAbove), _mm_cmplt_epi8(v, zero)));
        }
        // _mm_sad_epu8 against zero sums each half's 8 bytes into a 64-bit lane; the low sum is
        // read whole, the high one from its first 16 bits, enough for at most 8 × 255 = 2040.
        const __m128i c = _mm_sad_epu8(cont, zero);
        const __m128i f = _mm_sad_epu8(four, zero);
        units -= std::size_t(_mm_cvtsi128_si64(c)) + std::size_t(_mm_extract_epi16(c, 4));
        units += std::size_t(_mm_cvtsi128_si64(f)) + std::size_t(_mm_extract_epi16(f, 4));
    }
    // The fewer than 16 bytes left follow the same rule one at a time.
    for (; p < end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if ((b & 0xC0) == 0x80)
            --units;
        else if (b >= 0xF0)
            ++units;
    }
    return units;
}

// Returns the first ',', CR or LF at or after p, or end when there is none.
const char* findDelimiter(const char* p, const char* end) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int m = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf)));
        // The lowest set bit of the mask is the first matching byte of the block.
        if (m) return p + __builtin_ctz(unsigned(m));
        p += 16;
    }
    while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
    return p;
}

// Copies the bytes before the first ',', CR or LF into out and returns where it stopped. The
// vector loop stores whole 16-byte blocks, so out may receive up to 15 bytes past the delimiter
// and needs room for them; only the first (result - p) bytes count.
const char* copyToDelimiter(const char* p, const char* end, char* out) {
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
        const int m = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf)));
        if (m) return p + __builtin_ctz(unsigned(m));
        p += 16;
        out += 16;
    }
    while (p < end && *p != ',' && *p != '\r' && *p != '\n') *out++ = *p++;
    return p;
}

#else  // no SSE: plain loops

int bestUtf8Level() {
    return 0;
}
// Without SSE2, validation does nothing and no error is ever reported.
void validateUtf8Blocks(Utf8BlockState&, const std::uint8_t*, std::size_t, int) {}
bool hasUtf8Error(const Utf8BlockState&) {
    return false;
}

// The same count as the vector version, one byte at a time.
std::size_t utf16Length(const char* p, std::size_t n) {
    std::size_t units = n;
    for (const char* end = p + n; p < end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if ((b & 0xC0) == 0x80)
            --units;
        else if (b >= 0xF0)
            ++units;
    }
    return units;
}

const char* findDelimiter(const char* p, const char* end) {
    while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
    return p;
}

const char* copyToDelimiter(const char* p, const char* end, char* out) {
    while (p < end && *p != ',' && *p != '\r' && *p != '\n') *out++ = *p++;
    return p;
}

#endif

}  // namespace vintrop::simd
