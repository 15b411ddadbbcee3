#pragma once
// Byte-scanning kernels for reading text fast: UTF-8 validation, UTF-16 length of UTF-8 text and
// the search for field delimiters. SSE2/SSSE3 where the processor has them, plain C++ elsewhere;
// both give the same answers.
#include <cstddef>
#include <cstdint>

namespace vintrop::simd {

// Streaming UTF-8 validation in blocks of 16 bytes.
struct Utf8BlockState {
    alignas(16) std::uint8_t prev[16] = {};        // the previous block
    alignas(16) std::uint8_t error[16] = {};       // any bit set: not UTF-8
    alignas(16) std::uint8_t incomplete[16] = {};  // the previous block ends inside a sequence
};
// What this processor can run: 0 byte at a time, 1 SSSE3 (16 bytes), 2 AVX2 (32 bytes).
int bestUtf8Level();
// Validates `blocks` blocks of 16 bytes at `level` (1 or 2, at most bestUtf8Level()).
void validateUtf8Blocks(Utf8BlockState& state, const std::uint8_t* p, std::size_t blocks,
                        int level);
// Whether the stream fed so far holds an error (incomplete endings are not errors yet).
bool hasUtf8Error(const Utf8BlockState& state);

// Length in UTF-16 code units of well-formed UTF-8.
std::size_t utf16Length(const char* p, std::size_t n);

// First comma, CR or LF in [p, end), or end.
const char* findDelimiter(const char* p, const char* end);

// The same, copying the bytes before it to `out`. `out` must have room for 16 bytes more than
// that: whole blocks are stored.
const char* copyToDelimiter(const char* p, const char* end, char* out);

}  // namespace vintrop::simd
