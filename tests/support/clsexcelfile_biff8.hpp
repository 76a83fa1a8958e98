#pragma once
// Writing a BIFF8 file through clsExcelFile into memory and reading it back:
// its stream, records, shared strings and cells.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "folharo/clsExcelFile.hpp"
#include "support/biff8_stream.hpp"
#include "support/memory_file_system.hpp"
#include "support/rc4_deciphered.hpp"

namespace folharo::testing {

// A BIFF8 file written through clsExcelFile, read back record by record.
struct Book {
  Bytes file;
  Bytes stream;
  std::vector<biff8::Record> records;
  biff8::SharedStringTable sst;
  biff8::Cells cells;
  bool zero_padded = false;
};

inline Book Read(const Bytes& file) {
  Book book;
  book.file = file;
  book.stream = biff8::WorkbookStream(file);
  book.records = biff8::Records(book.stream, &book.zero_padded);
  book.sst = biff8::ReadSst(book.records);
  book.cells = biff8::ReadCells(book.records, book.sst);
  return book;
}

// Runs `calls` on a BIFF8 writer between CreateFile and CloseFile.
template <typename Calls>
Book Write(Calls&& calls, std::int16_t expected_close = 0) {
  constexpr const char* kPath = "book.xls";
  auto files = std::make_shared<MemoryFileSystem>();
  {
    clsExcelFile writer(files, LocaleRules{}, FileFormat::kBiff8);
    EXPECT_EQ(writer.CreateFile(kPath), 0);
    calls(writer);
    EXPECT_EQ(writer.CloseFile(), expected_close);
  }
  EXPECT_EQ(files->open_scratch_files(), 0);
  EXPECT_EQ(files->open_handles(), 0);
  return Read(files->Contents(kPath));
}


// The stream of `book` deciphered with `password`, read back.
inline Book ReadDeciphered(const Book& book, std::string_view password) {
  return Read(biff8::Deciphered(book.stream, book.records, password));
}

}  // namespace folharo::testing
