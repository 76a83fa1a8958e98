#pragma once
// A worksheet's settings records, from CALCMODE to the protection records, in
// the order of the worksheet grammar: calculation, print options, page breaks,
// page setup (header, footer, centring, margins, SETUP), protection. The
// workbook of one sheet and the workbook of several both write them here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "biff8/record_bytes.hpp"
#include "biff8/records.hpp"
#include "biff8/string_forms.hpp"

namespace folharo::biff8 {

struct SheetSettings {
  static constexpr std::size_t kMaxPageBreaks = 1026;
  static constexpr std::uint16_t kNoDefaultHeight = 255;

  bool print_grid = false;
  std::optional<std::uint16_t> default_row_height;  // twips; none: the reader's
  bool fit_to_pages = false;                        // WSBOOL: print at SETUP's fit, not its scale
  std::span<const std::uint16_t> row_breaks;        // sorted, at most kMaxPageBreaks
  std::span<const std::uint16_t> column_breaks;
  StringBytes header{}, footer{};                   // empty: none
  bool centre_horizontally = false, centre_vertically = false;
  std::array<std::optional<double>, 4> margins{};   // left, right, top, bottom; none: not written
  Setup setup{};
  std::optional<bool> protect;                      // PROTECT 1 or 0, when set
  bool protect_objects = false;                     // SCENPROTECT and OBJPROTECT 1
  std::optional<std::uint16_t> password_hash;       // PASSWORD
};

void AddSheetSettings(const SheetSettings& settings, RecordBytes& r);

}  // namespace folharo::biff8
