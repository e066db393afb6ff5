// floor: the least work a Haxe preprocessor must do on a text, as a yardstick for ondrel's
// throughput. It reads a file the way ondrel reads it (64 KB reads) and follows Haxe's
// lexical states (source, line and block comments, both string forms, regular expressions,
// escapes) and the line count, with AVX2 and nothing else: no directives, no conditions, no
// output but one summary line.
//
//   floor FILE
//
// Each 64 bytes are loaded once, as two 32-byte vectors. The state machine asks them for
// the bytes that matter in its state (a source text's slashes and quotes, a comment's line
// end, a string's quote and backslash) as one bit mask, and jumps from one such byte to the
// next with a trailing-zero count: the bytes in between are never looked at. In a block
// comment the mask is of "*/" pairs (the star mask shifted by one, and-ed with the slashes),
// so stars inside a comment cost nothing. Line feeds are counted with a population count
// per 64 bytes, whatever the state.
//
// Prints "LINES STATE" (the final state's number) so that the work cannot be optimised away.
// Exits 1 on a read error, a missing file, or a processor without AVX2.

#include <fcntl.h>
#include <immintrin.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kRead = 1 << 16;

enum State : int {
  kSource,
  kSlashPending,  // source text ended on a '/' whose next byte lies in the next read
  kLineComment,
  kBlockComment,
  kDoubleQuote,
  kSingleQuote,
  kRegex,
};

__attribute__((target("avx2"))) inline uint64_t bits(__m256i lo, __m256i hi) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

__attribute__((target("avx2"))) inline __m256i eq(__m256i x, char c) {
  return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(c));
}

// The bytes that matter in `state`, as a mask of the 64 bytes lo:hi. `before` is the byte
// before them, for the "*/" that straddles two blocks.
__attribute__((target("avx2"))) inline uint64_t wanted(State state, __m256i lo, __m256i hi,
                                                       char before) {
  switch (state) {
    case kSource:
      return bits(_mm256_or_si256(eq(lo, '/'), _mm256_or_si256(eq(lo, '"'), eq(lo, '\''))),
                  _mm256_or_si256(eq(hi, '/'), _mm256_or_si256(eq(hi, '"'), eq(hi, '\''))));
    case kLineComment:
      return bits(_mm256_or_si256(eq(lo, '\n'), eq(lo, '\r')),
                  _mm256_or_si256(eq(hi, '\n'), eq(hi, '\r')));
    case kBlockComment: {
      uint64_t star = bits(eq(lo, '*'), eq(hi, '*'));
      uint64_t slash = bits(eq(lo, '/'), eq(hi, '/'));
      return (star << 1 | (before == '*' ? 1 : 0)) & slash;  // the '/' of every "*/"
    }
    case kDoubleQuote:
      return bits(_mm256_or_si256(eq(lo, '"'), eq(lo, '\\')),
                  _mm256_or_si256(eq(hi, '"'), eq(hi, '\\')));
    case kSingleQuote:
      return bits(_mm256_or_si256(eq(lo, '\''), eq(lo, '\\')),
                  _mm256_or_si256(eq(hi, '\''), eq(hi, '\\')));
    case kRegex:
      return bits(_mm256_or_si256(eq(lo, '/'), eq(lo, '\\')),
                  _mm256_or_si256(eq(hi, '/'), eq(hi, '\\')));
    default: return 0;  // kSlashPending: the next read decides
  }
}

struct Lexer {
  State state = kSource;
  uint64_t lines = 0;
  char lastByte = 0;  // the byte before the current read, for "~/"
  size_t from = 0;    // where the next search starts, relative to the current read

  __attribute__((target("avx2,popcnt,bmi"))) void run(const char* buf, size_t len) {
    if (state == kSlashPending && len > 0) {
      char next = buf[0];
      state = next == '/' ? kLineComment : next == '*' ? kBlockComment : kSource;
      from = state == kBlockComment ? 2 : state == kLineComment ? 1 : 0;
    }
    alignas(32) char tail[64];
    for (size_t base = 0; base < len; base += 64) {
      const char* block = buf + base;
      if (len - base < 64) {
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, block, len - base);
        block = tail;
      }
      __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
      __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
      lines += static_cast<uint64_t>(_mm_popcnt_u64(bits(eq(lo, '\n'), eq(hi, '\n'))));
      char before = base > 0 ? buf[base - 1] : lastByte;
      for (;;) {
        if (from >= base + 64) break;
        uint64_t want = wanted(state, lo, hi, before);
        if (from > base) want &= ~uint64_t{0} << (from - base);
        if (want == 0) break;
        size_t pos = base + static_cast<size_t>(_tzcnt_u64(want));
        if (pos >= len) break;  // the zero padding of the last block
        char c = buf[pos];
        from = pos + 1;
        switch (state) {
          case kSource:
            if (c == '"') {
              state = kDoubleQuote;
            } else if (c == '\'') {
              state = kSingleQuote;
            } else if ((pos > 0 ? buf[pos - 1] : lastByte) == '~') {
              state = kRegex;
            } else if (pos + 1 == len) {
              state = kSlashPending;
            } else if (buf[pos + 1] == '/') {
              state = kLineComment;
              from = pos + 2;
            } else if (buf[pos + 1] == '*') {
              state = kBlockComment;
              from = pos + 3;  // "/*/" does not close
            }
            break;
          case kLineComment:
          case kBlockComment: state = kSource; break;
          default:  // a quote, a regular expression: the closing byte, or an escape
            if (c == '\\') {
              from = pos + 2;
            } else {
              state = kSource;
            }
            break;
        }
      }
    }
    lastByte = len > 0 ? buf[len - 1] : lastByte;
    from = from > len ? from - len : 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor FILE\n");
    return 1;
  }
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("popcnt")) {
    std::fprintf(stderr, "floor: this processor has no AVX2\n");
    return 1;
  }
  int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::unique_ptr<char[]> buffer(new char[kRead]);
  Lexer lexer;
  for (;;) {
    size_t len = 0;
    while (len < kRead) {  // whole reads, as ondrel sizes them
      ssize_t got = ::read(fd, buffer.get() + len, kRead - len);
      if (got < 0) {
        std::perror(argv[1]);
        return 1;
      }
      if (got == 0) break;
      len += static_cast<size_t>(got);
    }
    if (len == 0) break;
    lexer.run(buffer.get(), len);
    if (len < kRead) break;
  }
  ::close(fd);
  std::printf("%llu %d\n", static_cast<unsigned long long>(lexer.lines), lexer.state);
  return 0;
}
