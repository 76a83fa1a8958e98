// Files every reader opens: for a table of call sequences, the compound file
// is laid out front to back with no free sector, the Workbook stream is well
// formed with every offset right, and the shared strings follow the rule
// (every string has a cell, both counts exact, the first string in the SST
// record, no CONTINUE without strings, EXTSST of at least 8 a bucket).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "folharo/clsExcelFile.hpp"
#include "folharo/errors.hpp"
#include "support/biff8_file_check.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {
namespace {

// Writes workbooks through clsExcelFile into a memory file system and reads the finished bytes
// back. A table pairs call sequences with the strings they should leave; Make runs each between
// CreateFile and CloseFile, and one test puts the result through the container, record and shared
// string checks. Two more tests follow: one reads back the cells after many rewrites, the other
// fills a sheet past 4,194,304 strings. Rows and columns count from 1 in the writer's calls but
// from 0 in the cells read back.
constexpr const char* kPath = "book.xls";
using Calls = std::function<void(clsExcelFile&)>;

// Runs `calls` between CreateFile and CloseFile.
Bytes Make(const Calls& calls) {
  // Held here as well as by the writer, so that the contents can still be read once the writer is
  // gone.
  auto files = std::make_shared<MemoryFileSystem>();
  {
    // The inner scope destroys the writer before the scratch files are counted.
    clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
    EXPECT_EQ(writer.CreateFile(kPath), 0);
    calls(writer);
    EXPECT_EQ(writer.CloseFile(), 0);
  }
  EXPECT_EQ(files->open_scratch_files(), 0);
  return files->Contents(kPath);
}

// Fills a block whose columns repeat number, text, integer: 1, 4, 7 hold doubles, 2, 5, 8 texts,
// 3, 6, 9 integers. A text names its own cell, as in "t4/2", so no two cells filled here share a
// string.
void Cells(clsExcelFile& w, std::int32_t first_row, std::int32_t rows, std::int32_t cols) {
  for (std::int32_t r = first_row; r < first_row + rows; ++r) {
    for (std::int32_t c = 1; c <= cols; ++c) {
      const std::int32_t kind = c % 3;
      // The remainder keeps the product within 16 bits: row 1000, column 255 gives 255,000 and is
      // written as 15,000.
      const std::int16_t e = kind == 0   ? w.WriteValue(0, 0, 0, 0, r, c, static_cast<std::int16_t>(r * c % 30000))
                             : kind == 1 ? w.WriteValue(1, 0, 0, 0, r, c, r * 0.5 + c)
                                         : w.WriteValue(2, 0, 0, 0, r, c, "t" + std::to_string(r) + "/" + std::to_string(c));
      ASSERT_EQ(e, 0);
    }
  }
}

// A failed ASSERT returns from this helper only; the case that called it goes on with its next
// call.
void Text(clsExcelFile& w, std::int32_t row, std::int32_t col, const std::string& text) {
  ASSERT_EQ(w.WriteValue(2, 0, 0, 0, row, col, text), 0);
}

struct Case {
  const char* name;
  Calls calls;
  // Needed because an empty list is an expectation too: "no cells" must leave no string, while a
  // case with false here has its list ignored.
  bool names_strings;                 // the case names the SST's strings:
  std::vector<std::string> strings;   // these, in order
};

std::vector<Case> Cases() {
  return {
      {"no cells", [](clsExcelFile&) {}, true, {}},
      {"only numbers",
       [](clsExcelFile& w) {
         for (std::int32_t r = 1; r <= 40; ++r) {
           ASSERT_EQ(w.WriteValue(1, 0, 0, 0, r, 1, r * 0.5), 0);
           ASSERT_EQ(w.WriteValue(0, 0, 0, 0, r, 2, std::int16_t{7}), 0);
         }
       },
       true, {}},
      {"one text", [](clsExcelFile& w) { Text(w, 1, 1, "alone"); }, true, {"alone"}},
      {"only empty texts",
       [](clsExcelFile& w) {
         // An empty text is still a string: five cells share the one entry "".
         for (std::int32_t r = 1; r <= 5; ++r) Text(w, r, 1, "");
       },
       true, {""}},
      {"a cell rewritten with another text",
       [](clsExcelFile& w) {
         Text(w, 1, 1, "old");
         Text(w, 1, 2, "kept");
         // "old" loses its only cell and must leave the table. "new" comes after "kept", though
         // its cell stands first, because the order is that of first use.
         Text(w, 1, 1, "new");
       },
       true, {"kept", "new"}},
      {"a text rewritten with a number",
       [](clsExcelFile& w) {
         Text(w, 3, 3, "gone");
         ASSERT_EQ(w.WriteValue(1, 0, 0, 0, 3, 3, 2.5), 0);
       },
       true, {}},
      {"a text rewritten with the same text",
       [](clsExcelFile& w) {
         Text(w, 2, 2, "same");
         // The cell gives up its string and takes it again; the entry must neither vanish nor
         // appear twice.
         Text(w, 2, 2, "same");
       },
       true, {"same"}},
      {"a text that another cell still shows, rewritten",
       [](clsExcelFile& w) {
         Text(w, 1, 1, "shared");
         Text(w, 2, 1, "shared");
         // "shared" loses one of its two cells and has to stay for the other.
         Text(w, 1, 1, "other");
       },
       true, {"shared", "other"}},
      {"strings ending exactly at the ends of the SST and a CONTINUE record",
       [](clsExcelFile& w) {
         // A record body holds 8,224 bytes. The SST starts with 8 bytes of counts and each string
         // with 3 of length and flags, so 8 + 3 + 8,213 fills the SST and 3 + 8,221 the first
         // CONTINUE; "after" has to open another.
         Text(w, 1, 1, std::string(8224 - 8 - 3, 'x'));
         Text(w, 1, 2, std::string(8224 - 3, 'y'));
         Text(w, 1, 3, "after");
       },
       true, {std::string(8213, 'x'), std::string(8221, 'y'), "after"}},
      {"a first string that does not fit the SST record",
       [](clsExcelFile& w) {
         // 20,000 characters need at least three record bodies, so the string is split more than
         // once and "second" starts behind its tail.
         Text(w, 1, 1, std::string(20000, 'f'));
         Text(w, 2, 1, "second");
       },
       true, {std::string(20000, 'f'), "second"}},
      {"20,000 texts, each again 20,000 texts later", [](clsExcelFile& w) {
         // The second column repeats the first: 40,000 cells but 20,000 strings, each found again
         // only after all the others have been added.
         for (std::int32_t c = 1; c <= 2; ++c) {
           for (std::int32_t r = 1; r <= 20000; ++r) Text(w, r, c, "v" + std::to_string(r));
         }
       },
       true, [] {
         std::vector<std::string> strings;
         for (int r = 1; r <= 20000; ++r) strings.push_back("v" + std::to_string(r));
         return strings;
       }()},
      {"rows in order over many blocks", [](clsExcelFile& w) { Cells(w, 1, 200, 9); }, false, {}},
      {"row heights between blocks and after the last cell",
       [](clsExcelFile& w) {
         w.SetRowHeight(5, 300);
         w.SetRowHeight(70, 400);  // a block that no cell reaches
         Cells(w, 1, 40, 3);
         w.SetRowHeight(41, 500);
         // With blocks of 32 rows, the cells above end in the block of rows 33 to 64 and these
         // start in that of 97 to 128. Row 70 lies between them, in a block with a height but no
         // cells.
         Cells(w, 100, 40, 3);
         w.SetRowHeight(60000, 250);
         w.SetRowHeight(2, 600);
         w.SetRowHeight(5, -1);
         w.SetDefaultRowHeight(400);
       },
       false, {}},
      {"formatting and page setup calls between cells",
       [](clsExcelFile& w) {
         Cells(w, 1, 50, 4);
         w.SetFont("Courier New", 12, 1);
         w.SetColumnWidth(1, 3, 20);
         w.SetHeader("head");
         w.InsertHorizPageBreak(20);
         ASSERT_EQ(w.WriteValue(2, 1, 2, 1, 51, 1, "bold"), 0);
         Cells(w, 52, 50, 4);
       },
       false, {}},
      {"cells again in earlier blocks",
       [](clsExcelFile& w) {
         Cells(w, 1, 100, 5);
         ASSERT_EQ(w.WriteValue(1, 0, 0, 0, 3, 2, 99.5), 0);  // a text there before
         // Column 200 lies far right of the five columns filled before, so row 4 grows after later
         // rows were written.
         ASSERT_EQ(w.WriteValue(2, 0, 0, 0, 4, 200, "late"), 0);
         ASSERT_EQ(w.WriteValue(2, 0, 0, 0, 40, 5, "replaced"), 0);
         Cells(w, 101, 5, 5);
       },
       false, {}},
      {"column by column",
       [](clsExcelFile& w) {
         // Every column starts again at row 1, so no row is complete until the last column.
         // Columns 2, 4 and 6 hold the same texts: 900 text cells share 300 strings.
         for (std::int32_t c = 1; c <= 6; ++c) {
           for (std::int32_t r = 1; r <= 300; ++r) {
             ASSERT_EQ(c % 2 ? w.WriteValue(1, 0, 0, 0, r, c, r + c * 0.25) : w.WriteValue(2, 0, 0, 0, r, c, std::to_string(r)), 0);
           }
         }
       },
       false, {}},
      // About 2 MB of cells and 1 MB of strings.
      {"many strings in order", [](clsExcelFile& w) { Cells(w, 1, 1000, 256); }, false, {}},
      {"repeated texts among many strings",
       [](clsExcelFile& w) {
         for (std::int32_t r = 1; r <= 1500; ++r) {
           // Two columns in three get a text of their own, since c stays below 100 in r * 100 + c.
           // The others share seven: 30,007 strings for 45,000 cells.
           for (std::int32_t c = 1; c <= 30; ++c) Text(w, r, c, c % 3 ? "u" + std::to_string(r * 100 + c) : "same " + std::to_string(c % 7));
         }
       },
       false, {}},
      {"many strings, then texts rewritten",
       [](clsExcelFile& w) {
         Cells(w, 1, 900, 256);
         // Steps through exactly the text columns of Cells, so 85 early strings lose their only
         // cell before more rows follow.
         for (std::int32_t c = 2; c <= 256; c += 3) Text(w, 2, c, "back " + std::to_string(c));
         Cells(w, 901, 100, 256);
       },
       false, {}},
  };
}

TEST(Biff8FileRule, EveryFileFollowsTheRule) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = Make(c.calls);
    EXPECT_EQ(biff8_check::CheckBiff8File(file), "");
    // Front to back: the stream from sector 0, the FAT and DIFAT sectors right
    // after it, the directory last; not one sector more.
    const std::uint32_t fat = biff8::U32(file, 0x2C), difat = biff8::U32(file, 0x48);
    // The header takes the first 512 bytes, so sector n starts at 512 * (n + 1).
    const std::size_t directory = 512 * (std::size_t{biff8::U32(file, 0x30)} + 1);
    // Directory entries are 128 bytes; the second, after the root, is the Workbook stream, with
    // its first sector at 0x74 and its length at 0x78.
    const std::uint32_t stream_length = biff8::U32(file, directory + 128 + 0x78);
    const std::uint32_t stream_sectors = (stream_length + 511) / 512;
    EXPECT_EQ(biff8::U32(file, directory + 128 + 0x74), 0u);
    // The first DIFAT entry in the header gives the first FAT sector, which must follow the stream
    // at once.
    EXPECT_EQ(biff8::U32(file, 0x4C), stream_sectors);
    EXPECT_EQ(biff8::U32(file, 0x30), stream_sectors + fat + difat);
    // Header, stream, FAT, DIFAT and one directory sector: 8 stream sectors and one FAT sector
    // make 512 * 11 = 5,632 bytes.
    EXPECT_EQ(file.size(), 512 * (1 + std::size_t{stream_sectors} + fat + difat + 1));

    const std::vector<biff8::Record> records = biff8::Records(biff8::WorkbookStream(file));
    EXPECT_EQ(biff8::CheckStructure(records), std::vector<std::string>{});
    EXPECT_EQ(biff8::CheckSharedStringRule(records), std::vector<std::string>{});
    const biff8::SharedStringTable sst = biff8::ReadSst(records);
    if (c.names_strings) {
      EXPECT_EQ(sst.strings, c.strings);
    }
  }
}

// A cell rewritten with another text shows the new one; the strings of
// replaced cells are gone and every other cell keeps its text under the new
// numbers.
TEST(Biff8FileRule, RewrittenTextsKeepEveryOtherCellsText) {
  const Bytes file = Make([](clsExcelFile& w) {
    for (std::int32_t r = 1; r <= 200; ++r) {
      for (std::int32_t c = 1; c <= 20; ++c) Text(w, r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    // Rows 1, 8, 15 up to 197: 29 strings go and 29 new ones come, so the counts change only by
    // the number written below.
    for (std::int32_t r = 1; r <= 200; r += 7) Text(w, r, 3, "now " + std::to_string(r));
    ASSERT_EQ(w.WriteValue(1, 0, 0, 0, 100, 4, 1.0), 0);
  });
  const std::vector<biff8::Record> records = biff8::Records(biff8::WorkbookStream(file));
  EXPECT_EQ(biff8::CheckStructure(records), std::vector<std::string>{});
  const biff8::SharedStringTable sst = biff8::ReadSst(records);
  const biff8::Cells cells = biff8::ReadCells(records, sst);
  EXPECT_EQ(sst.total, 200u * 20 - 1);
  EXPECT_EQ(sst.unique, 200u * 20 - 1);
  for (std::uint16_t r = 0; r < 200; ++r) {
    for (std::uint16_t c = 0; c < 20; ++c) {
      // Rows count from 0 here, so rows 1, 8, 15 of the writer are those with r % 7 == 0, and its
      // column 3 is c == 2.
      const std::string expected = c == 2 && r % 7 == 0 ? "now " + std::to_string(r + 1)
                                                         : "r" + std::to_string(r + 1) + "c" + std::to_string(c + 1);
      if (r == 99 && c == 3) {
        EXPECT_EQ(cells.at({r, c}).number, 0x027E);  // 1.0 as RK
        EXPECT_EQ(cells.at({r, c}).value, 1.0);
      } else {
        ASSERT_EQ(cells.at({r, c}).text, expected) << r << " " << c;
      }
    }
  }
}

// More than 4,194,304 strings: EXTSST's bucket size still fits and covers
// them in 128 buckets. The stream is walked in place: its records would not
// fit in memory as copies.
TEST(Biff8FileRule, MoreThan4194304StringsInAWorkbook) {
  constexpr std::int32_t kRows = 65536, kCols = 64;
  const Bytes file = Make([](clsExcelFile& w) {
    for (std::int32_t r = 1; r <= kRows; ++r) {
      for (std::int32_t c = 1; c <= kCols; ++c) {
        // c stays below 100, so each cell's text is different. Returning at the first refusal
        // reports one failure instead of millions.
        if (w.WriteValue(2, 0, 0, 0, r, c, std::to_string(r * 100 + c)) != 0) {
          ADD_FAILURE() << "row " << r;
          return;
        }
      }
    }
    Text(w, 1, kCols + 1, "one more");
  });
  const biff8_check::Container container = biff8_check::ReadContainer(file);  // past 109 FAT sectors
  ASSERT_EQ(container.error, "");
  const Bytes& stream = container.stream;
  std::vector<biff8::Record> globals;
  std::size_t at = 0;
  std::size_t labels = 0;
  std::vector<bool> referenced;
  bool in_sheet = false;
  while (at + 4 <= stream.size()) {
    const std::uint16_t number = biff8::U16(stream, at), size = biff8::U16(stream, at + 2);
    // Only the records before the sheet are copied; the first EOF (0x000A) ends them, and by then
    // the whole SST has been seen and can size the flags.
    if (!in_sheet) {
      globals.push_back({number, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                       stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + size)), at});
      if (number == 0x000A) {
        in_sheet = true;
        referenced.assign(biff8::ReadSst(globals).unique, false);
      }
    } else if (number == 0x00FD) {
      ++labels;
      // A LABELSST body holds row, column and format in 2 bytes each, then the string's number.
      const std::uint32_t index = biff8::U32(stream, at + 4 + 6);
      ASSERT_LT(index, referenced.size());
      referenced[index] = true;
    } else if (number == 0x000A) {
      break;
    }
    // The size in a record's header leaves out the 4 bytes of the header itself.
    at += 4 + std::size_t{size};
  }
  const biff8::SharedStringTable sst = biff8::ReadSst(globals);
  EXPECT_EQ(sst.problems, std::vector<std::string>{});
  constexpr std::uint32_t kStrings = kRows * kCols + 1;
  EXPECT_EQ(labels, kStrings);
  EXPECT_EQ(sst.total, kStrings);
  EXPECT_EQ(sst.unique, kStrings);
  // With as many cells as strings and no string left out, each string has exactly one cell.
  EXPECT_EQ(std::count(referenced.begin(), referenced.end(), false), 0);
  const biff8::Record* ext = biff8::Find(globals, 0x00FF);
  ASSERT_NE(ext, nullptr);
  // (4,194,305 + 127) / 128 = 32,769 strings a bucket, which the 16-bit field still holds.
  EXPECT_EQ(biff8::U16(ext->body, 0), (kStrings + 127) / 128);
  ASSERT_EQ(ext->body.size(), 2 + 8 * 128u);
  // The last bucket starts at string 127 * 32,769 = 4,161,663, counted from 0, and must give that
  // string's place in the stream.
  EXPECT_EQ(biff8::U32(ext->body, 2 + 8 * 127), sst.positions.at(127 * ((kStrings + 127) / 128)).first);
}

}  // namespace
}  // namespace folharo::testing
