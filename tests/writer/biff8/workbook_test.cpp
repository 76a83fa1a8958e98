// Whole BIFF8 workbooks written through clsExcelFile into memory and read back:
// the records the calls give, the offsets records keep of each other, cells in
// any order, the shared strings, limits, failures and the password.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "biff8/rc4_encryption.hpp"
#include "biff8/workbook_stream.hpp"
#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/biff8_stream.hpp"
#include "support/clsexcelfile_biff8.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

using biff8::Count;
using biff8::Find;
using biff8::U16;
using biff8::U32;

constexpr const char* kPath = "book.xls";

TEST(Biff8Workbook, PaddingIsWholeRecordHeadsUpTo4096Bytes) {
  const struct {
    std::uint64_t end, length;
  } cases[] = {{0, 4096}, {1553, 4097}, {4092, 4096}, {4093, 4097}, {4095, 4099}, {4096, 4096}, {9001, 9001}};
  for (const auto& c : cases) EXPECT_EQ(folharo::biff8::PaddedWorkbookLength(c.end), c.length) << c.end;
}

TEST(Biff8Workbook, EmptyWorkbookIsPaddedAndWellFormed) {
  const Book book = Write([](clsExcelFile&) {});
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  // Zeros after the sheet's EOF take the stream to the mini stream's 4096
  // bytes, or up to three more, so that they are whole four-byte record heads.
  EXPECT_GE(book.stream.size(), 4096u);
  EXPECT_LT(book.stream.size(), 4100u);
  const biff8::Record& eof = book.records.back();
  EXPECT_EQ(eof.number, 0x000A);
  EXPECT_EQ((book.stream.size() - eof.offset - 4) % 4, 0u);
  EXPECT_TRUE(book.zero_padded);
  EXPECT_EQ(Find(book.records, 0x00FC)->body, Hex("00 00 00 00 00 00 00 00"));  // no strings, no CONTINUE
  EXPECT_EQ(Find(book.records, 0x00FF)->body, Hex("08 00"));
  EXPECT_EQ(Count(book.records, 0x0031), 4u);  // Arial 10 where no call gave a font
  EXPECT_EQ(Count(book.records, 0x0208), 0u);
  EXPECT_EQ(Count(book.records, 0x00D7), 0u);
  EXPECT_EQ(Find(book.records, 0x0014)->body, Bytes{});
  EXPECT_EQ(Find(book.records, 0x0225)->body, Hex("00 00 ff 00"));
  EXPECT_EQ(Count(book.records, 0x0012), 1u);  // the workbook's own, no sheet PROTECT without a call
}

// Cells in any order, some written twice: the file holds each cell once, the
// last call's, in row and column order.
TEST(Biff8Workbook, CellsInAnyOrderLastCallWins) {
  // Rows and columns here count from 1, as WriteValue takes them; the keys of `expected` are one
  // less, as the file stores them.
  struct Spot {
    std::int32_t row, col;
  };
  std::vector<Spot> spots;
  // The uneven steps leave gaps, so rows and blocks are only partly filled. Rows go 1, 3, 4, 6, 7,
  // 9 and so on, and the columns differ from row to row.
  for (std::int32_t r = 1; r <= 150; r += 1 + r % 3) {
    for (std::int32_t c = 1; c <= 40; c += 1 + (r + c) % 4) spots.push_back({r, c});
  }
  // A fixed seed keeps the order the same from run to run with the same library, so a failure can
  // be repeated.
  std::mt19937 random(7);
  std::shuffle(spots.begin(), spots.end(), random);
  std::map<std::pair<std::uint16_t, std::uint16_t>, double> expected;
  const Book book = Write([&](clsExcelFile& writer) {
    for (std::size_t i = 0; i < spots.size(); ++i) {
      const Spot s = spots[i];
      // With at most 40 columns, row x 1000 + column is different for each cell, so a value that
      // lands in the wrong place is noticed. The half added at odd positions mixes whole and
      // fractional numbers.
      const double value = s.row * 1000.0 + s.col + (i % 2 ? 0.5 : 0);
      ASSERT_EQ(writer.WriteValue(1, 0, 0, 0, s.row, s.col, DynamicValue(value)), 0);
      expected[{static_cast<std::uint16_t>(s.row - 1), static_cast<std::uint16_t>(s.col - 1)}] = value;
    }
    // A second value for every fifth cell, as a text then as an integer.
    for (std::size_t i = 0; i < spots.size(); i += 5) {
      // The cell changes kind twice, from number to text to integer. Neither earlier record may
      // survive, and the text "first" must lose its references in the string table.
      ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, spots[i].row, spots[i].col, "first"), 0);
      ASSERT_EQ(writer.WriteValue(0, 0, 0, 0, spots[i].row, spots[i].col, std::int16_t{-3}), 0);
      expected[{static_cast<std::uint16_t>(spots[i].row - 1), static_cast<std::uint16_t>(spots[i].col - 1)}] = -3;
    }
    ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, 3, 3, "kept"), 0);
    // The text cell is checked by itself below and accounts for the + 1 in the cell count, so it
    // must not remain among the expected numbers. Erasing does no harm when the key is absent, as
    // here: row 3 is given columns 1, 2, 4 and on.
    expected.erase({2, 2});
    // Blocks hold 32 rows. Row 200 is 199 from zero and lies in the block from 192 to 223, while
    // the last cells, in row 150 at most, end in the block from 128 to 159. The block between them
    // has no rows.
    writer.SetRowHeight(200, 20);  // a row with a height and no cells, in a block of its own
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  std::size_t matched = 0;
  for (const auto& [where, value] : expected) {
    const auto it = book.cells.find(where);
    ASSERT_NE(it, book.cells.end());
    EXPECT_EQ(it->second.value, value);
    ++matched;
  }
  // The loop above proves that no expected cell is missing; this count proves that there are no
  // others besides the text cell.
  EXPECT_EQ(book.cells.size(), matched + 1);
  EXPECT_EQ(book.cells.at({2, 2}).text, "kept");
  // Only the cell still holding a text counts in the SST total.
  EXPECT_EQ(book.sst.total, 1u);
  // The ROW record at the last index must be the row without cells: number 199 from zero.
  EXPECT_EQ(biff8::U16(Find(book.records, 0x0208, Count(book.records, 0x0208) - 1)->body, 0), 199);
}

// More cells out of order than one sorting pass holds: several passes.
TEST(Biff8Workbook, ColumnByColumnOverSeveralSortingPasses) {
  constexpr std::int32_t kRows = 2100, kCols = 40;  // 84,000 cells
  const Book book = Write([](clsExcelFile& writer) {
    for (std::int32_t c = 1; c <= kCols; ++c) {
      for (std::int32_t r = 1; r <= kRows; ++r) {
        // The remainder keeps the value within 16 bits: at most 999 + 40. Going down the columns
        // makes nearly each call step to another row, the opposite of file order.
        ASSERT_EQ(writer.WriteValue(0, 0, 0, 0, r, c, std::int16_t(r % 1000 + c)), 0);
      }
    }
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  ASSERT_EQ(book.cells.size(), std::size_t{kRows} * kCols);
  EXPECT_EQ(book.cells.at({2099, 39}).value, 2100 % 1000 + 40);
  // There is one DBCELL to a block of 32 rows, the last block perhaps shorter: (2100 + 31) / 32
  // gives 66.
  EXPECT_EQ(Count(book.records, 0x00D7), (kRows + 31) / 32u);
}

// So many cells out of order that they are shared out to chunks by group
// first; cells written again later (in later chunks) still win.
TEST(Biff8Workbook, ColumnByColumnSharedOutToGroups) {
  constexpr std::int32_t kRows = 2100, kCols = 100;  // 210,000 cells: four groups
  const Book book = Write([](clsExcelFile& writer) {
    for (std::int32_t c = 1; c <= kCols; ++c) {
      for (std::int32_t r = 1; r <= kRows; ++r) {
        ASSERT_EQ(writer.WriteValue(0, 0, 0, 0, r, c, std::int16_t(r % 1000 + c)), 0);
      }
    }
    // Rewrites column 50 from the bottom up, in rows 2100, 2093 and so on down to 7, which makes
    // 300 cells. The integer written afterwards takes row 2100 back, so that cell has been written
    // three times.
    for (std::int32_t r = kRows; r >= 1; r -= 7) ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, r, 50, "again"), 0);
    ASSERT_EQ(writer.WriteValue(0, 0, 0, 0, 2100, 50, std::int16_t{-9}), 0);
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  ASSERT_EQ(book.cells.size(), std::size_t{kRows} * kCols);
  EXPECT_EQ(book.cells.at({2099, 49}).value, -9);
  // Row 2093 was rewritten and row 2092, checked next, was not. The neighbours show that a rewrite
  // reaches its own cell and leaves the one beside it with 92 + 50 = 142.
  EXPECT_EQ(book.cells.at({2092, 49}).text, "again");
  EXPECT_EQ(book.cells.at({2091, 49}).value, 2092 % 1000 + 50);
  EXPECT_EQ(book.cells.at({0, 99}).value, 1 + 100);
  // (2100 + 6) / 7 is 300 texts, less the one in row 2100 that the integer replaced: 299.
  EXPECT_EQ(book.sst.total, (kRows + 6) / 7 - 1u);  // the text cells that stayed
}

// Rows written in order keep most cells short in the scratch file, each
// after the cell before it; a few cells written again out of order make every
// block sorted, which reads those cells back in order from the first of each
// block: one or two groups gathered where they lie, or four shared out first.
// With 256 columns a sorted block's records span several read chunks.
TEST(Biff8Workbook, RowsInOrderThenSortedKeepEveryCell) {
  struct Case {
    std::int32_t rows, cols;
  };
  // These are 15,000, 210,000 and 24,576 cells. The middle case equals the count that the test
  // above shares out to four groups, and the last fills the sheet's full width.
  for (const Case size : {Case{300, 50}, Case{2100, 100}, Case{96, 256}}) {
    SCOPED_TRACE(size.rows);
    // Integer, number, text by column; every seventh column in another format
    // (another XF), which breaks the run of a row.
    auto value_of = [&](std::int32_t r, std::int32_t c) { return r * 1000.0 + c + (c % 3 == 1 ? 0.5 : 0); };
    const Book book = Write([&](clsExcelFile& writer) {
      for (std::int32_t r = 1; r <= size.rows; ++r) {
        for (std::int32_t c = 1; c <= size.cols; ++c) {
          const std::int32_t format = c % 7 == 0 ? 2 : 0;
          const std::int32_t kind = c % 3;
          if (kind == 0) {
            ASSERT_EQ(writer.WriteValue(0, 0, 0, 0, r, c, std::int16_t(r % 1000 + c), format), 0);
          } else if (kind == 1) {
            ASSERT_EQ(writer.WriteValue(1, 0, 0, 0, r, c, value_of(r, c), format), 0);
          } else {
            ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, r, c, "t" + std::to_string(r) + "." + std::to_string(c), format), 0);
          }
        }
      }
      // A step of 16 rows meets each full block of 32 twice, so no block stays in order. Column 2
      // already held a text in format 0; the rewrite changes the text but must leave the XF as it
      // was, or the count of changes below would be off.
      for (std::int32_t r = size.rows; r >= 1; r -= 16) ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, r, 2, "again"), 0);
    });
    EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
    ASSERT_EQ(book.cells.size(), std::size_t(size.rows) * size.cols);
    std::size_t xf_changes = 0;
    for (std::int32_t r = 1; r <= size.rows; ++r) {
      for (std::int32_t c = 1; c <= size.cols; ++c) {
        const biff8::Cell& cell = book.cells.at({static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(c - 1)});
        // Has to mirror the rewriting loop, which starts at the last row: with 300 rows it touched
        // 300, 284 and so on down to 12.
        const bool again = c == 2 && (size.rows - r) % 16 == 0;
        if (c % 3 == 0) {
          ASSERT_EQ(cell.value, r % 1000 + c) << r << "," << c;
        } else if (c % 3 == 1) {
          ASSERT_EQ(cell.value, value_of(r, c)) << r << "," << c;
        } else {
          ASSERT_EQ(cell.text, again ? "again" : "t" + std::to_string(r) + "." + std::to_string(c)) << r << "," << c;
        }
        if (c > 1) {
          // c - 2 is the zero-based number of the column to the left, hence the guard that c is
          // above 1.
          const biff8::Cell& before =
              book.cells.at({static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(c - 2)});
          xf_changes += cell.xf != before.xf;
        }
      }
    }
    // The XF changes into and out of every seventh column, and only there.
    std::size_t expected_changes = 0;
    // Counts one change on entering a seventh column and one on leaving it, for a single row. With
    // 50 columns there are seven such columns, 7 to 49, and column 50 still follows, so 14 a row.
    // A last column that is itself a seventh would count once.
    for (std::int32_t c = 2; c <= size.cols; ++c) expected_changes += (c % 7 == 0) != ((c - 1) % 7 == 0);
    EXPECT_EQ(xf_changes, expected_changes * size.rows);
  }
}

// One block whose cells were written over and over: more records than a pass
// holds, fewer distinct cells.
TEST(Biff8Workbook, ManyRepeatsOfFewCells) {
  const Book book = Write([](clsExcelFile& writer) {
    for (std::int32_t round = 0; round < 8000; ++round) {
      for (std::int32_t c = 1; c <= 10; ++c) {
        // The row depends on the column alone, so 80,000 calls reach just ten cells in three rows.
        // The value is the round, which tells the last write from earlier ones: 7999 must remain.
        ASSERT_EQ(writer.WriteValue(0, 0, 0, 0, 1 + c % 3, c, std::int16_t(round)), 0);
      }
    }
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  ASSERT_EQ(book.cells.size(), 10u);
  for (const auto& [where, cell] : book.cells) EXPECT_EQ(cell.value, 7999);
}

TEST(Biff8Workbook, TextsKeepEveryCharacter) {
  const std::vector<std::string> texts = {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // Ελληνικά
                                          "\xE4\xB8\xAD\xE6\x96\x87",                                          // 中文
                                          "\xF0\x9F\x98\x80",                                                  // an emoji
                                          "Caf\xC3\xA9 \xC3\xB1 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D",
                                          ""};
  const Book book = Write([&](clsExcelFile& writer) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, static_cast<std::int32_t>(i) + 1, 1, texts[i]), 0);
    }
    // Header and font name take other paths into the file than cell texts do, so they are tried
    // with characters beyond Latin as well.
    EXPECT_EQ(writer.SetHeader(texts[1]), 0);
    EXPECT_EQ(writer.SetFont(texts[0], 10, 0), 0);
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(book.cells.at({static_cast<std::uint16_t>(i), 0}).text, texts[i]);
  EXPECT_EQ(biff8::StringAt(Find(book.records, 0x0014)->body, 0, false), texts[1]);
  // The font name has a one-byte length at offset 14, hence `true`; the header's length takes two
  // bytes at offset 0, hence `false`.
  EXPECT_EQ(biff8::StringAt(Find(book.records, 0x0031)->body, 14, true), texts[0]);
  EXPECT_EQ(book.sst.positions.size(), texts.size());
}

TEST(Biff8Workbook, TextLimits) {
  const std::string longest(32767, 'x');
  // One character beyond one byte puts the whole string into the two-byte form. The limit counts
  // UTF-16 units, not bytes, so 32766 + 1 still passes.
  const std::string wide_longest = std::string(32766, 'y') + "\xE2\x82\xAC";  // 32767 units, UTF-16 form
  Book book = Write([&](clsExcelFile& writer) {
    EXPECT_EQ(writer.WriteValue(2, 0, 0, 0, 1, 1, longest), 0);
    EXPECT_EQ(writer.WriteValue(2, 0, 0, 0, 2, 1, wide_longest), 0);
    // The refused texts are all aimed at row 3, so the single check that {2, 0} is absent covers
    // them: one unit too many, 32766 + 2 for a character that takes a surrogate pair, and a UTF-8
    // sequence cut short.
    EXPECT_EQ(writer.WriteValue(2, 0, 0, 0, 3, 1, longest + "x"), error::kOverflow);
    EXPECT_EQ(writer.WriteValue(2, 0, 0, 0, 3, 1, std::string(32766, 'z') + "\xF0\x9F\x98\x80"), error::kOverflow);
    EXPECT_EQ(writer.WriteValue(2, 0, 0, 0, 3, 1, "bad \xC3"), error::kOverflow);
    EXPECT_EQ(writer.SetHeader(std::string(255, 'h')), 0);
    EXPECT_EQ(writer.SetHeader(std::string(256, 'h')), error::kOverflow);
    EXPECT_EQ(writer.SetFooter(std::string(254, 'f') + "\xF0\x9F\x98\x80"), error::kOverflow);  // 256 units
    EXPECT_EQ(writer.SetFont(std::string(256, 'n'), 10, 0), error::kOverflow);
    EXPECT_EQ(writer.SetFont("\xFF", 10, 0), error::kOverflow);
    // A number cell's value as text, by the regional rules.
    EXPECT_EQ(writer.WriteValue(2, 0, 0, 0, 4, 1, DynamicValue(2.5)), 0);
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  EXPECT_EQ(book.cells.at({0, 0}).text, longest);
  EXPECT_EQ(book.cells.at({1, 0}).text, wide_longest);
  EXPECT_FALSE(book.cells.contains({2, 0}));
  EXPECT_EQ(book.cells.at({3, 0}).text, "2.5");
  // The refused 256-character header must leave the 255-character one accepted before it in place.
  EXPECT_EQ(biff8::StringAt(Find(book.records, 0x0014)->body, 0, false), std::string(255, 'h'));
  // The one-byte string alone runs over 4 CONTINUE records, so a count above 4 shows that the
  // two-byte one ran on as well.
  EXPECT_GT(Count(book.records, 0x003C), 4u);  // the long strings go on in CONTINUE records
  // The refused fonts add no record; the four defaults remain.
  EXPECT_EQ(Count(book.records, 0x0031), 4u);
}

TEST(Biff8Workbook, RowAndColumnLimits) {
  const Book book = Write([](clsExcelFile& writer) {
    // The last cell a sheet can have. The calls after it write no cell, so it must be alone in the
    // file.
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 65536, 256, std::int16_t{1}), 0);
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 257, std::int16_t{1}), error::kOverflow);
    // Kind 3 writes nothing, as the call at row 2, column 2 shows, yet a column out of range is
    // still reported: the position is checked whatever the kind.
    EXPECT_EQ(writer.WriteValue(3, 0, 0, 0, 1, 257, std::int16_t{1}), error::kOverflow);
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 65537, 1, std::int16_t{1}), error::kOverflow);
    EXPECT_EQ(writer.WriteValue(3, 0, 0, 0, 2, 2, std::int16_t{1}), 0);  // writes nothing
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 300, 2, 2, std::int16_t{1}), error::kOverflow);
    EXPECT_EQ(writer.WriteValue(1, 0, 0, 0, 2, 2, "not a number"), error::kTypeMismatch);
    // Kind 0 stores a 16-bit integer, which ends at 32767, so 40000 is refused, not wrapped round.
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 2, 2, DynamicValue(40000)), error::kOverflow);
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  ASSERT_EQ(book.cells.size(), 1u);
  EXPECT_EQ(book.cells.begin()->first, (std::pair<std::uint16_t, std::uint16_t>{65535, 255}));
  // The end of the range lies one past the last cell. Row 65535 gives 65536, which needs the third
  // byte of its four-byte field, and column 255 gives 256.
  EXPECT_EQ(Find(book.records, 0x0200)->body, Hex("ff ff 00 00 00 00 01 00 ff 00 00 01 00 00"));
}

TEST(Biff8Workbook, PageSetupLastCallWins) {
  const Book book = Write([](clsExcelFile& writer) {
    writer.PrintGridLines(-1);
    writer.ProtectSpreadsheet(-1);
    // Margins are named by their record number: 38 is 0x26, the record looked up below. 5 is no
    // such number, and the call returns 0 all the same.
    EXPECT_EQ(writer.SetMargin(38, 1.0), 0);
    EXPECT_EQ(writer.SetMargin(38, 2.0), 0);
    EXPECT_EQ(writer.SetMargin(5, 9.0), 0);  // not a margin: sets nothing
    EXPECT_EQ(writer.SetHeader("one"), 0);
    EXPECT_EQ(writer.SetHeader("two"), 0);
    EXPECT_EQ(writer.SetFooter(""), 0);
    // These calls return a DynamicValue-like holder; std::get insists that the 16-bit alternative
    // is the one in use and throws otherwise.
    EXPECT_EQ(std::get<std::int16_t>(writer.SetColumnWidth(1, 3, 10).storage()), 0);
    // Falls inside the range 1 to 3 set just before, which must then come out as three COLINFO
    // records: columns 0, 1 and 2 with widths 10, 20 and 10.
    EXPECT_EQ(std::get<std::int16_t>(writer.SetColumnWidth(2, 2, 20).storage()), 0);
    EXPECT_EQ(std::get<std::int16_t>(writer.SetColumnWidth(9, 5, 30).storage()), 0);  // nothing
    EXPECT_EQ(std::get<std::int16_t>(writer.SetDefaultRowHeight(1000).storage()), 0);  // clamped to 409.6 pt
    EXPECT_EQ(std::get<std::int16_t>(writer.SetRowHeight(3, 0).storage()), 0);         // clamped to 2 twips
    EXPECT_EQ(std::get<std::int16_t>(writer.SetRowHeight(4, 30).storage()), 0);
    EXPECT_EQ(std::get<std::int16_t>(writer.SetRowHeight(4, -1).storage()), 0);  // back to the default
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  EXPECT_EQ(Find(book.records, 0x002B)->body, Hex("01 00"));
  EXPECT_EQ(Find(book.records, 0x0012, 1)->body, Hex("01 00"));
  EXPECT_EQ(Count(book.records, 0x0026), 1u);
  // Margins that were not set leave no record behind, and neither does the call with 5.
  EXPECT_EQ(Count(book.records, 0x0027) + Count(book.records, 0x0028) + Count(book.records, 0x0029), 0u);
  EXPECT_EQ(Find(book.records, 0x0026)->body, Hex("00 00 00 00 00 00 00 40"));
  EXPECT_EQ(biff8::StringAt(Find(book.records, 0x0014)->body, 0, false), "two");
  EXPECT_EQ(Find(book.records, 0x0015)->body, Bytes{});
  ASSERT_EQ(Count(book.records, 0x007D), 3u);
  EXPECT_EQ(Find(book.records, 0x007D, 0)->body, Hex("00 00 00 00 00 0a 0f 00 02 00 00 00"));
  EXPECT_EQ(Find(book.records, 0x007D, 1)->body, Hex("01 00 01 00 00 14 0f 00 02 00 00 00"));
  EXPECT_EQ(Find(book.records, 0x007D, 2)->body, Hex("02 00 02 00 00 0a 0f 00 02 00 00 00"));
  // 409.6 points are 8192 twips, 0x2000, where 1000 points would have been 20,000.
  EXPECT_EQ(Find(book.records, 0x0225)->body, Hex("01 00 00 20"));
  ASSERT_EQ(Count(book.records, 0x0208), 1u);  // row 4 lost its height and has no cells
  EXPECT_EQ(Find(book.records, 0x0208)->body, Hex("02 00 00 00 00 00 02 00 00 00 00 00 40 01 0f 00"));
}

TEST(Biff8Workbook, PageBreaksSortedWithoutRepeatsUpTo1026) {
  Book book = Write([](clsExcelFile& writer) {
    // Row 1 has no row above it to break from: the call returns 0 but adds nothing. The second 30
    // is dropped too, which leaves 10, 30 and 65536, stored as 9, 0x1D and 0xFFFF.
    for (std::int32_t row : {30, 1, 10, 30, 65536}) EXPECT_EQ(writer.InsertHorizPageBreak(row), 0);
  });
  EXPECT_EQ(Find(book.records, 0x001B)->body, Hex("03 00 09 00 00 00 ff 00 1d 00 00 00 ff 00 ff ff 00 00 ff 00"));

  book = Write([](clsExcelFile& writer) {
    // Rows 2 to 1027 are exactly 1026 breaks. The repeat that follows must not count as one more,
    // or the close expected by Write would fail.
    for (std::int32_t row = 2; row <= 1027; ++row) writer.InsertHorizPageBreak(row);
    writer.InsertHorizPageBreak(1027);
  });
  EXPECT_EQ(U16(Find(book.records, 0x001B)->body, 0), 1026);

  // Driven by hand, without Write, because the close must fail and leaves no workbook to read
  // back.
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
  ASSERT_EQ(writer.CreateFile(kPath), 0);
  // Rows 2 to 1028 are 1027 different breaks, one past the limit. CloseFile reports it and leaves
  // the output empty instead of cutting the list short.
  for (std::int32_t row = 2; row <= 1028; ++row) writer.InsertHorizPageBreak(row);
  EXPECT_EQ(writer.CloseFile(), error::kOverflow);
  EXPECT_EQ(files->Contents(kPath), Bytes{});  // nothing written
}

TEST(Biff8Workbook, FontsZeroToThreeThenFromFive) {
  const Book book = Write([](clsExcelFile& writer) {
    EXPECT_EQ(writer.SetFont("A", 10, 0), 0);
    EXPECT_EQ(writer.SetFont("B", 12, 1), 0);
    EXPECT_EQ(writer.SetFont("C", 14, 4), 0);
    EXPECT_EQ(writer.SetFont("D", 16, 8), 0);
    EXPECT_EQ(writer.SetFont("E", 18, 2), 0);
    // The second argument picks the font: 192 is 3 x 64, and the cell's XF must name font 3, the
    // one called "D".
    EXPECT_EQ(writer.WriteValue(0, 192, 0, 0, 1, 1, std::int16_t{1}), 0);
  });
  ASSERT_EQ(Count(book.records, 0x0031), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(biff8::StringAt(Find(book.records, 0x0031, i)->body, 14, true), std::string(1, static_cast<char>('A' + i)));
  }
  const biff8::Record* xf = Find(book.records, 0x00E0, book.cells.at({0, 0}).xf);
  EXPECT_EQ(U16(xf->body, 0), 3);
}

TEST(Biff8Workbook, ManySharedStringsOverContinueRecords) {
  constexpr int kStrings = 3000;
  const Book book = Write([](clsExcelFile& writer) {
    for (int i = 0; i < kStrings; ++i) {
      // Mixed forms and lengths so heads and characters meet record ends in every way.
      std::string text = "s" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), 'a');
      if (i % 3 == 0) text += "\xE2\x82\xAC";
      // Fills 15 rows of 200 cells. The repeats of "same" go to row 100, clear of these, so no
      // cell is replaced and the total is 3000 + 50.
      ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, i / 200 + 1, i % 200 + 1, text), 0);
    }
    for (int i = 0; i < 50; ++i) ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, 100, i + 1, "same"), 0);
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  EXPECT_EQ(book.sst.unique, kStrings + 1u);  // "same" once
  EXPECT_EQ(book.sst.total, kStrings + 50u);
  // The last text, i = 2999, lands in row 14, column 199 from zero. 2999 is no multiple of 3, so
  // it has no euro sign, and 2999 % 37 = 2 gives "s2999aa".
  EXPECT_EQ(book.cells.at({14, 199}).text, "s2999" + std::string(2999 % 37, 'a'));
  EXPECT_EQ(book.cells.at({99, 49}).text, "same");
}

// Every text that comes again shares one string, whatever its form (one byte
// or UTF-16 a character) and length, among 60,000 texts that come once (more
// than the index of the texts holds: the recurring ones came first); every
// cell keeps its own text.
TEST(Biff8Workbook, RepeatedTextsShareOneString) {
  const std::vector<std::string> recurring = {"north", "", "A\xC3\xA7\xC3\xA3o", "\xE4\xB8\xAD\xE6\x96\x87",
                                              "S\xC3\xA3o Paulo", "\xF0\x9F\x98\x80 smile",
                                              "twenty-odd bytes", std::string(28, 'm'), std::string(29, 'n'),
                                              std::string(5000, 'o')};
  constexpr int kRows = 2000, kCols = 40;
  const auto text_of = [&](int r, int c) {
    return c % 4 == 0 ? recurring[static_cast<std::size_t>(r * 7 + c) % recurring.size()]
                      : "u" + std::to_string(r) + "/" + std::to_string(c);
  };
  const Book book = Write([&](clsExcelFile& writer) {
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, r, c, text_of(r, c)), 0);
    }
  });
  EXPECT_EQ(biff8::CheckStructure(book.records), std::vector<std::string>{});
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      ASSERT_EQ(book.cells.at({static_cast<std::uint16_t>(r - 1), static_cast<std::uint16_t>(c - 1)}).text, text_of(r, c));
    }
  }
  std::map<std::string, std::size_t> copies;
  for (const std::string& t : book.sst.strings) ++copies[t];
  for (const std::string& t : recurring) EXPECT_EQ(copies[t], 1u) << t.substr(0, 30);
  EXPECT_EQ(book.sst.strings.size(), kRows * kCols / 4 * 3 + recurring.size());
  EXPECT_EQ(book.sst.total, std::uint32_t{kRows * kCols});
}

TEST(Biff8Workbook, CreateFileReplacesAndReportsLikeBiff2) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->Put(kPath, Bytes(10000, 0xAB));
  {
    clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
    EXPECT_EQ(writer.CreateFile(kPath), 0);
    EXPECT_EQ(files->Contents(kPath), Bytes{});  // opened at once, the old bytes gone
    EXPECT_EQ(files->open_scratch_files(), 2);
    EXPECT_EQ(writer.CloseFile(), 0);
    EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
    EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), error::kBadFileNumber);
  }
  EXPECT_EQ(Read(files->Contents(kPath)).stream.size(), folharo::biff8::PaddedWorkbookLength(Read(files->Contents(kPath)).records.back().offset + 4));

  files->FailOpen(error::kPermissionDenied);
  clsExcelFile refused(files, LocaleRules{}, FileFormat::kBiff8);
  EXPECT_EQ(refused.CreateFile("other.xls"), error::kPermissionDenied);
  EXPECT_EQ(refused.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), error::kBadFileNumber);
}

TEST(Biff8Workbook, NoScratchFileLeavesNoOutputBehind) {
  auto files = std::make_shared<MemoryFileSystem>();
  files->FailOpenScratch(error::kDiskFull);
  clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
  EXPECT_EQ(writer.CreateFile(kPath), error::kDiskFull);
  // CreateFile has to undo what it began: the output must not be left behind as an empty file, nor
  // a handle stay open.
  EXPECT_FALSE(files->Exists(kPath));
  EXPECT_EQ(files->open_handles(), 0);
  EXPECT_EQ(writer.CloseFile(), error::kBadFileNumber);
}

TEST(Biff8Workbook, AFailedScratchWriteIsKeptAndReportedByCloseFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
  ASSERT_EQ(writer.CreateFile(kPath), 0);
  // FailWrite takes the number of a write counted since the file system was made, so + 1 is the
  // next one.
  files->FailWrite(files->writes() + 1, error::kDiskFull);
  std::int16_t first_failure = 0;
  for (std::int32_t r = 1; r <= 65536 && first_failure == 0; ++r) {  // 2.5 MB of cells: written in runs of 1 MB
    first_failure = writer.WriteValue(1, 0, 0, 0, r, 1, DynamicValue(1.5));
  }
  EXPECT_EQ(first_failure, error::kDiskFull);
  // The failure sticks: a later cell that would merely go to memory and even a header return the
  // same code, and so does each of the two closes.
  EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 2, std::int16_t{1}), error::kDiskFull);
  EXPECT_EQ(writer.SetHeader("h"), error::kDiskFull);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
  EXPECT_EQ(writer.CloseFile(), error::kDiskFull);
}

TEST(Biff8Workbook, ReleasedWithoutCloseFileLeavesNoScratchFile) {
  auto files = std::make_shared<MemoryFileSystem>();
  {
    clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
    ASSERT_EQ(writer.CreateFile(kPath), 0);
    ASSERT_EQ(writer.WriteValue(2, 0, 0, 0, 1, 1, "text"), 0);
    // CreateFile opened two scratch files. With no CloseFile it falls to the destructor to release
    // them, along with the output.
    EXPECT_EQ(files->open_scratch_files(), 2);
  }
  EXPECT_EQ(files->open_scratch_files(), 0);
  EXPECT_EQ(files->open_handles(), 0);
}

// A password set after many cells and strings: every cell and its text are
// enciphered all the same.
TEST(Biff8Workbook, APasswordAfterManyCellsAndStringsKeepsThemAll) {
  const auto cells = [](clsExcelFile& writer, std::int32_t first_row, std::int32_t rows) {
    for (std::int32_t r = first_row; r < first_row + rows; ++r) {
      for (std::int32_t c = 1; c <= 100; ++c) {
        const std::string text = "row " + std::to_string(r) + " column " + std::to_string(c);
        ASSERT_EQ(c % 2 ? writer.WriteValue(2, 0, 0, 0, r, c, text) : writer.WriteValue(1, 0, 0, 0, r, c, r + c * 0.5), 0);
      }
    }
  };
  const auto calls = [&](clsExcelFile& writer, bool password) {
    cells(writer, 1, 600);  // about 700 KB of strings
    if (password) {
      ASSERT_EQ(writer.SetFilePassword("secret"), 0);
    }
    cells(writer, 601, 40);
  };
  const Book book = Write([&](clsExcelFile& writer) { calls(writer, true); });
  const Book plain = Write([&](clsExcelFile& writer) { calls(writer, false); });
  const Book deciphered = ReadDeciphered(book, "secret");
  EXPECT_EQ(biff8::CheckStructure(deciphered.records), std::vector<std::string>{});
  EXPECT_EQ(deciphered.sst.problems, std::vector<std::string>{});
  ASSERT_EQ(deciphered.cells.size(), 640u * 100);
  ASSERT_EQ(deciphered.cells.size(), plain.cells.size());
  for (const auto& [where, cell] : plain.cells) {
    EXPECT_EQ(deciphered.cells.at(where).value, cell.value);
    ASSERT_EQ(deciphered.cells.at(where).text, cell.text);
  }
}

TEST(Biff8Workbook, PasswordLimitsAndTheEmptyPassword) {
  const Book book = Write([](clsExcelFile& writer) {
    EXPECT_EQ(writer.SetFilePassword(""), 0);
    EXPECT_EQ(writer.SetFilePassword(std::string(16, 'p')), error::kOverflow);
    EXPECT_EQ(writer.SetFilePassword("bad \xC3"), error::kOverflow);
  });
  EXPECT_EQ(Count(book.records, 0x002F), 0u);
  const Book greek = Write([](clsExcelFile& writer) {
    EXPECT_EQ(writer.SetFilePassword("\xCE\xB1\xCE\xB2\xCE\xB3"), 0);  // αβγ: every character kept
  });
  EXPECT_EQ(biff8::CheckStructure(ReadDeciphered(greek, "\xCE\xB1\xCE\xB2\xCE\xB3").records),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace folharo::testing
