// limit_biff2 [--by-columns] ROWS COLS OUT [CHUNK_KIB]: the reference for how fast this
// machine can produce the file of `folharo-bench ROWS COLS OUT --format biff2 [--by-columns]`.
// No library, one thread: every record is formatted with plain stores straight into one
// buffer, which goes to write() in chunks of CHUNK_KIB (1024 by default). The very same
// bytes as folharo-bench (compare-biff2.sh checks them with cmp). The file is removed
// first and created afresh, as CreateFile does.
//
// The file: BOF of a worksheet; CODEPAGE 1252; FORMATCOUNT and the 24 FORMAT records of the
// built-in number formats; the XF record of the one set of attributes the bench's cells
// use (font 0, format 0, nothing locked, hidden or aligned), just before the first cell;
// the cells in the order the bench writes them (row by row, or column by column with
// --by-columns); EOF. Every cell carries the attribute bytes 0, 0, 0: XF 0.
//
// Cell (r, c), 0-based, by c mod 3: INTEGER of (r*COLS + c) mod 30000 (never negative, so
// never a NUMBER), NUMBER r*1.5 + c + 0.25, LABEL "r{r+1}c{c+1}".

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "the stores below write the host's byte order");

namespace {

constexpr std::uint16_t kInteger = 0x0002, kNumber = 0x0003, kLabel = 0x0004;
constexpr std::size_t kIntegerSize = 4 + 9, kNumberSize = 4 + 15, kLabelHeadSize = 4 + 8;

// The built-in number formats, in the order of their indexes.
constexpr std::string_view kFormats[] = {
    "General", "0", "0.00", "#,##0", "#,##0.00",
    R"(#,##0 "$";-#,##0 "$")", R"(#,##0 "$";[Red]-#,##0 "$")", R"(#,##0.00 "$";-#,##0.00 "$")",
    R"(#,##0.00 "$";[Red]-#,##0.00 "$")", "0%", "0.00%", "0.00E+00", "dd/mm/yy", "dd/ mmm yy", "dd/ mmm",
    "mmm yy", "h:mm AM/PM", "h:mm:ss AM/PM", "hh:mm", "hh:mm:ss", "dd/mm/yy hh:mm", "##0.0E+0", "mm:ss", "@",
};

int fd = -1;
std::uint8_t* buf = nullptr;
std::uint8_t* p = nullptr;  // where the next byte goes
std::size_t chunk = 0;

inline void Store16(std::uint8_t* at, std::uint16_t v) { std::memcpy(at, &v, 2); }
inline void Store32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }
inline void Store64(std::uint8_t* at, std::uint64_t v) { std::memcpy(at, &v, 8); }

void WriteAll(const std::uint8_t* from, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, from, n);
    if (w < 0) {
      std::perror("limit_biff2: write");
      std::exit(1);
    }
    from += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Called between records with the write position `at`: once a whole chunk is there it
// goes out and the few bytes past it move to the front, so every write() but the last
// is exactly one chunk. Returns the new write position.
inline std::uint8_t* Flushed(std::uint8_t* at) {
  if (at < buf + chunk) [[likely]] return at;
  WriteAll(buf, chunk);
  const std::size_t rest = static_cast<std::size_t>(at - (buf + chunk));
  std::memmove(buf, buf + chunk, rest);
  return buf + rest;
}

inline void U8(std::uint8_t v) { *p++ = v; }
inline void U16(std::uint16_t v) { Store16(p, v); p += 2; }
inline void Bytes(std::string_view s) { std::memcpy(p, s.data(), s.size()); p += s.size(); }
inline void Head(std::uint16_t number, std::uint16_t size) { U16(number); U16(size); }

// The first 8 bytes of a cell record: number, body length, row, column.
inline std::uint64_t CellHead(std::uint16_t number, std::uint64_t size, std::uint64_t row, std::uint64_t col) {
  return number | size << 16 | row << 32 | col << 48;
}

// "r{row}" and "c{col}", 1-based, each padded to 8 bytes so that one store writes it, and their lengths.
std::uint64_t row_text[16384];
std::uint8_t row_len[16384];
std::uint64_t col_text[256];
std::uint8_t col_len[256];

void NumberTexts(long rows, long cols) {
  for (long r = 0; r < rows; ++r) {
    char t[8] = {'r'};
    row_len[r] = static_cast<std::uint8_t>(std::to_chars(t + 1, t + 8, r + 1).ptr - t);
    std::memcpy(&row_text[r], t, 8);
  }
  for (long c = 0; c < cols; ++c) {
    char t[8] = {'c'};
    col_len[c] = static_cast<std::uint8_t>(std::to_chars(t + 1, t + 8, c + 1).ptr - t);
    std::memcpy(&col_text[c], t, 8);
  }
}

// The three cells at q; each returns the end of its record. The 8-byte stores may run up to
// 8 bytes past it, into room that the next record or the buffer's slack takes.
inline std::uint8_t* Integer(std::uint8_t* q, std::uint32_t r, std::uint32_t c, std::uint32_t value) {
  Store64(q, CellHead(kInteger, 9, r, c));
  Store64(q + 8, std::uint64_t{value} << 24);  // three attribute bytes, then the value
  return q + kIntegerSize;
}
inline std::uint8_t* Number(std::uint8_t* q, std::uint32_t r, std::uint32_t c) {
  const double x = static_cast<double>(r) * 1.5 + static_cast<double>(c) + 0.25;
  Store64(q, CellHead(kNumber, 15, r, c));
  Store32(q + 8, 0);
  std::memcpy(q + 11, &x, 8);
  return q + kNumberSize;
}
inline std::uint8_t* Label(std::uint8_t* q, std::uint32_t r, std::uint32_t c) {
  const std::uint32_t rl = row_len[r];
  const std::uint32_t n = rl + col_len[c];
  Store64(q, CellHead(kLabel, 8 + n, r, c));
  Store32(q + 8, n << 24);  // three attribute bytes, then the length
  Store64(q + 12, row_text[r]);
  Store64(q + 12 + rl, col_text[c]);
  return q + kLabelHeadSize + n;
}
inline std::uint32_t IntegerValue(std::uint32_t r, std::uint32_t c, std::uint32_t cols) {
  return (r * cols + c) % 30000;
}

}  // namespace

int main(int argc, char** argv) {
  const bool by_columns = argc > 1 && std::string_view(argv[1]) == "--by-columns";
  if (by_columns) {
    --argc;
    ++argv;
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: limit_biff2 [--by-columns] ROWS COLS OUT [CHUNK_KIB]\n");
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  const long cols = std::strtol(argv[2], nullptr, 10);
  if (rows < 1 || rows > 16384 || cols < 1 || cols > 256) {
    std::fprintf(stderr, "limit_biff2: ROWS must be 1..16384 and COLS 1..256\n");
    return 2;
  }
  chunk = (argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1024) * 1024;
  if (chunk < 64 * 1024 || chunk % 4096 != 0) {
    std::fprintf(stderr, "limit_biff2: CHUNK_KIB must be a multiple of 4, at least 64\n");
    return 2;
  }

  struct stat info {};
  if (::stat(argv[3], &info) == 0 && S_ISREG(info.st_mode)) ::unlink(argv[3]);
  fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror("limit_biff2: open");
    return 1;
  }
  // Past the chunk: room for what one step adds before the next flush (the records before
  // the cells, or one row of cells, at most 256 x 22 bytes) and the 8-byte stores' overhang.
  constexpr std::size_t kSlack = 64 * 1024;
  const std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
      static_cast<std::uint8_t*>(std::aligned_alloc(4096, chunk + kSlack)), &std::free);
  if (buffer == nullptr) return 1;
  buf = buffer.get();
  p = buf;
  NumberTexts(rows, cols);

  Head(0x0009, 4);  // BOF: BIFF2, a worksheet
  U16(0x0002);
  U16(0x0010);
  Head(0x0042, 2);  // CODEPAGE: Windows-1252
  U16(1252);
  Head(0x001F, 2);  // FORMATCOUNT: the highest index
  U16(std::size(kFormats) - 1);
  for (std::string_view f : kFormats) {
    Head(0x001E, static_cast<std::uint16_t>(1 + f.size()));  // FORMAT
    U8(static_cast<std::uint8_t>(f.size()));
    Bytes(f);
  }
  Head(0x0043, 4);  // XF: font 0, no protection, format 0, no alignment
  Store32(p, 0);
  p += 4;

  const auto n_rows = static_cast<std::uint32_t>(rows);
  const auto n_cols = static_cast<std::uint32_t>(cols);
  std::uint8_t* q = p;  // the hot loops keep the position in a local, which no byte store aliases
  if (by_columns) {
    for (std::uint32_t c = 0; c < n_cols; ++c) {
      for (std::uint32_t r = 0; r < n_rows; ++r) {
        switch (c % 3) {
          case 0: q = Integer(q, r, c, IntegerValue(r, c, n_cols)); break;
          case 1: q = Number(q, r, c); break;
          default: q = Label(q, r, c); break;
        }
        q = Flushed(q);
      }
    }
  } else {
    for (std::uint32_t r = 0; r < n_rows; ++r) {
      const std::uint32_t base = IntegerValue(r, 0, n_cols);
      // Columns in threes (INTEGER, NUMBER, LABEL), then the one or two left over.
      std::uint32_t c = 0;
      for (; c + 3 <= n_cols; c += 3) {
        std::uint32_t value = base + c;
        if (value >= 30000) value -= 30000;
        q = Integer(q, r, c, value);
        q = Number(q, r, c + 1);
        q = Label(q, r, c + 2);
      }
      if (c < n_cols) q = Integer(q, r, c, IntegerValue(r, c, n_cols));
      if (c + 1 < n_cols) q = Number(q, r, c + 1);
      q = Flushed(q);
    }
  }
  p = q;
  Head(0x000A, 0);  // EOF
  WriteAll(buf, static_cast<std::size_t>(p - buf));
  if (::close(fd) != 0) {
    std::perror("limit_biff2: close");
    return 1;
  }
  return 0;
}
