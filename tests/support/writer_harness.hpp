#pragma once
// Runs writer operations on a file in memory and returns what they added.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "folharo/clsExcelFile.hpp"
#include "support/bytes.hpp"
#include "support/memory_file_system.hpp"

namespace folharo::testing {

inline constexpr std::size_t kOpeningSize = 8 + 6 + 363;  // BOF, CODEPAGE and the format table
inline const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

struct Outcome {
  std::int16_t result;
  Bytes added;  // the bytes between the format table and the closing records
};

// Creates a file, runs `operation` (which returns its result code), closes the
// file and returns what the operation added.
template <typename Operation>
Outcome RunOnNewFile(Operation operation, LocaleRules locale = {}) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, locale);
  EXPECT_EQ(writer.CreateFile("sheet.xls"), 0);
  const std::int16_t result = operation(writer);
  EXPECT_EQ(writer.CloseFile(), 0);
  const Bytes& file = files->Contents("sheet.xls");
  EXPECT_GE(file.size(), kOpeningSize + kEof.size());
  return {result, Bytes(file.begin() + kOpeningSize, file.end() - kEof.size())};
}

// Runs `operation` on a new file of `format` between CreateFile and CloseFile;
// returns its result code and the whole file.
template <typename Operation>
std::pair<std::int16_t, Bytes> RunInFormat(FileFormat format, Operation operation) {
  auto files = std::make_shared<MemoryFileSystem>();
  clsExcelFile writer(files, LocaleRules{}, format);
  EXPECT_EQ(writer.CreateFile("sheet.xls"), 0);
  const std::int16_t result = operation(writer);
  EXPECT_EQ(writer.CloseFile(), 0);
  return {result, files->Contents("sheet.xls")};
}

inline constexpr FileFormat kBothFormats[] = {FileFormat::kBiff2, FileFormat::kBiff8};

// The result code that the three size operations carry in a DynamicValue.
inline std::int16_t CodeOf(const DynamicValue& result) {
  if (result.kind() == DynamicValue::Kind::Integer16) return std::get<std::int16_t>(result.storage());
  return static_cast<std::int16_t>(std::get<std::int32_t>(result.storage()));
}

}  // namespace folharo::testing
