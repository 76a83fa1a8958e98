#pragma once
// The Workbook stream of a BIFF8 file and the compound file around it, as both
// workbooks (one sheet, several sheets) write them at close. The globals before
// the SST are built in memory:
//
//   BOF, [FILEPASS], the workbook settings (WINDOW1 names the active sheet),
//   FONT, FORMAT, XF (the workbook's own, through globals()), STYLE, USESELFS,
//   BOUNDSHEET per sheet, COUNTRY, [SUPBOOK, EXTERNSHEET, NAME through globals()]
//
// then the SST, EXTSST and EOF come from the shared strings, and the sheets
// follow, written by the workbook. Their sizes are given before the first byte
// goes out, so every BOUNDSHEET carries its sheet's offset with no going back.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "biff8/rc4_encryption.hpp"
#include "biff8/record_bytes.hpp"
#include "biff8/shared_strings.hpp"
#include "biff8/stream_output.hpp"
#include "biff8/string_forms.hpp"
#include "folharo/FileSystem.hpp"

namespace folharo::biff8 {

// The Workbook stream's length for records that end at `end`: zeros up to the
// container's smallest stream, in whole record heads (four zero bytes each:
// record 0, no body), so that a reader that walks records up to the stream's
// end (msoffcrypto deciphering an RC4 file) ends on a record's boundary.
std::uint64_t PaddedWorkbookLength(std::uint64_t end);

class WorkbookStream {
 public:
  // Opens the globals. `cipher` (null without a password) brings FILEPASS and
  // enciphers the stream; it must outlive Write.
  WorkbookStream(Rc4Encryption* cipher, std::uint16_t sheet_count, std::uint16_t active_sheet);

  // The globals so far: the workbook adds its FONT, FORMAT and XF records here,
  // and after AddSheets its names.
  RecordBytes& globals() { return globals_; }
  // STYLE, USESELFS, a BOUNDSHEET per name, COUNTRY.
  void AddSheets(std::span<const StringBytes> names);

  // Places sheets of these sizes, one a name of AddSheets, in order, after the
  // globals and the SST of `strings`, and puts their offsets in the BOUNDSHEETs.
  // Ends the globals.
  void Place(const SharedStrings& strings, std::span<const std::uint64_t> sheet_sizes);
  std::uint64_t sheet_offset(std::size_t sheet) const { return sheet_offsets_[sheet]; }
  std::uint64_t end() const { return end_; }

  // Writes the file: the container's header, the globals with the SST of
  // `strings` (`labels` LABELSST cells refer to it), the sheets through
  // `write_sheets`, the padding and the container's tables. 0, an error of the
  // file layer, or 6 for a stream past the container's 2 GB.
  std::int16_t Write(OutputFile& output, SharedStrings& strings, std::uint32_t labels,
                     const std::function<std::int16_t(StreamOutput&)>& write_sheets);

 private:
  Rc4Encryption* cipher_;
  RecordBytes globals_;
  std::vector<std::uint8_t> head_;  // the globals up to the SST, once placed
  std::vector<std::size_t> boundsheets_;
  std::vector<std::uint64_t> sheet_offsets_;
  std::uint64_t sst_offset_ = 0;
  std::uint64_t end_ = 0;
};

}  // namespace folharo::biff8
