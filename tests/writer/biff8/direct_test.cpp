// The cell table written straight to the output during the calls, and the
// fallback to the scratch table: for the same calls, the Workbook stream is the
// same whichever way the file was made. A file layer that cannot read back
// gives the sequential file from the start; a direct file is rotated (the
// stream's first sector is not sector 0); each call that would change a block
// already written turns the workbook, once, into a sequential one.

#include <gtest/gtest.h>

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

constexpr const char* kPath = "book.xls";
using Calls = std::function<void(clsExcelFile&)>;

struct Made {
  Bytes file;
  bool rotated = false;  // the stream's first sector is not file sector 0
};

// Runs `calls` between CreateFile and CloseFile; `read_back` false gives a file
// layer without ReadAt and Truncate, as one written before them.
Made Make(const Calls& calls, bool read_back) {
  auto files = std::make_shared<MemoryFileSystem>();
  if (!read_back) files->RefuseOutputReads();
  {
    clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
    EXPECT_EQ(writer.CreateFile(kPath), 0);
    calls(writer);
    EXPECT_EQ(writer.CloseFile(), 0);
  }
  EXPECT_EQ(files->open_scratch_files(), 0);
  Made made{files->Contents(kPath)};
  const std::size_t directory = 512 * (std::size_t{biff8::U32(made.file, 0x30)} + 1);
  made.rotated = biff8::U32(made.file, directory + 128 + 0x74) != 0;
  return made;
}

void Cells(clsExcelFile& w, std::int32_t first_row, std::int32_t rows, std::int32_t cols) {
  for (std::int32_t r = first_row; r < first_row + rows; ++r) {
    for (std::int32_t c = 1; c <= cols; ++c) {
      const std::int32_t kind = c % 3;
      const std::int16_t e = kind == 0   ? w.WriteValue(0, 0, 0, 0, r, c, static_cast<std::int16_t>(r * c % 30000))
                             : kind == 1 ? w.WriteValue(1, 0, 0, 0, r, c, r * 0.5 + c)
                                         : w.WriteValue(2, 0, 0, 0, r, c, "t" + std::to_string(r) + "/" + std::to_string(c));
      ASSERT_EQ(e, 0);
    }
  }
}

struct Case {
  const char* name;
  Calls calls;
  bool stays_direct;
};

std::vector<Case> Cases() {
  return {
      {"rows in order over many blocks", [](clsExcelFile& w) { Cells(w, 1, 200, 9); }, true},
      {"a row with only a height between blocks, heights ahead",
       [](clsExcelFile& w) {
         w.SetRowHeight(5, 300);
         w.SetRowHeight(70, 400);  // block 2, which no cell reaches
         Cells(w, 1, 40, 3);
         w.SetRowHeight(41, 500);  // the open block
         Cells(w, 100, 40, 3);
         w.SetRowHeight(60000, 250);  // after the last cell
       },
       true},
      {"default height before the first block is written",
       [](clsExcelFile& w) {
         Cells(w, 1, 10, 3);
         w.SetDefaultRowHeight(350);
         Cells(w, 11, 60, 3);
         w.SetDefaultRowHeight(350);  // the same again
       },
       true},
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
       true},
      {"one cell in a written block again",
       [](clsExcelFile& w) {
         Cells(w, 1, 100, 5);
         ASSERT_EQ(w.WriteValue(1, 0, 0, 0, 3, 2, 99.5), 0);
       },
       false},
      {"a new cell in a written block",
       [](clsExcelFile& w) {
         Cells(w, 1, 100, 5);
         ASSERT_EQ(w.WriteValue(2, 0, 0, 0, 4, 200, "late"), 0);
         Cells(w, 101, 5, 5);
       },
       false},
      {"a cell before the last one in the open block",
       [](clsExcelFile& w) {
         Cells(w, 1, 40, 5);
         ASSERT_EQ(w.WriteValue(0, 0, 0, 0, 39, 1, std::int16_t{-7}), 0);
       },
       false},
      {"the same cell twice in a row",
       [](clsExcelFile& w) {
         Cells(w, 1, 3, 5);
         ASSERT_EQ(w.WriteValue(0, 0, 0, 0, 3, 5, std::int16_t{5}), 0);
       },
       false},
      {"a row height in a written block",
       [](clsExcelFile& w) {
         Cells(w, 1, 70, 3);
         w.SetRowHeight(2, 600);
       },
       false},
      {"a row height removed in a written block",
       [](clsExcelFile& w) {
         w.SetRowHeight(2, 600);
         Cells(w, 1, 70, 3);
         w.SetRowHeight(2, -1);
       },
       false},
      {"another default height after a block is written",
       [](clsExcelFile& w) {
         Cells(w, 1, 70, 3);
         w.SetDefaultRowHeight(400);
       },
       false},
      {"column by column", [](clsExcelFile& w) {
         for (std::int32_t c = 1; c <= 6; ++c) {
           for (std::int32_t r = 1; r <= 300; ++r) ASSERT_EQ(w.WriteValue(1, 0, 0, 0, r, c, r + c * 0.25), 0);
         }
       },
       false},
      // About 2 MB of cells and 1 MB of strings in runs of sectors, one after another.
      {"many strings in order", [](clsExcelFile& w) { Cells(w, 1, 1000, 256); }, true},
      {"repeated texts among many strings",
       [](clsExcelFile& w) {
         for (std::int32_t r = 1; r <= 1500; ++r) {
           for (std::int32_t c = 1; c <= 30; ++c) {
             const std::string text = c % 3 ? "u" + std::to_string(r * 100 + c) : "same " + std::to_string(c % 7);
             ASSERT_EQ(w.WriteValue(2, 0, 0, 0, r, c, text), 0);
           }
         }
       },
       true},
      {"many strings, then a cell in a written block",
       [](clsExcelFile& w) {
         Cells(w, 1, 900, 256);
         ASSERT_EQ(w.WriteValue(2, 0, 0, 0, 2, 2, "back"), 0);
         Cells(w, 901, 100, 256);
       },
       false},
      // About 1.3 MB of cells read back, over many reads of the output.
      {"a large sheet read back", [](clsExcelFile& w) {
         Cells(w, 1, 400, 256);
         ASSERT_EQ(w.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), 0);
       },
       false},
  };
}

TEST(Biff8Direct, TheStreamIsTheSameWhicheverWayTheFileIsMade) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Made made = Make(c.calls, true);
    const Made sequential = Make(c.calls, false);
    EXPECT_EQ(made.rotated, c.stays_direct);
    EXPECT_FALSE(sequential.rotated);
    EXPECT_EQ(biff8_check::CheckBiff8File(made.file), "");
    EXPECT_EQ(biff8_check::CheckBiff8File(sequential.file), "");
    const Bytes stream = biff8::WorkbookStream(made.file);
    ASSERT_FALSE(stream.empty());
    EXPECT_TRUE(stream == biff8::WorkbookStream(sequential.file)) << "the streams differ";
    // Once runs went to the file during the calls, the 127 sectors after the header stay free.
    EXPECT_GE(made.file.size(), sequential.file.size());
    EXPECT_LE(made.file.size(), sequential.file.size() + 128 * 512);
    const std::vector<biff8::Record> records = biff8::Records(stream);
    EXPECT_EQ(biff8::CheckStructure(records), std::vector<std::string>{});
  }
}

// A password takes the sequential path: the key stream depends on stream
// positions, which the blocks written so far did not know.
TEST(Biff8Direct, APasswordAfterTheFirstBlocksMakesASequentialFile) {
  const Made made = Make(
      [](clsExcelFile& w) {
        Cells(w, 1, 100, 4);
        ASSERT_EQ(w.SetFilePassword("secret"), 0);
        Cells(w, 101, 10, 4);
      },
      true);
  EXPECT_FALSE(made.rotated);
  EXPECT_EQ(biff8_check::ReadContainer(made.file).error, "");
  const std::vector<biff8::Record> records = biff8::Records(biff8::WorkbookStream(made.file));
  ASSERT_GT(records.size(), 1u);
  EXPECT_EQ(records[1].number, 0x002F);  // FILEPASS
  EXPECT_EQ(biff8::Count(records, 0x00D7), 4u);  // 110 rows: four blocks
}

// A block's write that fails is kept and reported by every later call and by
// CloseFile; a failed read of the written blocks when falling back, too.
TEST(Biff8Direct, FailuresOfTheOutputAreKept) {
  struct Failure {
    const char* name;
    bool on_read;
  };
  for (const Failure f : {Failure{"write of a block", false}, Failure{"read back", true}}) {
    SCOPED_TRACE(f.name);
    auto files = std::make_shared<MemoryFileSystem>();
    {
      clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
      ASSERT_EQ(writer.CreateFile(kPath), 0);
      if (f.on_read) {
        files->FailRead(1, error::kDeviceIo);
        Cells(writer, 1, 300, 256);  // about 1.4 MB: a run of blocks in the file
        EXPECT_EQ(writer.WriteValue(0, 0, 0, 0, 1, 1, std::int16_t{1}), error::kDeviceIo);
      } else {
        // The blocks wait until they make 1 MB: the first write comes after about 220 rows.
        files->FailWrite(files->writes() + 1, error::kDiskFull);
        std::int16_t first_failure = 0;
        for (std::int32_t r = 1; r <= 400 && first_failure == 0; ++r) {
          for (std::int32_t c = 1; c <= 256 && first_failure == 0; ++c) first_failure = writer.WriteValue(1, 0, 0, 0, r, c, 0.5);
        }
        EXPECT_EQ(first_failure, error::kDiskFull);
      }
      EXPECT_NE(writer.WriteValue(0, 0, 0, 0, 100, 1, std::int16_t{1}), 0);
      EXPECT_NE(writer.CloseFile(), 0);
    }
    EXPECT_EQ(files->open_scratch_files(), 0);
    EXPECT_EQ(files->open_handles(), 0);
  }
}

}  // namespace
}  // namespace folharo::testing
