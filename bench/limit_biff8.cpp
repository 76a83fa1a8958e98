// limit_biff8 [--by-columns] [--through-scratch] ROWS COLS OUT: the reference for how fast
// this machine can produce the file of `folharo-bench ROWS COLS OUT --format biff8
// [--by-columns]` (with or without --direct: the same bytes). No library, one thread: every
// record is formatted with plain stores into a 1 MiB buffer that goes to write() when full.
// With --through-scratch the buffer goes to a scratch file instead (unnamed, in the output's
// folder), copied into the output at the end: the I/O of a writer that holds every byte of
// the file in scratch files until close, which the workbook does with its cells and strings. The same Workbook stream
// as folharo-bench (compare-biff8.sh checks), in the same layout: the compound file's
// header, the stream's sectors in order, the FAT, the DIFAT sectors past the header's 109
// FAT sector numbers, the directory sector. The file is removed first and created afresh,
// as CreateFile does.
//
// Everything is known from ROWS and COLS. The shared strings are laid out twice: once only
// to count (the sheet's offset in BOUNDSHEET and the container's header come first), then
// into the file; the cell table's size has a closed form.
//
// Cell (r, c), 0-based, by c mod 3: the integer (r*COLS + c) mod 30000 and the number
// r*1.5 + c + 0.25 (both RK, so each such pair is one MULRK and a last lone integer an RK),
// and LABELSST of the string "r{r+1}c{c+1}". Every text differs, so the shared-string table
// holds each once, numbered in the order the bench wrote them: row by row, or column by
// column with --by-columns (the cell table is in row order either way).
//
// The stream: globals (BOF, the settings records, four Arial fonts, the FORMAT records of the
// carried and the table's formats, 16 style XFs and one cell XF, STYLE, USESELFS, BOUNDSHEET, COUNTRY, SST
// and its CONTINUE records, EXTSST, EOF); the sheet (BOF, INDEX, the page settings,
// DEFCOLWIDTH, DIMENSIONS, blocks of 32 rows each with its ROW records, cells and DBCELL,
// WINDOW2, EOF), zeros up to 4096 bytes for a short stream.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the stores below write the host's byte order");

namespace {

constexpr std::size_t kSector = 512;
constexpr std::uint64_t kMinStream = 4096;  // shorter streams would belong in the mini stream
constexpr std::size_t kMaxBody = 8224;      // a record body; the SST goes on in CONTINUE records
constexpr std::uint32_t kRowsPerBlock = 32;
constexpr std::uint16_t kCellXf = 16;
constexpr std::size_t kChunk = 1 << 20;
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatMark = 0xFFFFFFFD,
                        kDifatMark = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;

// The FORMAT records: the currency and accounting formats every workbook carries, then the
// table's texts that have no built-in format of their own, from 164.
struct CarriedFormat {
  std::uint16_t index;
  std::string_view text;
};
constexpr CarriedFormat kCarriedFormats[] = {
    {5, R"("$"#,##0_);\("$"#,##0\))"},
    {6, R"("$"#,##0_);[Red]\("$"#,##0\))"},
    {7, R"("$"#,##0.00_);\("$"#,##0.00\))"},
    {8, R"("$"#,##0.00_);[Red]\("$"#,##0.00\))"},
    {42, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))"},
    {41, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))"},
    {44, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))"},
    {43, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))"},
};
constexpr std::string_view kUserFormats[] = {
    R"(#,##0 "$";-#,##0 "$")", R"(#,##0 "$";[Red]-#,##0 "$")", R"(#,##0.00 "$";-#,##0.00 "$")",
    R"(#,##0.00 "$";[Red]-#,##0.00 "$")", "dd/mm/yy", "dd/ mmm yy", "dd/ mmm", "mmm yy", "hh:mm", "hh:mm:ss",
    "dd/mm/yy hh:mm",
};

int fd = -1;
int scratch = -1;  // with --through-scratch: where the buffer goes until the end
std::uint8_t buf[kChunk + 64 * 1024];  // past the chunk: room for what one step adds
std::uint8_t* p = buf;                  // where the next byte goes
std::uint64_t flushed = 0;              // file bytes written so far

inline void Store16(std::uint8_t* at, std::uint16_t v) { std::memcpy(at, &v, 2); }
inline void Store32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

// Position in the Workbook stream, which starts after the 512-byte header.
inline std::uint64_t StreamPos() { return flushed + static_cast<std::uint64_t>(p - buf) - kSector; }

void WriteAll(const std::uint8_t* from, std::size_t n, int to) {
  while (n > 0) {
    const ssize_t w = ::write(to, from, n);
    if (w <= 0) {
      std::perror("limit_biff8: write");
      std::exit(1);
    }
    from += w;
    n -= static_cast<std::size_t>(w);
  }
}

void WriteAll(const std::uint8_t* from, std::size_t n) { WriteAll(from, n, scratch >= 0 ? scratch : fd); }

// Copies the scratch file into the output, a chunk at a time.
void CopyScratch() {
  static std::uint8_t chunk[kChunk];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(scratch, chunk, sizeof chunk, at);
    if (n < 0) {
      std::perror("limit_biff8: read");
      std::exit(1);
    }
    if (n == 0) break;
    WriteAll(chunk, static_cast<std::size_t>(n), fd);
    at += n;
  }
  ::close(scratch);
}

// Between records: a full chunk goes out.
inline void MaybeFlush() {
  if (static_cast<std::size_t>(p - buf) < kChunk) return;
  WriteAll(buf, static_cast<std::size_t>(p - buf));
  flushed += static_cast<std::uint64_t>(p - buf);
  p = buf;
}

inline void U8(std::uint8_t v) { *p++ = v; }
inline void U16(std::uint16_t v) { Store16(p, v); p += 2; }
inline void U32(std::uint32_t v) { Store32(p, v); p += 4; }
inline void F64(double v) { std::memcpy(p, &v, 8); p += 8; }
inline void Bytes(const void* s, std::size_t n) { std::memcpy(p, s, n); p += n; }
inline void Bytes(std::string_view s) { Bytes(s.data(), s.size()); }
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
  for (const CarriedFormat& f : kCarriedFormats) {
    Head(0x041E, static_cast<std::uint16_t>(5 + f.text.size()));
    U16(f.index); U16(static_cast<std::uint16_t>(f.text.size())); U8(0); Bytes(f.text);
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


// The RK form of x when one gives back its very bits (the writer's rule), else 0 (the
// bench's numbers all have one).
std::uint32_t RkOf(double x) {
  auto decode = [](std::uint32_t rk) {
    const double v = rk & 2 ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                            : std::bit_cast<double>(std::uint64_t{rk & ~3u} << 32);
    return rk & 1 ? v / 100 : v;
  };
  if (!std::isfinite(x)) return 0;
  for (const std::uint32_t hundredths : {0u, 1u}) {
    const double s = hundredths ? x * 100 : x;
    if (s >= -536870912.0 && s < 536870912.0) {
      const std::uint32_t i = static_cast<std::uint32_t>(static_cast<std::int32_t>(s)) << 2 | 2 | hundredths;
      if (std::bit_cast<std::uint64_t>(decode(i)) == std::bit_cast<std::uint64_t>(x)) return i;
    }
    const std::uint32_t u = (static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(s) >> 32) & ~3u) | hundredths;
    if (std::bit_cast<std::uint64_t>(decode(u)) == std::bit_cast<std::uint64_t>(x)) return u;
  }
  return 0;
}

// The shared strings, laid out as the writer lays them: a string's head (count and option
// byte) goes whole with its first character; characters that run on start the next CONTINUE
// record with the option byte again. With `write` false only counted.
struct SstLayout {
  SstLayout(bool write_, std::uint64_t sst_offset_, std::uint32_t per_bucket_)
      : write(write_), sst_offset(sst_offset_), per_bucket(per_bucket_) {}
  bool write;
  std::uint64_t sst_offset;
  std::uint32_t per_bucket;
  std::uint8_t record[4 + kMaxBody] = {};
  std::size_t used = 8;  // the SST body starts with its two counts
  bool first = true;
  std::uint64_t done = 0;  // bytes of the records before
  std::uint32_t strings = 0;
  std::vector<std::uint8_t> ext;  // EXTSST's bucket entries

  void NextRecord() {
    if (write) {
      Store16(record, first ? 0x00FC : 0x003C);
      Store16(record + 2, static_cast<std::uint16_t>(used));
      Bytes(record, 4 + used);
      MaybeFlush();
    }
    done += 4 + used;
    used = 0;
    first = false;
  }
  void Put(const void* bytes, std::size_t n) {
    if (write) std::memcpy(record + 4 + used, bytes, n);
    used += n;
  }
  void Add(const char* text, std::size_t count) {
    if (used + 3 + 1 > kMaxBody) NextRecord();
    if (write && strings % per_bucket == 0) {
      std::uint8_t e[8] = {};
      Store32(e, static_cast<std::uint32_t>(sst_offset + done + 4 + used));
      Store16(e + 4, static_cast<std::uint16_t>(4 + used));
      ext.insert(ext.end(), e, e + 8);
    }
    ++strings;
    const std::uint8_t head[3] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8), 0};
    Put(head, 3);
    const std::size_t fit = std::min(count, kMaxBody - used);
    Put(text, fit);
    if (fit < count) {
      NextRecord();
      Put(head + 2, 1);
      Put(text + fit, count - fit);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  bool by_columns = false, through_scratch = false;
  for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
    const std::string_view option = argv[1];
    if (option == "--by-columns") {
      by_columns = true;
    } else if (option == "--through-scratch") {
      through_scratch = true;
    } else {
      argc = 0;  // an unknown option: the usage below
      break;
    }
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: limit_biff8 [--by-columns] [--through-scratch] ROWS COLS OUT\n");
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  const long cols = std::strtol(argv[2], nullptr, 10);
  if (rows < 1 || rows > 65536 || cols < 1 || cols > 256) {
    std::fprintf(stderr, "limit_biff8: ROWS must be 1..65536 and COLS 1..256\n");
    return 2;
  }
  struct stat info {};
  if (::stat(argv[3], &info) == 0 && S_ISREG(info.st_mode)) ::unlink(argv[3]);
  fd = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror("limit_biff8: open");
    return 1;
  }
  if (through_scratch) {
    const std::string_view out = argv[3];
    const std::size_t slash = out.rfind('/');
    const std::string folder = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(out.substr(0, slash));
    scratch = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (scratch < 0) {
      std::perror("limit_biff8: scratch file");
      return 1;
    }
  }

  // The texts, in the order the bench writes them.
  const long label_cols = cols / 3;
  const auto labels = static_cast<std::uint32_t>(rows * label_cols);
  auto for_each_text = [&](auto&& visit) {
    char t[16];
    for (long outer = 0; outer < (by_columns ? label_cols : rows); ++outer) {
      for (long inner = 0; inner < (by_columns ? rows : label_cols); ++inner) {
        const long r = by_columns ? inner : outer, c = 3 * (by_columns ? outer : inner) + 2;
        char* end = t;
        *end++ = 'r';
        end = std::to_chars(end, t + 7, r + 1).ptr;  // at most 5 digits
        *end++ = 'c';
        end = std::to_chars(end, t + 16, c + 1).ptr;  // at most 3
        visit(t, static_cast<std::size_t>(end - t));
      }
    }
  };
  const std::uint32_t per_bucket = std::clamp<std::uint32_t>((labels + 127) / 128, 8, 0xFFFF);
  const std::uint32_t buckets = (labels + per_bucket - 1) / per_bucket;
  SstLayout count(false, 0, per_bucket);
  for_each_text([&](const char* t, std::size_t n) { count.Add(t, n); });
  const std::uint64_t sst_size = count.done + 4 + count.used;
  const std::uint64_t ext_size = 4 + 2 + 8 * std::uint64_t{buckets};

  // One row's cell records: per three columns a MULRK of two RK cells (22) and a LABELSST (14);
  // a last lone column an RK (14), a last pair a MULRK.
  const std::uint32_t row_bytes = static_cast<std::uint32_t>(label_cols * 36 + (cols % 3 == 1 ? 14 : cols % 3 == 2 ? 22 : 0));
  const auto blocks = static_cast<std::uint32_t>((rows + kRowsPerBlock - 1) / kRowsPerBlock);
  auto rows_in = [&](std::uint32_t b) { return std::min<std::uint32_t>(kRowsPerBlock, static_cast<std::uint32_t>(rows) - b * kRowsPerBlock); };

  Zeros(kSector);  // the header, written over at the end
  const std::uint64_t sheet_offset_at = GlobalsHead();
  const std::uint64_t sst_offset = StreamPos();
  const std::uint64_t sheet_offset = sst_offset + sst_size + ext_size + 4;
  Store32(buf + kSector + sheet_offset_at, static_cast<std::uint32_t>(sheet_offset));

  SstLayout sst(true, sst_offset, per_bucket);
  Store32(sst.record + 4, labels);
  Store32(sst.record + 8, labels);
  for_each_text([&](const char* t, std::size_t n) { sst.Add(t, n); });
  sst.NextRecord();
  Head(0x00FF, static_cast<std::uint16_t>(2 + sst.ext.size()));  // EXTSST
  U16(static_cast<std::uint16_t>(per_bucket));
  Bytes(sst.ext.data(), sst.ext.size());
  Head(0x000A, 0);  // EOF

  Bof(0x0010);
  const std::uint64_t index_offset = StreamPos();
  const std::uint64_t defcolwidth_offset = index_offset + 4 + 16 + 4 * std::uint64_t{blocks} + kSheetSettingsSize;
  const std::uint64_t table_offset = defcolwidth_offset + 6 + 18;  // DEFCOLWIDTH, DIMENSIONS
  Head(0x020B, static_cast<std::uint16_t>(16 + 4 * blocks));  // INDEX
  U32(0); U32(0); U32(static_cast<std::uint32_t>(rows)); U32(static_cast<std::uint32_t>(defcolwidth_offset));
  for (std::uint64_t b = 0, at = table_offset; b < blocks; ++b) {
    const std::uint32_t n = rows_in(static_cast<std::uint32_t>(b));
    U32(static_cast<std::uint32_t>(at + n * (20 + std::uint64_t{row_bytes})));
    at += n * (20 + std::uint64_t{row_bytes}) + 8 + 2 * n;
    MaybeFlush();
  }
  SheetSettings();
  Short(0x0055, 8);  // DEFCOLWIDTH
  Head(0x0200, 14);  // DIMENSIONS
  U32(0); U32(static_cast<std::uint32_t>(rows)); U16(0); U16(static_cast<std::uint16_t>(cols)); U16(0);

  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t first = b * kRowsPerBlock, n = rows_in(b);
    for (std::uint32_t r = first; r < first + n; ++r) {  // ROW: columns 0..COLS, height 255, XF 15
      Head(0x0208, 16);
      U16(static_cast<std::uint16_t>(r)); U16(0); U16(static_cast<std::uint16_t>(cols)); U16(255); U16(0); U16(0);
      U32(0x0100 | 15u << 16);
    }
    for (std::uint32_t r = first; r < first + n; ++r) {
      for (long c = 0; c < cols; c += 3) {
        const std::uint32_t integer = (static_cast<std::uint32_t>(r * cols + c) % 30000u) << 2 | 2;
        if (c + 1 < cols) {
          Head(0x00BD, 18);  // MULRK
          U16(static_cast<std::uint16_t>(r)); U16(static_cast<std::uint16_t>(c));
          U16(kCellXf); U32(integer);
          U16(kCellXf); U32(RkOf(static_cast<double>(r) * 1.5 + static_cast<double>(c + 1) + 0.25));
          U16(static_cast<std::uint16_t>(c + 1));
        } else {
          Head(0x027E, 10);  // RK
          U16(static_cast<std::uint16_t>(r)); U16(static_cast<std::uint16_t>(c)); U16(kCellXf); U32(integer);
        }
        if (c + 2 < cols) {
          Head(0x00FD, 10);  // LABELSST
          U16(static_cast<std::uint16_t>(r)); U16(static_cast<std::uint16_t>(c + 2)); U16(kCellXf);
          U32(by_columns ? static_cast<std::uint32_t>(c / 3 * rows + r) : static_cast<std::uint32_t>(r * label_cols + c / 3));
        }
      }
      MaybeFlush();
    }
    Head(0x00D7, static_cast<std::uint16_t>(4 + 2 * n));  // DBCELL
    U32(n * (20 + row_bytes));
    U16(static_cast<std::uint16_t>(20 * (n - 1)));
    for (std::uint32_t k = 1; k < n; ++k) U16(static_cast<std::uint16_t>(row_bytes));
  }
  Head(0x023E, 18);  // WINDOW2
  U16(0x06B6); U16(0); U16(0); U16(0x40); Zeros(10);
  Head(0x000A, 0);  // EOF
  const std::uint64_t stream_end = StreamPos();
  const std::uint64_t stream_length = std::max(stream_end, kMinStream);
  Zeros(static_cast<std::size_t>(stream_length - stream_end));

  // The container: the stream's last sector filled, FAT, DIFAT, directory; the header.
  const auto s = static_cast<std::uint32_t>((stream_length + kSector - 1) / kSector);
  std::uint32_t fat = 0, difat = 0;
  Allocation(s, fat, difat);
  Zeros(static_cast<std::size_t>(std::uint64_t{s} * kSector - stream_length));
  const std::uint32_t directory = s + fat + difat;
  for (std::uint32_t k = 0; k < fat; ++k) {
    for (std::uint32_t i = 0; i < 128; ++i) {
      const std::uint32_t at = k * 128 + i;
      U32(at < s ? (at + 1 < s ? at + 1 : kEndOfChain)
          : at < s + fat ? kFatMark
          : at < directory ? kDifatMark
          : at == directory ? kEndOfChain
                            : kFree);
    }
    MaybeFlush();
  }
  for (std::uint32_t k = 0; k < difat; ++k) {
    for (std::uint32_t i = 0; i < 127; ++i) {
      const std::uint32_t f = 109 + k * 127 + i;
      U32(f < fat ? s + f : kFree);
    }
    U32(k + 1 == difat ? kEndOfChain : s + fat + k + 1);
  }
  std::uint8_t* const dir = p;
  Zeros(kSector);
  DirectoryEntry(dir, "Root Entry", 5, 1, kEndOfChain, 0);
  DirectoryEntry(dir + 128, "Workbook", 2, kNoStream, 0, static_cast<std::uint32_t>(stream_length));
  for (std::uint8_t* unused : {dir + 256, dir + 384}) {
    Store32(unused + 0x44, kNoStream);
    Store32(unused + 0x48, kNoStream);
    Store32(unused + 0x4C, kNoStream);
  }
  WriteAll(buf, static_cast<std::size_t>(p - buf));
  if (scratch >= 0) CopyScratch();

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
  if (::pwrite(fd, header, kSector, 0) != static_cast<ssize_t>(kSector) || ::close(fd) != 0) {
    std::perror("limit_biff8: write");
    return 1;
  }
  return 0;
}
