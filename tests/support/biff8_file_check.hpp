/*
 * Takes the raw bytes of a file through two stages: ReadContainer validates the container and
 * joins the sectors of its one stream, then CheckWorkbookStream walks that stream record by
 * record. Both stop at the first fault and hand back its reason as text, with an empty text
 * meaning success. The byte readers test no bounds, so the order of the checks matters: an earlier
 * test makes the reads of a later one fit. The form accepted is narrow, with one stream, no mini
 * stream and one sheet.
 */
#pragma once
// An independent reading of a BIFF8 file, for the fuzzer and the tests: is it
// a well-formed compound file (header, DIFAT chain, FAT, directory, every
// sector accounted for once) whose Workbook stream is a well-formed record
// sequence (globals BOF type 5 ... EOF, then the sheet BOF type 0x10 ... EOF,
// bodies within 8224 bytes, only zeros after the last EOF)? It shares no code
// with the writer, so that a fault there is not repeated here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace folharo::testing::biff8_check {

constexpr std::size_t kSector = 512;
// These four marks share the FAT with plain sector numbers. They are the highest 32-bit values, so
// the range test in claim refuses them as sectors.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatMark = 0xFFFFFFFD;
constexpr std::uint32_t kDifatMark = 0xFFFFFFFC;

// Little-endian, without a bounds check: the caller must know that at + 1 lies inside b.
inline std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Each byte is widened before its shift, since a byte of 0x80 or more shifted left by 24 would not
// fit a signed int.
inline std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

// The Workbook stream of a compound file, or the reason it is not well formed.
struct Container {
  // Cut to the size in the directory entry, and emptied on failure so that no partial stream gets
  // out.
  std::vector<std::uint8_t> stream;
  std::string error;  // empty when well formed
};

inline Container ReadContainer(std::span<const std::uint8_t> file) {
  Container out;
  auto fail = [&](std::string why) {
    out.error = std::move(why);
    out.stream.clear();
    return out;
  };
  // The minimum leaves the header and one sector, which covers all header reads below. The whole
  // number of sectors makes every subspan taken by sector() complete.
  if (file.size() < 2 * kSector || file.size() % kSector != 0) return fail("not a whole number of 512-byte sectors");
  constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (std::size_t i = 0; i < 8; ++i) {
    if (file[i] != kSignature[i]) return fail("no compound file signature");
  }
  for (std::size_t i = 8; i < 0x18; ++i) {
    if (file[i] != 0) return fail("a class id in the header");
  }
  if (U16(file, 0x18) != 0x003E || U16(file, 0x1A) != 3) return fail("not version 3.62");
  // The sizes are stored as powers of two: 9 means 512-byte sectors and 6 means 64-byte mini
  // sectors.
  if (U16(file, 0x1C) != 0xFFFE || U16(file, 0x1E) != 9 || U16(file, 0x20) != 6) return fail("byte order or sector sizes");
  if (U32(file, 0x28) != 0) return fail("a directory sector count in a version 3 header");
  if (U32(file, 0x38) != 4096) return fail("mini stream cutoff other than 4096");
  if (U32(file, 0x3C) != kEnd || U32(file, 0x40) != 0) return fail("a mini FAT");

  // The header takes the first 512 bytes and is not numbered: a file of 1536 bytes has sectors 0
  // and 1.
  const auto sectors = static_cast<std::uint32_t>(file.size() / kSector - 1);
  // Sector 0 starts at byte 512. The number must be below sectors, which callers establish through
  // claim before they read.
  auto sector = [&](std::uint32_t n) { return file.subspan(kSector * (std::size_t{n} + 1), kSector); };
  // What each sector holds; every one must be claimed exactly once.
  enum class Use : std::uint8_t { kNone, kFat, kDifat, kDirectory, kStream };
  std::vector<Use> use(sectors, Use::kNone);
  // One call does three jobs: it tests the range, refuses a sector that already has a use, and
  // records the new use. A chain that loops back fails here at its first repeated sector.
  auto claim = [&](std::uint32_t n, Use what) {
    if (n >= sectors || use[n] != Use::kNone) return false;
    use[n] = what;
    return true;
  };

  const std::uint32_t fat_count = U32(file, 0x2C);
  const std::uint32_t difat_count = U32(file, 0x48);
  // A FAT cannot have more sectors than the file, and this bound also limits how much the loops
  // below collect.
  if (fat_count == 0 || fat_count > sectors) return fail("FAT sector count");
  // The header lists 109 FAT sectors and a DIFAT sector 127 more, with its last 4 bytes as the
  // link. The division rounds up: 236 FAT sectors need (127 + 126) / 127 = 1, and 237 need 2.
  const std::uint32_t expected_difat = fat_count > 109 ? (fat_count - 109 + 126) / 127 : 0;
  if (difat_count != expected_difat) return fail("DIFAT sector count does not fit the FAT sector count");
  std::vector<std::uint32_t> fat_sectors;
  for (std::uint32_t k = 0; k < 109; ++k) {
    const std::uint32_t n = U32(file, 0x4C + 4 * k);
    if (k < fat_count) {
      fat_sectors.push_back(n);
    } else if (n != kFree) {
      return fail("a used header FAT slot past the FAT sector count");
    }
  }
  std::uint32_t difat = U32(file, 0x44);
  if (difat_count == 0 && difat != kEnd) return fail("a first DIFAT sector without DIFAT sectors");
  for (std::uint32_t k = 0; k < difat_count; ++k) {
    // Claimed before it is read, so a wild link never reaches sector().
    if (!claim(difat, Use::kDifat)) return fail("DIFAT chain leaves the file or meets a used sector");
    const auto bytes = sector(difat);
    for (std::uint32_t i = 0; i < 127; ++i) {
      const std::uint32_t n = U32(bytes, 4 * i);
      if (fat_sectors.size() < fat_count) {
        fat_sectors.push_back(n);
      } else if (n != kFree) {
        return fail("a used DIFAT slot past the FAT sector count");
      }
    }
    difat = U32(bytes, 508);
  }
  if (difat != kEnd) return fail("DIFAT chain does not end after its count");
  if (fat_sectors.size() != fat_count) return fail("fewer FAT sector numbers than the count");

  std::vector<std::uint32_t> fat;
  for (const std::uint32_t n : fat_sectors) {
    // A free mark within the counted slots is caught here too, as it is no valid sector number.
    if (!claim(n, Use::kFat)) return fail("a FAT sector outside the file or used twice");
    const auto bytes = sector(n);
    for (std::uint32_t i = 0; i < 128; ++i) fat.push_back(U32(bytes, 4 * i));
  }
  // A FAT sector describes 128 sectors. From here on fat[n] may be read for any n below sectors,
  // which chain relies on.
  if (fat.size() < sectors) return fail("the FAT does not cover the file");
  // Marks and uses must agree in both directions: FAT and DIFAT sectors carry their mark, and no
  // other sector does.
  for (std::uint32_t n = 0; n < sectors; ++n) {
    if (use[n] == Use::kFat && fat[n] != kFatMark) return fail("a FAT sector not marked as one");
    if (use[n] == Use::kDifat && fat[n] != kDifatMark) return fail("a DIFAT sector not marked as one");
    if (use[n] == Use::kNone && (fat[n] == kFatMark || fat[n] == kDifatMark)) return fail("a stray FAT or DIFAT mark");
  }
  for (std::size_t n = sectors; n < fat.size(); ++n) {
    if (fat[n] != kFree) return fail("a FAT entry past the file's end in use");
  }

  // Follows a chain from `first`, claiming its sectors; nullopt when broken.
  auto chain = [&](std::uint32_t first, Use what) -> std::optional<std::vector<std::uint32_t>> {
    std::vector<std::uint32_t> list;
    // The link is read only after claim has accepted n, so fat[n] is in range and a cycle ends
    // with nullopt. A start of kEnd gives an empty list, not an error.
    for (std::uint32_t n = first; n != kEnd; n = fat[n]) {
      if (!claim(n, what)) return std::nullopt;
      list.push_back(n);
    }
    return list;
  };
  const auto directory = chain(U32(file, 0x30), Use::kDirectory);
  if (!directory || directory->empty()) return fail("broken directory chain");
  std::vector<std::uint8_t> entries;
  for (const std::uint32_t n : *directory) {
    const auto bytes = sector(n);
    entries.insert(entries.end(), bytes.begin(), bytes.end());
  }
  // Directory entries are 128 bytes, four to a sector, so a directory with one sector already has
  // the entry 0 read below.
  auto entry = [&](std::uint32_t i) { return std::span<const std::uint8_t>(entries).subspan(128 * std::size_t{i}, 128); };
  auto name_is = [&](std::span<const std::uint8_t> e, const char* name) {
    std::size_t length = 0;
    while (name[length] != '\0') ++length;
    // The length field counts bytes and includes the terminating zero: "Workbook" needs 2 * (8 +
    // 1) = 18. The loop then wants zeros in all units after the name.
    if (U16(e, 0x40) != 2 * (length + 1)) return false;
    for (std::size_t i = 0; i < 32; ++i) {
      const std::uint16_t expected = i < length ? static_cast<unsigned char>(name[i]) : 0;
      if (U16(e, 2 * i) != expected) return false;
    }
    return true;
  };
  const std::uint32_t entry_count = static_cast<std::uint32_t>(entries.size() / 128);
  const auto root = entry(0);
  if (root[0x42] != 5 || !name_is(root, "Root Entry")) return fail("entry 0 is not the Root Entry");
  if (U32(root, 0x74) != kEnd || U32(root, 0x78) != 0) return fail("a mini stream in the Root Entry");
  // In a directory entry the value of kFree means that there is no such neighbour.
  if (U32(root, 0x44) != kFree || U32(root, 0x48) != kFree) return fail("the Root Entry has siblings");
  const std::uint32_t child = U32(root, 0x4C);
  // Entry 0 is the root itself, so it cannot be its own child. The upper bound keeps entry(child)
  // inside the directory.
  if (child == 0 || child >= entry_count) return fail("the Root Entry's child is no entry");
  const auto workbook = entry(child);
  if (workbook[0x42] != 2 || !name_is(workbook, "Workbook")) return fail("the root's child is not the Workbook stream");
  if (U32(workbook, 0x44) != kFree || U32(workbook, 0x48) != kFree || U32(workbook, 0x4C) != kFree) {
    return fail("the Workbook stream has siblings or children");
  }
  for (std::uint32_t i = 1; i < entry_count; ++i) {
    if (i != child && entry(i)[0x42] != 0) return fail("a further directory entry in use");
  }
  const std::uint32_t size = U32(workbook, 0x78);
  if (U32(workbook, 0x7C) != 0) return fail("a stream size over 4 GB");
  // A stream below the cutoff would belong in the mini stream, which the tests above have ruled
  // out.
  if (size < 4096) return fail("a Workbook stream below the mini stream cutoff");
  const auto stream_sectors = chain(U32(workbook, 0x74), Use::kStream);
  if (!stream_sectors) return fail("broken Workbook chain");
  // Rounded up to whole sectors: 4096 bytes need 8, 4097 need 9. A longer chain is as wrong as a
  // shorter one.
  if (stream_sectors->size() != (std::size_t{size} + kSector - 1) / kSector) return fail("the chain's length is not the stream's");
  // Has to come after the directory and stream chains have claimed their sectors, or those would
  // be reported as unreached.
  for (std::uint32_t n = 0; n < sectors; ++n) {
    if (use[n] == Use::kNone && fat[n] != kFree) return fail("a sector in use that no chain reaches");
  }
  for (const std::uint32_t n : *stream_sectors) {
    const auto bytes = sector(n);
    out.stream.insert(out.stream.end(), bytes.begin(), bytes.end());
  }
  // Drops the padding of the last sector, so the record walk sees the recorded size.
  out.stream.resize(size);
  return out;
}

// The reason a Workbook stream is not a well-formed record sequence, or "".
inline std::string CheckWorkbookStream(std::span<const std::uint8_t> stream) {
  // Keeps positions instead of copies: at is the record's head, so its body starts at at + 4.
  struct Record {
    std::size_t at;
    std::uint16_t number;
    std::uint16_t length;
  };
  std::vector<Record> records;
  std::size_t at = 0;
  int eofs = 0;
  // Ends at the second EOF, one for the globals and one for the sheet. Whatever follows is treated
  // as padding.
  while (at < stream.size() && eofs < 2) {
    if (stream.size() - at < 4) return "a record head cut short";
    const Record r{at, U16(stream, at), U16(stream, at + 2)};
    if (r.length > 8224) return "a record body over 8224 bytes";
    // Written as a subtraction from what is left, which cannot wrap because the 4 head bytes were
    // tested first.
    if (stream.size() - at - 4 < r.length) return "a record body past the stream's end";
    if (r.number == 0x000A && r.length == 0) ++eofs;
    records.push_back(r);
    at += 4 + std::size_t{r.length};
  }
  if (eofs < 2) return "fewer than two EOF records";
  for (std::size_t i = at; i < stream.size(); ++i) {
    if (stream[i] != 0) return "non-zero bytes after the sheet's EOF";
  }
  auto is_bof = [&](const Record& r, std::uint16_t type) {
    // The length is tested before the body is read, so both 16-bit fields are known to lie in the
    // record.
    return r.number == 0x0809 && r.length == 16 && U16(stream, r.at + 4) == 0x0600 && U16(stream, r.at + 6) == type;
  };
  if (records.empty() || !is_bof(records.front(), 0x0005)) return "the stream does not start with the globals BOF";
  std::size_t sheet = 0;  // index of the sheet's BOF
  // The first EOF closes the globals, so the sheet must begin with the very next record.
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].number == 0x000A && records[i].length == 0) {
      sheet = i + 1;
      break;
    }
    if (records[i].number == 0x0809) return "a BOF inside the globals";
  }
  if (sheet >= records.size() || !is_bof(records[sheet], 0x0010)) return "the globals EOF is not followed by the sheet BOF";
  // Leaves out the last record, which is the sheet's own EOF.
  for (std::size_t i = sheet + 1; i + 1 < records.size(); ++i) {
    if (records[i].number == 0x0809) return "a BOF inside the sheet";
    if (records[i].number == 0x000A && records[i].length == 0) return "an EOF inside the sheet";
  }
  // The globals point at the sheet: one BOUNDSHEET, whose first 4 bytes stay
  // in the clear even in an encrypted file.
  int boundsheets = 0;
  for (std::size_t i = 1; i < sheet; ++i) {
    const Record& r = records[i];
    if (r.number == 0x002F) {
      // Index 0 is the globals BOF, so 1 is the place directly after it.
      if (i != 1) return "FILEPASS not directly after BOF";
      if (r.length != 54 || U16(stream, r.at + 4) != 1 || U16(stream, r.at + 6) != 1 || U16(stream, r.at + 8) != 1) {
        return "FILEPASS is not RC4 version 1.1";
      }
    }
    if (r.number == 0x0085) {
      ++boundsheets;
      // The pointer is an absolute position in the stream and must equal the head of the sheet's
      // BOF, not its body.
      if (r.length < 8 || U32(stream, r.at + 4) != records[sheet].at) return "BOUNDSHEET does not point at the sheet BOF";
    }
  }
  if (boundsheets != 1) return "not exactly one BOUNDSHEET";
  return "";
}

// Both checks: "" for a well-formed BIFF8 file.
inline std::string CheckBiff8File(std::span<const std::uint8_t> file) {
  // The records are looked at only once the container has passed, and the prefix of the message
  // tells which of the two layers failed.
  const Container container = ReadContainer(file);
  if (!container.error.empty()) return "compound file: " + container.error;
  const std::string stream = CheckWorkbookStream(container.stream);
  return stream.empty() ? "" : "Workbook stream: " + stream;
}

}  // namespace folharo::testing::biff8_check
