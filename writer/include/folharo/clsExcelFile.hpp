#pragma once
// clsExcelFile writes one Excel 2.x (BIFF2) worksheet file at a time, record by
// record, at the moment each operation is called. Every operation returns a
// result code: 0 when it did its work, otherwise an error number of errors.hpp
// (6 overflow, 13 type mismatch, 52 no open file, or the file layer's number).
// No operation throws. A refused call writes nothing.
//
// Conventions of the interface:
//  - rows and columns (lRow, lCol) are numbered from 1; a BIFF2 sheet holds
//    rows 1..16384 and columns 1..256 (the limits of Excel 2.x, beyond which
//    readers refuse or cut the file), and anything outside is refused with 6;
//  - texts are UTF-8; each character becomes one Windows-1252 byte, "?" when
//    Windows-1252 lacks it (the file declares code page 1252); malformed UTF-8
//    and texts of more than 255 characters are refused with 6;
//  - heights are points (written in twips, x 20, so -1638..1638), widths are
//    characters (written in 1/256, x 256, so -128..127);
//  - truth values are 16-bit: -1 is true, anything else false.
//
// Writes are buffered. A write failure is never lost: the call during which it
// surfaces returns its number, every later writing call on that file returns it
// too, and so does CloseFile. An exception thrown by a caller's file layer is
// such a failure: 7 for std::bad_alloc, 57 for anything else.
//
// clsExcelFile(FileFormat::kBiff8) writes the same calls as an Excel 97-2003
// workbook (BIFF8 in a compound file) with one worksheet, "Sheet1". The result
// codes keep their meanings; what differs:
//  - rows 1..65536 and columns 1..256;
//  - texts keep every Unicode character: cell texts up to 32,767 UTF-16 code
//    units, font names, header and footer up to 255 (6 beyond), malformed
//    UTF-8 refused with 6; a password is 1..15 code units, enciphered with
//    RC4 (an empty one writes none; a second one on a file gives 5);
//  - CreateFile opens the output at once, and two scratch files beside it that
//    leave no name behind; the records are assembled at CloseFile, so the page
//    setup, column widths, row heights and cells are each the last call's
//    (cells in any order; a cell written twice keeps its last value);
//  - SetMargin with a number other than 38..41 sets nothing; heights are
//    clamped to what the format holds (rows 2..8192 twips, negative: the
//    default); CloseFile gives 6 for more than 1026 distinct page breaks;
//  - an existing file is not deleted at CreateFile: the new one is written
//    beside it and takes its place at a successful CloseFile (a symbolic link
//    stays, and the file it leads to is replaced; FileSystem::OpenReplacing),
//    so a failure, a release without CloseFile or a killed process leaves the
//    old file as it was; a FIFO or a device (/dev/stdout) is written directly.
// Memory stays at a few megabytes whatever the number of cells.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "folharo/CellCodes.hpp"
#include "folharo/DynamicValue.hpp"
#include "folharo/FileFormat.hpp"
#include "folharo/FileSystem.hpp"
#include "folharo/LocaleRules.hpp"
#include "folharo/SheetLimits.hpp"

namespace folharo {

class FormatWriter;  // the file format, inside the library

class clsExcelFile {
 public:
  explicit clsExcelFile(FileFormat format = FileFormat::kBiff2);
  // For a caller that brings its own file layer or regional rules.
  clsExcelFile(std::shared_ptr<FileSystem> files, LocaleRules locale, FileFormat format = FileFormat::kBiff2);
  // Releases an open file's handle (flushing what was written, adding no
  // closing records) and frees its file number, whatever the flush does.
  ~clsExcelFile();
  clsExcelFile(const clsExcelFile&) = delete;
  clsExcelFile& operator=(const clsExcelFile&) = delete;

  // Deletes an ordinary file of that name, takes the lowest free file number
  // (1..255), opens the file and writes BOF, CODEPAGE (1252) and the 24-entry
  // format table. (BIFF8 deletes nothing: see above.)
  // A file this writer still has open is released first. Drops held page breaks.
  // 52, touching no file, for a name with an embedded NUL.
  std::int16_t CreateFile(std::string FileName);
  // The same, writing to `output` (a caller's stream, a MemoryOutput), which
  // must outlive the file: the writer writes it front to back and closes it at
  // CloseFile. Scratch files go to the system's temporary folder.
  std::int16_t CreateFile(OutputFile& output);

  // Writes the held page breaks (HORIZONTALPAGEBREAKS, rows ascending) and EOF,
  // then closes the file. 0 on a writer that never opened a file; 52 when the
  // file is already closed; 6 with 16383 or more page breaks (the file stays
  // open); any earlier write failure of the file.
  std::int16_t CloseFile();

  // Holds a page break above row lRow until CloseFile. Touches no file.
  // 6 for a row outside the sheet or when 32767 breaks are already held.
  std::int16_t InsertHorizPageBreak(std::int32_t lRow);

  // Writes one cell: ValueType 0 INTEGER (value as a 16-bit integer, halves
  // rounded to even; a negative one is written as NUMBER, since readers take
  // INTEGER's field as unsigned), 1 NUMBER (value as a double), 2 LABEL (value
  // as a text); any other ValueType writes nothing and returns 0 (rows and
  // columns are still checked). Texts are read as numbers and numbers and
  // dates written as texts by the regional rules. 6 for a value out of range,
  // 13 for a text that is not a number.
  //
  // The attributes, each 0..255 (else 6): HiddenLocked (0x40 locked, 0x80
  // formula hidden), CellFormat + CellFontUsed (format index 0..23 plus 0, 64,
  // 128 or 192 for font 0..3) and Alignment (bits 0-2 alignment, 3-6 left,
  // right, top and bottom borders, 7 shading). Bits 0-5 of HiddenLocked are
  // ignored: the writer puts the cell's XF index there. Each distinct set of
  // attributes gets one XF record, written just before the first cell that
  // uses it; a file holds at most 4000 sets, and a cell that would add one
  // more is refused with 6.
  std::int16_t WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed,
                          std::int32_t Alignment, std::int32_t HiddenLocked,
                          std::int32_t lRow, std::int32_t lCol, const DynamicValue& value,
                          std::int32_t CellFormat = 0);

  // The same for a value given as it is, without building a DynamicValue:
  // each returns and writes exactly what the DynamicValue holding that value
  // would (a const char* and a std::string are texts, as a string_view is; a
  // null const char* is the empty text; an int is a std::int32_t).
  std::int16_t WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                          std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, std::int16_t value,
                          std::int32_t CellFormat = 0);
  std::int16_t WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                          std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, std::int32_t value,
                          std::int32_t CellFormat = 0);
  std::int16_t WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                          std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, double value,
                          std::int32_t CellFormat = 0);
  std::int16_t WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                          std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, std::string_view value,
                          std::int32_t CellFormat = 0);
  std::int16_t WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                          std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, const char* value,
                          std::int32_t CellFormat = 0);
  std::int16_t WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                          std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, const std::string& value,
                          std::int32_t CellFormat = 0);

  // Writes a margin record numbered Margin (38 left, 39 right, 40 top, 41
  // bottom; any -32768..32767 is written) holding MarginValue inches unchanged.
  std::int16_t SetMargin(std::int32_t Margin, double MarginValue);

  // Writes COLWIDTH for columns MinColumn..MaxColumn (1..255, not reordered).
  // Returns the 16-bit integer 0, or the error number as a 32-bit integer.
  DynamicValue SetColumnWidth(std::uint8_t MinColumn, std::uint8_t MaxColumn,
                              std::int16_t WidthValue);

  // Writes FONT; the first four FONT records of a file are fonts 0..3.
  // FontFormat is the flag byte: 1 bold, 2 italic, 4 underlined, 8 struck out.
  std::int16_t SetFont(std::string_view FontName, std::int16_t FontHeight, std::int32_t FontFormat);

  // Write HEADER and FOOTER, the page header and footer texts.
  std::int16_t SetHeader(std::string_view HeaderText);
  std::int16_t SetFooter(std::string_view FooterText);

  // Protects the file with a password of 1..15 characters that Windows-1252
  // can hold (else 6). Writes FILEPASS with the key and verifier derived from
  // the password, which is stored nowhere; every record body written after it
  // is obfuscated. A second password on the same file is refused with 5.
  std::int16_t SetFilePassword(std::string_view PasswordText);

  // Write PRINTGRIDLINES and PROTECT: 1 when newvalue is -1, else 0. They
  // report nothing; a failed write still reaches CloseFile's result.
  void PrintGridLines(std::int16_t newvalue);
  void ProtectSpreadsheet(std::int16_t newvalue);

  // Writes FORMATCOUNT and the 24 FORMAT records; CreateFile calls it. Always 0;
  // a failed write still reaches CloseFile's result.
  std::int16_t WriteDefaultFormats();

  // The two bytes of x, low byte first.
  std::string MKI(std::int16_t x) const;

  // Write DEFAULTROWHEIGHT and ROW. Return the 16-bit integer 0, or the error
  // number as a 32-bit integer.
  DynamicValue SetDefaultRowHeight(std::int16_t HeightValue);
  DynamicValue SetRowHeight(std::int32_t lRow, std::int16_t HeightValue);

  // Read-only views for callers and tests.
  std::int16_t FileNumber() const { return OutputFileNo; }
  // The held page-break rows as stored (0-based), in slot order.
  std::span<const std::int16_t> HeldPageBreaks() const;

 private:
  // A cell goes one of two ways: the common cell, to the format at once, or
  // the checked path, each check and conversion in its order.
  template <typename Value>
  std::int16_t CommonCell(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                          std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, Value value,
                          std::int32_t CellFormat) noexcept;
  // Scalars and views by value, so that the common cell hands any other on
  // with a jump, needing no stack frame of its own.
  template <typename Value>
  using CellArg = std::conditional_t<std::is_same_v<Value, DynamicValue>, const DynamicValue&, Value>;
  template <typename Value>
  std::int16_t CheckedCell(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                           std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, CellArg<Value> value,
                           std::int32_t CellFormat) noexcept;
  template <typename Value>
  std::int16_t WriteCell(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                         std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol, const Value& value,
                         std::int32_t CellFormat);
  // WriteValue of a DynamicValue whose value is not of its ValueType's kind.
  std::int16_t WriteOtherValue(std::int32_t ValueType, std::int32_t CellFontUsed, std::int32_t Alignment,
                               std::int32_t HiddenLocked, std::int32_t lRow, std::int32_t lCol,
                               const DynamicValue& value, std::int32_t CellFormat);
  void ReleaseFile() noexcept;
  // Takes a file number and runs `opening` (the format's Open), giving the number back when it fails.
  template <typename Opening>
  std::int16_t OpenWithNumber(Opening&& opening);

  std::int16_t OutputFileNo = 0;
  std::vector<std::int16_t> PageBreakRows;

  std::shared_ptr<FileSystem> files_;
  LocaleRules locale_;
  std::unique_ptr<FormatWriter> format_;  // chosen once; it holds the open file
  SheetLimits limits_;                    // the format's, kept here for the cells' checks
};

// Inline, so that a caller's compiler drops the dispatch on a value it has just
// built (a quarter of the time of such a cell): a value of the kind its
// ValueType writes goes to the overload for that value.
inline std::int16_t clsExcelFile::WriteValue(std::int32_t ValueType, std::int32_t CellFontUsed,
                                             std::int32_t Alignment, std::int32_t HiddenLocked,
                                             std::int32_t lRow, std::int32_t lCol, const DynamicValue& value,
                                             std::int32_t CellFormat) {
  const DynamicValue::Storage& held = value.storage();
  if (const auto* n = std::get_if<std::int16_t>(&held); n != nullptr && ValueType == cell::kInteger) {
    return WriteValue(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, *n, CellFormat);
  }
  if (const auto* x = std::get_if<double>(&held); x != nullptr && ValueType == cell::kNumber) {
    return WriteValue(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, *x, CellFormat);
  }
  if (const auto* text = std::get_if<std::string>(&held); text != nullptr && ValueType == cell::kText) {
    return WriteValue(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, std::string_view(*text),
                      CellFormat);
  }
  return WriteOtherValue(ValueType, CellFontUsed, Alignment, HiddenLocked, lRow, lCol, value, CellFormat);
}

}  // namespace folharo
