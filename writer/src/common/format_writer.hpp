#pragma once
// What clsExcelFile hands each operation to, once it has checked and converted
// the call's arguments: the file format of the writer, chosen once when the
// writer is made. Each format (biff2/, biff8/) implements it completely; the
// call layer never asks which format it has.
//
// Rows and columns are 0-based and inside the format's sheet; sizes are
// already scaled (twips, 1/256 of a character) and fit their 16-bit fields;
// texts are UTF-8, which the format checks and encodes itself. Each operation
// returns 0 or an error number; with no open file a format makes the checks it
// can and then returns 52. No operation but Open lets an exception out: a
// format traps what a caller's file layer throws (7 for std::bad_alloc, 57
// for anything else) and keeps it, as a returned failure, for every later
// operation on the file. Open may throw std::bad_alloc.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/cell_styles.hpp"
#include "folharo/FileSystem.hpp"
#include "folharo/SheetLimits.hpp"

namespace folharo {

class FormatWriter {
 public:
  virtual ~FormatWriter() = default;

  // What goes before a file at `path` is opened: a format written record by
  // record into the file itself (BIFF2) deletes an old file there; one that
  // replaces the old file at close (BIFF8) keeps it. Called before a file
  // number is taken, so a refusal changes nothing.
  virtual std::int16_t ClearPath(FileSystem& files, const std::string& path) = 0;
  // Opens the file at `path` (cleared) and writes what starts a file;
  // scratch files go beside it.
  virtual std::int16_t Open(FileSystem& files, const std::string& path) = 0;
  // The same for an output already opened (a caller's stream, memory);
  // scratch files go to the folder of `scratch_near`.
  virtual std::int16_t Open(std::unique_ptr<OutputFile> output, FileSystem& files, const std::string& scratch_near) = 0;
  virtual bool is_open() const noexcept = 0;
  // What one sheet of the format holds: the call layer checks every cell against it.
  virtual const SheetLimits& limits() const noexcept = 0;
  // Drops the open file without its closing records; never throws.
  virtual void Release() noexcept = 0;
  // Writes what ends the file and closes it. `page_breaks`: the 0-based rows
  // as the caller held them (16-bit, in call order, repeats included).
  virtual std::int16_t Close(std::span<const std::int16_t> page_breaks) noexcept = 0;

  virtual std::int16_t Integer(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                               std::int16_t value) noexcept = 0;
  virtual std::int16_t Number(std::uint16_t row, std::uint16_t column, CellAttributes attributes, double value) noexcept = 0;
  virtual std::int16_t Text(std::uint16_t row, std::uint16_t column, CellAttributes attributes,
                            std::string_view utf8) noexcept = 0;

  virtual std::int16_t SetMargin(std::int16_t margin, double inches) noexcept = 0;
  virtual std::int16_t SetColumnWidth(std::uint8_t first, std::uint8_t last, std::int16_t width_256ths) noexcept = 0;
  virtual std::int16_t SetFont(std::string_view name, std::int16_t height_twips, std::uint8_t flags) noexcept = 0;
  virtual std::int16_t SetHeader(std::string_view utf8) noexcept = 0;
  virtual std::int16_t SetFooter(std::string_view utf8) noexcept = 0;
  virtual std::int16_t SetFilePassword(std::string_view utf8) noexcept = 0;
  virtual std::int16_t PrintGridLines(bool on) noexcept = 0;
  virtual std::int16_t ProtectSpreadsheet(bool on) noexcept = 0;
  // The built-in number formats, where the format writes them as a call.
  virtual std::int16_t WriteDefaultFormats() noexcept = 0;
  virtual std::int16_t SetDefaultRowHeight(std::int16_t height_twips) noexcept = 0;
  virtual std::int16_t SetRowHeight(std::uint16_t row, std::int16_t height_twips) noexcept = 0;
};

}  // namespace folharo
