// limit_biff8 [--by-columns] ROWS COLS OUT [CHUNK_KIB]: the reference for how fast this
// machine can produce the file of `folharo-bench ROWS COLS OUT --format biff8 [--by-columns]`.
// No library, one thread: every record is formatted with plain stores straight into one
// buffer, which goes to write() in chunks of CHUNK_KIB (1024 by default). The same Workbook
// stream as folharo-bench, its sectors in another order (compare-biff8.sh checks the streams
// are equal). The file is removed first and created afresh, as
// CreateFile does.
//
// The whole layout is known in advance from ROWS and COLS, so nothing is held back or read
// again: the file is written front to back once, and only the two fields that depend on the
// size of the shared-string table (the container header and the sheet's offset in BOUNDSHEET)
// are written over at the end, with one pwrite() each.
//
// Row by row, the file is in the rotated layout: the header, the stream from the cell table
// on (its first sector is file sector 0), then the stream's start, then the allocation
// tables. (The bench writes the cell table and the shared strings' CONTINUE records to the
// file as they come, in runs of sectors side by side; the stream is the same.) Column by
// column (more than one row and column), the stream is in order, as the bench's workbook
// falls back to its scratch table and writes it in order.
//
// Cell (r, c), 0-based, by c mod 3: RK of the integer (r*COLS + c) mod 30000, NUMBER
// r*1.5 + c + 0.25, LABELSST of the string "r{r+1}c{c+1}". Every text differs, so the
// shared-string table holds each label once, in the order the bench wrote them: row by row,
// or column by column with --by-columns (the cell table is in row order either way).
//
// The stream: globals (BOF, the settings records, four Arial fonts, the FORMAT records past
// the built-in ones, 16 style XFs and one cell XF, STYLE, USESELFS, BOUNDSHEET, COUNTRY, SST
// with its CONTINUE records: the SST record ends, when more strings follow, with a filler (an
// unreferenced string of spaces) that takes it to a multiple of 512 bytes, and the last
// CONTINUE record holds another that takes the cell table to a multiple of 512 bytes and the
// stream to at least 4096,
// EXTSST, EOF); the sheet (BOF, INDEX, the page settings, DEFCOLWIDTH, DIMENSIONS, blocks of
// 32 rows each with its ROW records, cells and DBCELL, WINDOW2, EOF). In the file: a 512-byte
// compound-file header; the stream's sectors, in stream order or rotated (above), its last one
// filled with zeros; the FAT, the DIFAT sectors past the header's 109 FAT sector numbers, and
// the directory sector.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "the stores below write the host's byte order");

namespace {

constexpr std::size_t kSector = 512;
constexpr std::uint64_t kMinStream = 4096;  // shorter streams would belong in the mini stream
constexpr std::size_t kMaxBody = 8224;      // a record body; the SST goes on in CONTINUE records
constexpr std::uint32_t kRowsPerBlock = 32;
constexpr std::uint16_t kCellXf = 16;
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatMark = 0xFFFFFFFD,
                        kDifatMark = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;

// The FORMAT records: the table's texts that have no built-in format of their own, from 164.
constexpr std::string_view kUserFormats[] = {
    R"(#,##0 "$";-#,##0 "$")", R"(#,##0 "$";[Red]-#,##0 "$")", R"(#,##0.00 "$";-#,##0.00 "$")",
    R"(#,##0.00 "$";[Red]-#,##0.00 "$")", "dd/mm/yy", "dd/ mmm yy", "dd/ mmm", "mmm yy", "hh:mm", "hh:mm:ss",
    "dd/mm/yy hh:mm",
};

int fd = -1;
std::uint8_t* buf = nullptr;
std::uint8_t* p = nullptr;  // where the next byte goes
std::size_t chunk = 0;
std::uint64_t flushed = 0;  // file bytes written so far

inline void Store16(std::uint8_t* at, std::uint16_t v) { std::memcpy(at, &v, 2); }
inline void Store32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }
inline void Store64(std::uint8_t* at, std::uint64_t v) { std::memcpy(at, &v, 8); }

// Position in the Workbook stream, which starts after the 512-byte header.
std::uint64_t stream_base = kSector;  // the file offset of the part of the stream being written, less its stream offset
inline std::uint64_t StreamPos(const std::uint8_t* at) { return flushed + static_cast<std::uint64_t>(at - buf) - stream_base; }
inline std::uint64_t StreamPos() { return StreamPos(p); }

void WriteAll(const std::uint8_t* from, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, from, n);
    if (w < 0) {
      std::perror("limit_biff8: write");
      std::exit(1);
    }
    from += w;
    n -= static_cast<std::size_t>(w);
  }
}

void PwriteAll(const std::uint8_t* from, std::size_t n, std::uint64_t at) {
  if (::pwrite(fd, from, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) {
    std::perror("limit_biff8: pwrite");
    std::exit(1);
  }
}

// Called between records (never inside an unfinished one) with the write position `at`:
// once a whole chunk is there it goes out and the few bytes past it move to the front, so
// every write() but the last is exactly one chunk. Returns the new write position.
inline std::uint8_t* Flushed(std::uint8_t* at) {
  if (at < buf + chunk) [[likely]] return at;
  WriteAll(buf, chunk);
  flushed += chunk;
  const std::size_t rest = static_cast<std::size_t>(at - (buf + chunk));
  std::memmove(buf, buf + chunk, rest);
  return buf + rest;
}
inline void MaybeFlush() { p = Flushed(p); }

// ---- the small records before and after the bulk ----

inline void U8(std::uint8_t v) { *p++ = v; }
inline void U16(std::uint16_t v) { Store16(p, v); p += 2; }
inline void U32(std::uint32_t v) { Store32(p, v); p += 4; }
inline void F64(double v) { std::memcpy(p, &v, 8); p += 8; }
inline void Bytes(std::string_view s) { std::memcpy(p, s.data(), s.size()); p += s.size(); }
inline void Zeros(std::size_t n) { std::memset(p, 0, n); p += n; }
inline void Head(std::uint16_t number, std::uint16_t size) { U16(number); U16(size); }
inline void Short(std::uint16_t number, std::uint16_t value) { Head(number, 2); U16(value); }
inline void Bof(std::uint16_t type) {
  Head(0x0809, 16);
  U16(0x0600); U16(type); U16(0x0DBB); U16(0x07CC); U32(0); U32(6);
}
inline void Xf(std::uint16_t protection, std::uint8_t used_groups) {
  Head(0x00E0, 20);
  U16(0); U16(0); U16(protection); U8(0x20); U8(0); U8(0); U8(used_groups); U32(0); U32(0); U16(0x20C0);
}

// Everything from BOF to COUNTRY; returns the stream position of BOUNDSHEET's sheet offset.
std::uint64_t GlobalsHead() {
  Bof(0x0005);
  Short(0x00E1, 1200);  // INTERFACEHDR
  Short(0x00C1, 0);     // MMS
  Head(0x00E2, 0);      // INTERFACEEND
  Head(0x005C, 112);    // WRITEACCESS, padded with spaces
  U16(7); U8(0); Bytes("Folharo");
  std::memset(p, ' ', 112 - 10);
  p += 112 - 10;
  Short(0x0042, 1200);  // CODEPAGE
  Short(0x0161, 0);     // DSF
  Short(0x013D, 1);     // RRTABID
  for (std::uint16_t n : {0x0019, 0x0012, 0x0013, 0x01AF, 0x01BC}) Short(n, 0);  // the protections
  Head(0x003D, 18);  // WINDOW1
  U16(0); U16(0); U16(0x4000); U16(0x2000); U16(0x0038); U16(0); U16(0); U16(1); U16(600);
  Short(0x0040, 0);  // BACKUP
  Short(0x008D, 0);  // HIDEOBJ
  Short(0x0022, 0);  // DATE1904
  Short(0x000E, 1);  // CALCPRECISION
  Short(0x01B7, 0);  // REFRESHALL
  Short(0x00DA, 0);  // BOOKBOOL
  for (int i = 0; i < 4; ++i) {
    Head(0x0031, 21);  // FONT: Arial 10
    U16(200); U16(0); U16(0x7FFF); U16(400); U16(0); U8(0); U8(0); U8(0); U8(0);
    U8(5); U8(0); Bytes("Arial");
  }
  std::uint16_t index = 164;
  for (std::string_view f : kUserFormats) {
    Head(0x041E, static_cast<std::uint16_t>(5 + f.size()));
    U16(index++); U16(static_cast<std::uint16_t>(f.size())); U8(0); Bytes(f);
  }
  Xf(0xFFF5, 0x00);                                // Normal
  for (int i = 1; i < 15; ++i) Xf(0xFFF5, 0xF4);  // the outline styles
  Xf(0x0001, 0x00);                                // the default cell XF
  Xf(0x0000, 0xFC);                                // the bench's cells
  Head(0x0293, 4);  // STYLE: built-in Normal
  U16(0x8000); U8(0); U8(0xFF);
  Short(0x0160, 0);  // USESELFS
  Head(0x0085, 14);  // BOUNDSHEET
  const std::uint64_t sheet_offset_at = StreamPos();
  U32(0); U8(0); U8(0); U8(6); U8(0); Bytes("Sheet1");
  Head(0x008C, 4);  // COUNTRY
  U16(1); U16(1);
  return sheet_offset_at;
}

// The sheet's records between INDEX and DEFCOLWIDTH; the same bytes every time.
void SheetSettings() {
  Short(0x000D, 1);    // CALCMODE
  Short(0x000C, 100);  // CALCCOUNT
  Short(0x000F, 1);    // REFMODE
  Short(0x0011, 0);    // ITERATION
  Head(0x0010, 8);     // DELTA
  F64(0.001);
  Short(0x005F, 1);  // SAVERECALC
  Short(0x002A, 0);  // PRINTHEADERS
  Short(0x002B, 0);  // PRINTGRIDLINES
  Short(0x0082, 1);  // GRIDSET
  Head(0x0080, 8);   // GUTS
  Zeros(8);
  Head(0x0225, 4);  // DEFAULTROWHEIGHT
  U16(0); U16(255);
  Short(0x0081, 0x04C1);  // WSBOOL
  Head(0x0014, 0);        // HEADER, FOOTER: none
  Head(0x0015, 0);
  Short(0x0083, 0);  // HCENTER
  Short(0x0084, 0);  // VCENTER
  Head(0x00A1, 34);  // SETUP
  U16(0); U16(100); U16(1); U16(1); U16(1); U16(0x0006); U16(0); U16(0); F64(0.5); F64(0.5); U16(1);
}
constexpr std::size_t kSheetSettingsSize = 11 * 6 + 12 + 12 + 8 + 4 + 4 + 38;

// FAT and DIFAT sector counts for S stream sectors: the smallest F (with D DIFAT sectors
// for the FAT sectors past the header's 109) whose 128 entries a sector cover all
// S + F + D + 1 sectors.
void Allocation(std::uint32_t s, std::uint32_t& fat, std::uint32_t& difat) {
  for (fat = (s + 1) / 128;; ++fat) {
    difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
    if (std::uint64_t{128} * fat >= std::uint64_t{s} + fat + difat + 1) return;
  }
}

void DirectoryEntry(std::uint8_t* e, std::string_view name, std::uint8_t type, std::uint32_t child,
                    std::uint32_t first, std::uint32_t size) {
  for (std::size_t i = 0; i < name.size(); ++i) Store16(e + 2 * i, static_cast<std::uint8_t>(name[i]));
  Store16(e + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
  e[0x42] = type;
  e[0x43] = 1;  // black
  Store32(e + 0x44, kNoStream);
  Store32(e + 0x48, kNoStream);
  Store32(e + 0x4C, child);
  Store32(e + 0x74, first);
  Store32(e + 0x78, size);
}

}  // namespace

int main(int argc, char** argv) {
  const bool by_columns = argc > 1 && std::string_view(argv[1]) == "--by-columns";
  if (by_columns) {
    --argc;
    ++argv;
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: limit_biff8 [--by-columns] ROWS COLS OUT [CHUNK_KIB]\n");
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  const long cols = std::strtol(argv[2], nullptr, 10);
  if (rows < 1 || rows > 65536 || cols < 1 || cols > 256) {
    std::fprintf(stderr, "limit_biff8: ROWS must be 1..65536 and COLS 1..256\n");
    return 2;
  }
  chunk = (argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1024) * 1024;
  if (chunk < 64 * 1024 || chunk % 4096 != 0) {
    std::fprintf(stderr, "limit_biff8: CHUNK_KIB must be a multiple of 4, at least 64\n");
    return 2;
  }

  // What the sizes follow from.
  const long label_cols = cols / 3;
  const auto labels = static_cast<std::uint32_t>(rows * label_cols);
  std::uint32_t row_bytes = 0;  // one row's cell records
  for (long c = 0; c < cols; ++c) row_bytes += c % 3 == 1 ? 18 : 14;
  const auto blocks = static_cast<std::uint32_t>((rows + kRowsPerBlock - 1) / kRowsPerBlock);
  const std::uint64_t full_block = kRowsPerBlock * (20 + row_bytes) + 8 + 2 * kRowsPerBlock;
  // The cell table: ROW records, cells and a DBCELL of 8 + 2 per row a block; then WINDOW2 and EOF.
  const std::uint64_t table_size = static_cast<std::uint64_t>(rows) * (22 + row_bytes) + 8 * blocks;
  const std::uint64_t table_and_end = table_size + 22 + 4;
  const std::uint64_t fill = (kSector - table_and_end % kSector) % kSector;
  // Column by column, the cells come in row order only in a single row or column.
  const bool rotated = !by_columns || rows == 1 || cols == 1;

  struct stat info {};
  if (::stat(argv[3], &info) == 0 && S_ISREG(info.st_mode)) ::unlink(argv[3]);
  fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror("limit_biff8: open");
    return 1;
  }
  // Past the chunk: room for what one step adds before the next MaybeFlush (an SST record,
  // the INDEX record, a block's ROW records, the padding), and the 8-byte stores' overhang.
  constexpr std::size_t kSlack = 64 * 1024;
  buf = static_cast<std::uint8_t*>(std::aligned_alloc(4096, chunk + kSlack));
  if (buf == nullptr) return 1;
  p = buf;

  Zeros(kSector);  // the header, written over at the end

  std::uint64_t col_text[256];  // "c{col}" and "r{row}", 1-based, padded to 8 bytes
  std::uint8_t col_len[256];
  static std::uint64_t row_text[65536];
  static std::uint8_t row_len[65536];
  for (long c = 0; c < cols; ++c) {
    char t[8] = {'c'};
    col_len[c] = static_cast<std::uint8_t>(std::to_chars(t + 1, t + 8, c + 1).ptr - t);
    std::memcpy(&col_text[c], t, 8);
  }
  for (long r = 0; r < rows; ++r) {
    char t[8] = {'r'};
    row_len[r] = static_cast<std::uint8_t>(std::to_chars(t + 1, t + 8, r + 1).ptr - t);
    std::memcpy(&row_text[r], t, 8);
  }
  // The SST record keeps strings while they fit whole in its body less room for a
  // filler; when one does not, it starts the first CONTINUE record, the SST
  // record ends with a filler of spaces up to a sector's end, and the strings
  // from there on have numbers one higher.
  constexpr std::size_t kFirstBody = kMaxBody - (3 + kSector - 1);
  std::uint32_t first_continued = labels;  // the first label in a CONTINUE record
  {
    std::uint64_t used = 8;
    std::uint32_t label = 0;
    for (long outer = 0; outer < (by_columns ? cols : rows) && first_continued == labels; ++outer) {
      for (long inner = 0; inner < (by_columns ? rows : cols); ++inner) {
        const long r = by_columns ? inner : outer, c = by_columns ? outer : inner;
        if (c % 3 != 2) continue;
        used += 3 + row_len[r] + col_len[c];
        if (used > kFirstBody) {
          first_continued = label;
          break;
        }
        ++label;
      }
    }
  }
  const bool first_filler = first_continued < labels;
  const std::uint32_t unique = labels + 1 + (first_filler ? 1 : 0);  // and the fillers
  // The cell table. ROW: row, columns 0..COLS, height 255, flags 0x0100 and XF 15.
  auto cell_table = [&] {
  const std::uint64_t row_tail = static_cast<std::uint64_t>(cols) | std::uint64_t{255} << 16;
  const auto label_step = static_cast<std::uint32_t>(by_columns ? rows : 1);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t first = b * kRowsPerBlock;
    const std::uint32_t n = std::min<std::uint32_t>(kRowsPerBlock, static_cast<std::uint32_t>(rows) - first);
    std::uint8_t* q = p;
    for (std::uint32_t r = first; r < first + n; ++r) {
      Store64(q, 0x0010'0208ULL | static_cast<std::uint64_t>(r) << 32);
      Store64(q + 8, row_tail);
      Store32(q + 16, 0x000F'0100);
      q += 20;
    }
    for (std::uint32_t r = first; r < first + n; ++r) {
      const std::uint64_t row_bits = static_cast<std::uint64_t>(r) << 32;
      const auto base = static_cast<std::uint32_t>((r * static_cast<std::uint64_t>(cols)) % 30000);
      const double row_number = static_cast<double>(r) * 1.5;
      auto label = static_cast<std::uint32_t>(by_columns ? r : r * label_cols);
      auto rk = [&](long col) {
        std::uint32_t v = base + static_cast<std::uint32_t>(col);
        if (v >= 30000) v -= 30000;
        Store64(q, 0x000A'027EULL | row_bits | static_cast<std::uint64_t>(col) << 48);
        Store64(q + 8, kCellXf | static_cast<std::uint64_t>(v << 2 | 2) << 16);
        q += 14;
      };
      auto number = [&](long col) {
        const double x = row_number + static_cast<double>(col) + 0.25;
        Store64(q, 0x000E'0203ULL | row_bits | static_cast<std::uint64_t>(col) << 48);
        Store16(q + 8, kCellXf);
        std::memcpy(q + 10, &x, 8);
        q += 18;
      };
      // Columns in threes (RK, NUMBER, LABELSST), then the one or two left over.
      long c = 0;
      for (; c + 3 <= cols; c += 3) {
        rk(c);
        number(c + 1);
        Store64(q, 0x000A'00FDULL | row_bits | static_cast<std::uint64_t>(c + 2) << 48);
        Store64(q + 8, kCellXf | static_cast<std::uint64_t>(label + (label >= first_continued ? 1 : 0)) << 16);
        label += label_step;
        q += 14;
      }
      if (c < cols) rk(c);
      if (c + 1 < cols) number(c + 1);
      q = Flushed(q);
    }
    p = q;
    // DBCELL: back to the first ROW, then each row's start from the one before.
    Head(0x00D7, static_cast<std::uint16_t>(4 + 2 * n));
    U32(n * (20 + row_bytes));
    U16(static_cast<std::uint16_t>(20 * (n - 1)));
    for (std::uint32_t i = 1; i < n; ++i) U16(static_cast<std::uint16_t>(row_bytes));
  }
  Head(0x023E, 18);  // WINDOW2
  U16(0x06B6); U16(0); U16(0); U16(0x40); Zeros(10);
  Head(0x000A, 0);  // EOF
  Zeros(static_cast<std::size_t>(fill));
  MaybeFlush();
  };
  if (rotated) {
    cell_table();
    stream_base = flushed + static_cast<std::uint64_t>(p - buf);
  }
  const std::uint64_t sheet_offset_at = GlobalsHead();

  // SST: both counts are the label count; every string is "r{row}c{col}" in the one-byte form.
  // A string's count and option byte never split and take one character along; its other
  // characters may go on in a CONTINUE record that starts with the option byte again.
  // The hot loops keep their write position in a local (q) rather than in p, which every
  // byte store could alias.
  std::uint32_t per_bucket = 8;  // EXTSST: at most 128 buckets
  while (std::uint64_t{per_bucket} * 128 < unique) per_bucket *= 2;
  struct Bucket {
    std::uint32_t stream_offset;
    std::uint16_t record_offset;
  } buckets[128];
  std::uint32_t bucket_count = 0;
  std::uint8_t* q = p;
  std::uint8_t* record = q;
  Store32(q, 0x00FC);
  Store32(q + 4, labels);
  Store32(q + 8, unique);
  q += 12;
  std::uint8_t* record_end = record + 4 + kFirstBody;
  bool in_first = true;
  auto next_record = [&] {
    Store16(record + 2, static_cast<std::uint16_t>(q - record - 4));
    q = Flushed(q);
    record = q;
    Store32(q, 0x003C);  // CONTINUE
    q += 4;
    record_end = record + 4 + kMaxBody;
  };
  const std::uint32_t bucket_mask = per_bucket - 1;
  std::uint32_t string_index = 0;
  auto end_first_record = [&] {
    if ((string_index++ & bucket_mask) == 0) {
      buckets[bucket_count++] = {static_cast<std::uint32_t>(StreamPos(q)), static_cast<std::uint16_t>(q - record)};
    }
    const auto spaces = static_cast<std::size_t>((kSector - (StreamPos(q) + 3) % kSector) % kSector);
    Store16(q, static_cast<std::uint16_t>(spaces));
    q[2] = 0;
    std::memset(q + 3, ' ', spaces);
    q += 3 + spaces;
    in_first = false;
    next_record();
  };
  // Inlined at both calls, so that q stays in a register.
  auto add_string = [&](long r, long c) __attribute__((always_inline)) {
    const std::uint32_t rl = row_len[r];
    const std::uint32_t n = rl + col_len[c];
    // The common case: the whole string fits in the record and starts no EXTSST bucket.
    if (q + 3 + n <= record_end && (string_index & bucket_mask) != 0) [[likely]] {
      Store32(q, n);  // count, option byte 0 (the fourth byte is overwritten)
      Store64(q + 3, row_text[r]);
      Store64(q + 3 + rl, col_text[c]);
      q += 3 + n;
      ++string_index;
      return;
    }
    if (in_first && q + 3 + n > record_end) end_first_record();
    if (q + 4 > record_end) next_record();
    if ((string_index++ & bucket_mask) == 0) {
      buckets[bucket_count++] = {static_cast<std::uint32_t>(StreamPos(q)), static_cast<std::uint16_t>(q - record)};
    }
    std::uint8_t text[16];
    Store64(text, row_text[r]);
    Store64(text + rl, col_text[c]);
    Store32(q, n);
    const std::size_t room = std::min<std::size_t>(n, static_cast<std::size_t>(record_end - (q + 3)));
    std::memcpy(q + 3, text, room);
    q += 3 + room;
    if (room < n) {
      next_record();
      *q++ = 0;  // the option byte again
      std::memcpy(q, text + room, n - room);
      q += n - room;
    }
  };
  if (by_columns) {
    for (long c = 2; c < cols; c += 3) {
      for (long r = 0; r < rows; ++r) add_string(r, c);
    }
  } else {
    std::uint32_t col_bytes = 0;  // of one row's strings, the row's "r{row}" parts apart
    for (long c = 2; c < cols; c += 3) col_bytes += 3 + col_len[c];
    for (long r = 0; r < rows; ++r) {
      // A row whose strings all fit in the record and start no bucket goes without checks.
      const std::uint32_t rl = row_len[r];
      const std::uint32_t next_bucket = (string_index + bucket_mask) & ~bucket_mask;
      if (q + col_bytes + label_cols * rl <= record_end && next_bucket >= string_index + label_cols) {
        const std::uint64_t text = row_text[r];
        for (long c = 2; c < cols; c += 3) {
          Store32(q, rl + col_len[c]);
          Store64(q + 3, text);
          Store64(q + 3 + rl, col_text[c]);
          q += 3 + rl + col_len[c];
        }
        string_index += static_cast<std::uint32_t>(label_cols);
        continue;
      }
      for (long c = 2; c < cols; c += 3) add_string(r, c);
    }
  }
  // The filler, in a CONTINUE record of its own: what follows it up to the cell table is
  // EXTSST, EOF, the sheet's BOF, INDEX, the settings, DEFCOLWIDTH and DIMENSIONS.
  next_record();
  const std::uint32_t buckets_after = bucket_count + ((string_index & bucket_mask) == 0 ? 1 : 0);
  const std::uint64_t after = 4 + 2 + 8 * buckets_after + 4 + 20 + 20 + 4 * blocks + kSheetSettingsSize + 6 + 18;
  const std::uint64_t without_characters = StreamPos(q) + 3 + after;
  const std::uint64_t at_least = table_and_end < kMinStream ? kMinStream - table_and_end : 0;
  const std::uint64_t table_offset = (std::max(without_characters, at_least) + kSector - 1) / kSector * kSector;
  const auto spaces = static_cast<std::size_t>(table_offset - without_characters);
  if ((string_index++ & bucket_mask) == 0) {
    buckets[bucket_count++] = {static_cast<std::uint32_t>(StreamPos(q)), static_cast<std::uint16_t>(q - record)};
  }
  Store16(q, static_cast<std::uint16_t>(spaces));
  q[2] = 0;
  std::memset(q + 3, ' ', spaces);
  q += 3 + spaces;
  Store16(record + 2, static_cast<std::uint16_t>(q - record - 4));
  p = Flushed(q);
  Head(0x00FF, static_cast<std::uint16_t>(2 + 8 * bucket_count));  // EXTSST
  U16(static_cast<std::uint16_t>(per_bucket));
  for (std::uint32_t b = 0; b < bucket_count; ++b) {
    U32(buckets[b].stream_offset);
    U16(buckets[b].record_offset);
    U16(0);
  }
  Head(0x000A, 0);  // EOF

  // The sheet, all its offsets known from here.
  const std::uint64_t sheet_offset = StreamPos();
  const std::uint64_t defcolwidth_offset = sheet_offset + 20 + 20 + 4 * blocks + kSheetSettingsSize;
  if (defcolwidth_offset + 6 + 18 != table_offset) return 3;  // the filler's arithmetic is out of date
  Bof(0x0010);
  Head(0x020B, static_cast<std::uint16_t>(16 + 4 * blocks));  // INDEX
  U32(0); U32(0); U32(static_cast<std::uint32_t>(rows)); U32(static_cast<std::uint32_t>(defcolwidth_offset));
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t n = std::min<std::uint32_t>(kRowsPerBlock, static_cast<std::uint32_t>(rows) - b * kRowsPerBlock);
    U32(static_cast<std::uint32_t>(table_offset + b * full_block + n * (20 + row_bytes)));
  }
  SheetSettings();
  if (StreamPos() != defcolwidth_offset) return 3;  // kSheetSettingsSize is out of date
  Short(0x0055, 8);  // DEFCOLWIDTH
  Head(0x0200, 14);  // DIMENSIONS
  U32(0); U32(static_cast<std::uint32_t>(rows)); U16(0); U16(static_cast<std::uint16_t>(cols)); U16(0);
  MaybeFlush();

  MaybeFlush();
  if (!rotated) cell_table();

  // FAT, DIFAT, directory.
  const std::uint64_t stream_length = table_offset + table_and_end;
  const auto s = static_cast<std::uint32_t>((stream_length + kSector - 1) / kSector);
  const auto moved = static_cast<std::uint32_t>(rotated ? table_offset / kSector : 0);
  std::uint32_t fat = 0, difat = 0;
  Allocation(s, fat, difat);
  const std::uint32_t directory = s + fat + difat;
  for (std::uint32_t k = 0; k < fat; ++k) {
    for (std::uint32_t i = 0; i < 128; ++i) {
      const std::uint32_t sector = k * 128 + i;
      std::uint32_t entry = kFree;
      // Rotated, the chain runs from sector s - moved to s - 1, then from 0 to s - moved - 1.
      if (sector + 1 < s - moved) {
        entry = sector + 1;
      } else if (sector + 1 == s - moved || sector == directory) {
        entry = kEndOfChain;
      } else if (sector + 1 < s) {
        entry = sector + 1;
      } else if (sector + 1 == s) {
        entry = 0;
      } else if (sector < s + fat) {
        entry = kFatMark;
      } else if (sector < directory) {
        entry = kDifatMark;
      }
      Store32(p + 4 * i, entry);
    }
    p += kSector;
    MaybeFlush();
  }
  for (std::uint32_t k = 0; k < difat; ++k) {
    for (std::uint32_t i = 0; i < 127; ++i) {
      const std::uint32_t listed = 109 + k * 127 + i;
      Store32(p + 4 * i, listed < fat ? s + listed : kFree);
    }
    Store32(p + 4 * 127, k + 1 == difat ? kEndOfChain : s + fat + k + 1);
    p += kSector;
    MaybeFlush();
  }
  std::uint8_t* dir = p;
  Zeros(kSector);
  DirectoryEntry(dir, "Root Entry", 5, 1, kEndOfChain, 0);
  DirectoryEntry(dir + 128, "Workbook", 2, kNoStream, rotated ? s - moved : 0, static_cast<std::uint32_t>(stream_length));
  for (std::size_t unused : {256, 384}) {
    Store32(dir + unused + 0x44, kNoStream);
    Store32(dir + unused + 0x48, kNoStream);
    Store32(dir + unused + 0x4C, kNoStream);
  }
  WriteAll(buf, static_cast<std::size_t>(p - buf));

  // The two fields that waited for the SST's size.
  std::uint8_t header[kSector] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  Store16(header + 0x18, 0x003E);
  Store16(header + 0x1A, 0x0003);
  Store16(header + 0x1C, 0xFFFE);
  Store16(header + 0x1E, 9);
  Store16(header + 0x20, 6);
  Store32(header + 0x2C, fat);
  Store32(header + 0x30, directory);
  Store32(header + 0x38, static_cast<std::uint32_t>(kMinStream));
  Store32(header + 0x3C, kEndOfChain);
  Store32(header + 0x44, difat > 0 ? s + fat : kEndOfChain);
  Store32(header + 0x48, difat);
  for (std::uint32_t k = 0; k < 109; ++k) Store32(header + 0x4C + 4 * k, k < fat ? s + k : kFree);
  PwriteAll(header, kSector, 0);
  std::uint8_t offset[4];
  Store32(offset, static_cast<std::uint32_t>(sheet_offset));
  PwriteAll(offset, 4, stream_base + sheet_offset_at);

  if (::close(fd) != 0) {
    std::perror("limit_biff8: close");
    return 1;
  }
  std::free(buf);
  return 0;
}
