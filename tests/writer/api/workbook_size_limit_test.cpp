// A workbook whose Workbook stream would pass 2^31 - 1 bytes is refused with
// kWorkbookTooLarge before a byte of the file is written. The texts are
// distinct and of the longest length, so about 65,500 of them fill the SST;
// their scratch file only counts what comes past its first megabytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folharo/Workbook.hpp"
#include "folharo/errors.hpp"

namespace folharo {
namespace {

constexpr std::uint64_t kKeptScratchBytes = 16 << 20;
constexpr std::size_t kLongestText = 32767;

// Output files in memory; scratch files that keep their first bytes and count the rest.
class CountingFileSystem final : public FileSystem {
 public:
  class Output final : public OutputFile {
   public:
    explicit Output(std::uint64_t& written) : written_(written) {}
    std::int16_t Write(std::span<const std::byte> bytes) override {
      written_ += bytes.size();
      return 0;
    }
    std::int16_t Close() override { return 0; }

   private:
    std::uint64_t& written_;
  };
  class Scratch final : public ScratchFile {
   public:
    std::int16_t Append(std::span<const std::byte> bytes) override {
      const std::size_t kept = static_cast<std::size_t>(
          std::min<std::uint64_t>(bytes.size(), kKeptScratchBytes - std::min(size_, kKeptScratchBytes)));
      kept_.insert(kept_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
      size_ += bytes.size();
      return 0;
    }
    std::int16_t ReadAt(std::uint64_t offset, std::span<std::byte> bytes) override {
      if (offset + bytes.size() > kept_.size()) return error::kDeviceIo;  // counted, not kept
      std::copy_n(kept_.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
      return 0;
    }

   private:
    std::vector<std::byte> kept_;
    std::uint64_t size_ = 0;
  };

  bool IsOrdinaryFile(const std::string& path) override { return written_.contains(path); }
  std::int16_t Delete(const std::string& path) override {
    written_.erase(path);
    return 0;
  }
  OpenResult Open(const std::string& path) override {
    return {std::make_unique<Output>(written_[path] = 0), 0};
  }
  ScratchResult OpenScratch(const std::string&) override { return {std::make_unique<Scratch>(), 0}; }

  bool Exists(const std::string& path) const { return written_.contains(path); }
  std::uint64_t Written(const std::string& path) const { return written_.at(path); }

 private:
  std::map<std::string, std::uint64_t> written_;
};

// Text n of the longest length, different from every other one.
const std::string& LongText(std::uint32_t n) {
  static std::string text(kLongestText, 'x');
  for (int i = 0; i < 8; ++i) text[i] = static_cast<char>('a' + (n >> (4 * i) & 15));
  return text;
}

// Writes distinct long texts in column 0 of `sheet` until one is refused; returns how many went in.
std::uint32_t FillUntilRefused(Sheet& sheet, Status& refusal) {
  for (std::uint32_t n = 0; n < 65536; ++n) {
    refusal = sheet.Text(n, 0, LongText(n));
    if (refusal != Status::kOk) return n;
  }
  return 65536;
}

// How the last step fails once the texts stand just below the limit, by itself.
enum class LastStep { kOneMoreText, kAddSheet, kClose };

TEST(WorkbookSizeLimit, RefusedWhereTheStreamPassesTheLimitAndNothingIsWritten) {
  // How many texts the SST takes: the call that passes the limit is refused.
  std::uint32_t fitting = 0;
  {
    CountingFileSystem files;
    Workbook book;
    ASSERT_EQ(book.Open(files, "big.xls"), Status::kOk);
    SheetResult sheet = book.AddSheet("Texts");
    Status refusal = Status::kOk;
    fitting = FillUntilRefused(sheet.sheet, refusal);
    EXPECT_EQ(refusal, Status::kWorkbookTooLarge);
    // 32,770 bytes a string, and up to five CONTINUE heads and option bytes
    // again within it: 65,490 to 65,533 strings reach 2^31 - 1.
    EXPECT_GE(fitting, 65490u);
    EXPECT_LE(fitting, 65533u);
    // The failure sticks, and the file is never written.
    EXPECT_EQ(sheet.sheet.Number(0, 1, 1.0), Status::kWorkbookTooLarge);
    EXPECT_EQ(book.AddSheet("More").status, Status::kWorkbookTooLarge);
    EXPECT_EQ(book.Close(), Status::kWorkbookTooLarge);
    EXPECT_EQ(files.Written("big.xls"), 0u);
  }

  struct Case {
    LastStep step;
    const char* what;
  };
  for (const Case& c : {Case{LastStep::kAddSheet, "AddSheet"}, Case{LastStep::kClose, "Close"}}) {
    SCOPED_TRACE(c.what);
    CountingFileSystem files;
    {
      Workbook book;
      ASSERT_EQ(book.Open(files, "big.xls"), Status::kOk);
      SheetResult sheet = book.AddSheet("Texts");
      for (std::uint32_t n = 0; n < fitting; ++n) ASSERT_EQ(sheet.sheet.Text(n, 0, LongText(n)), Status::kOk) << n;
      // The texts fit by themselves; with the sheet's cells, EXTSST and the globals they do not.
      if (c.step == LastStep::kAddSheet) {
        EXPECT_EQ(book.AddSheet("More").status, Status::kWorkbookTooLarge);
        EXPECT_EQ(sheet.sheet.Number(0, 1, 1.0), Status::kWorkbookTooLarge);
      }
      EXPECT_EQ(book.Close(), Status::kWorkbookTooLarge);
      EXPECT_EQ(book.Close(), Status::kWorkbookTooLarge);
      EXPECT_EQ(book.file_error(), 0);
      EXPECT_EQ(files.Written("big.xls"), 0u);
    }
    EXPECT_FALSE(files.Exists("big.xls"));  // the workbook leaves no file
  }
}

}  // namespace
}  // namespace folharo
