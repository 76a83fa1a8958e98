// WriteValue with a value given as it is (std::int16_t, std::int32_t, double,
// a text) gives exactly what the DynamicValue holding that value gives, and the
// common cell's short path writes exactly what the checked path writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "folharo/errors.hpp"
#include "support/writer_harness.hpp"

namespace folharo::testing {
namespace {

// The arguments of one WriteValue call other than the value.
struct Call {
  std::int32_t value_type = 0, font = 0, alignment = 0, hidden_locked = 0, row = 1, column = 1, format = 0;
};

using Direct = std::variant<std::int16_t, std::int32_t, double, std::string>;

DynamicValue Wrapped(const Direct& value) {
  return std::visit([](const auto& v) { return DynamicValue(v); }, value);
}

std::int16_t WriteDirect(clsExcelFile& w, const Call& c, const Direct& value) {
  return std::visit(
      [&](const auto& v) {
        return w.WriteValue(c.value_type, c.font, c.alignment, c.hidden_locked, c.row, c.column, v, c.format);
      },
      value);
}

std::string Describe(const Direct& value) {
  return std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return "text \"" + v.substr(0, 20) + "\" (" + std::to_string(v.size()) + " bytes)";
        } else if constexpr (std::is_same_v<T, double>) {
          return "double " + std::to_string(v);
        } else {
          return std::string(sizeof(T) == 2 ? "int16 " : "int32 ") + std::to_string(v);
        }
      },
      value);
}

TEST(DirectValues, GiveWhatTheirDynamicValueGives) {
  std::string accented;
  for (int i = 0; i < 255; ++i) accented += "\xC3\xA9";
  const std::vector<Direct> values = {
      std::int16_t{0}, std::int16_t{2000}, std::int16_t{32767}, std::int16_t{-1}, std::int16_t{-32768},
      std::int32_t{0}, std::int32_t{32767}, std::int32_t{32768}, std::int32_t{-32769}, std::int32_t{-5},
      std::int32_t{40000},
      0.0, -0.0, 2.5, 3.5, -2.5, 12123.456, 32767.5, -32768.5, 1e20, 1e-5, 1e308,
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
      std::string(), std::string("2000"), std::string(" 2.5 "), std::string("-3"), std::string("abc"),
      std::string("1E+400"), std::string("r1c3"), std::string("Quarterly Report"), std::string(255, 'x'),
      std::string(256, 'x'), accented, std::string("Caf\xC3\xA9"), std::string("\xE2\x82\xAC"),
      std::string("\xE4\xB8\xAD"), std::string("ab\xC3"), std::string("1\xFF"), std::string("\x7F\x01", 2),
      std::string("nul\0inside", 10),
  };
  LocaleRules german;
  german.decimal_separator = ",";
  german.thousands_separator = ".";
  const std::vector<std::pair<Call, LocaleRules>> calls = {
      {{.value_type = 0}, {}},
      {{.value_type = 1}, {}},
      {{.value_type = 2}, {}},
      {{.value_type = 2}, german},
      {{.value_type = 1}, german},
      {{.value_type = 3}, {}},
      {{.value_type = -1, .row = 0}, {}},
      {{.value_type = 0, .font = 64, .alignment = 195, .hidden_locked = 0x7F, .row = 16384, .column = 256, .format = 4},
       {}},
      {{.value_type = 1, .row = 16385}, {}},
      {{.value_type = 2, .column = 257}, {}},
      {{.value_type = 0, .hidden_locked = 256}, {}},
      {{.value_type = 1, .alignment = -1}, {}},
      {{.value_type = 2, .font = 64, .format = 200}, {}},
      {{.value_type = 2, .font = std::numeric_limits<std::int32_t>::min(), .format = std::numeric_limits<std::int32_t>::min()},
       {}},
  };
  for (const auto& entry : calls) {
    const Call& call = entry.first;  // named, not bound: clang 14 captures no structured binding
    const LocaleRules& locale = entry.second;
    for (const Direct& value : values) {
      const Outcome wrapped = RunOnNewFile(
          [&](clsExcelFile& w) {
            return w.WriteValue(call.value_type, call.font, call.alignment, call.hidden_locked, call.row, call.column,
                                Wrapped(value), call.format);
          },
          locale);
      const Outcome direct = RunOnNewFile([&](clsExcelFile& w) { return WriteDirect(w, call, value); }, locale);
      const std::string what = Describe(value) + ", ValueType " + std::to_string(call.value_type) + ", row " +
                               std::to_string(call.row) + ", column " + std::to_string(call.column);
      EXPECT_EQ(direct.result, wrapped.result) << what;
      EXPECT_EQ(direct.added, wrapped.added) << what;

      // The same in a BIFF8 workbook, whose rows go up to 65,536: the whole files.
      const auto workbook = [&](bool as_dynamic) {
        auto files = std::make_shared<MemoryFileSystem>();
        clsExcelFile w(files, locale, FileFormat::kBiff8);
        EXPECT_EQ(w.CreateFile("book.xls"), 0);
        const std::int16_t result =
            as_dynamic ? w.WriteValue(call.value_type, call.font, call.alignment, call.hidden_locked, call.row,
                                      call.column, Wrapped(value), call.format)
                       : WriteDirect(w, call, value);
        EXPECT_EQ(w.CloseFile(), 0);
        return std::make_pair(result, files->Contents("book.xls"));
      };
      EXPECT_EQ(workbook(false), workbook(true)) << what << ", BIFF8";
    }
  }
}

TEST(DirectValues, TextLiteralsPointersAndStringsAreTexts) {
  const Outcome wrapped = RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, DynamicValue("Total")); });
  ASSERT_EQ(wrapped.result, 0);
  const std::string owned = "Total";
  const char* pointer = owned.c_str();
  const std::function<std::int16_t(clsExcelFile&)> ways[] = {
      [](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, "Total"); },
      [&](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, pointer); },
      [&](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, owned); },
      [&](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, std::string("Total")); },
      [&](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, std::string_view(owned)); },
  };
  for (const auto& way : ways) {
    const Outcome out = RunOnNewFile(way);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.added, wrapped.added);
  }
  // A literal for a number cell is read as a number, as its DynamicValue is.
  const Outcome number = RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, "2000"); });
  EXPECT_EQ(number.result, 0);
  EXPECT_EQ(number.added, RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, DynamicValue("2000")); }).added);
  // A null pointer is the empty text.
  const Outcome null = RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, static_cast<const char*>(nullptr)); });
  EXPECT_EQ(null.result, 0);
  EXPECT_EQ(null.added, RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(2, 0, 0, 0, 1, 1, DynamicValue("")); }).added);
  // Plain int and bool literals are 32-bit integers, as they were for DynamicValue.
  EXPECT_EQ(RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, 40000); }).result, error::kOverflow);
  EXPECT_EQ(RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, 7); }).added,
            RunOnNewFile([](clsExcelFile& w) { return w.WriteValue(0, 0, 0, 0, 1, 1, DynamicValue(std::int32_t{7})); }).added);
}

// A sheet of several megabytes whose cells change attribute sets now and then
// (some past index 62, so with IXFE), written twice: once with values that only
// the checked path takes (a 32-bit integer for INTEGER, a 16-bit one for NUMBER
// and LABEL), once with the values the short path takes. The files are equal
// byte for byte, across every buffer flush.
TEST(DirectValues, TheShortPathWritesWhatTheCheckedPathWrites) {
  const auto write = [](clsExcelFile& w, bool short_path) -> std::int16_t {
    for (std::int32_t row = 1; row <= 4000; ++row) {
      // Every 50 rows another attribute set; sets 0..79 come round again.
      const std::int32_t set = (row / 50) % 80;
      const std::int32_t alignment = set / 64, format = set % 64;
      for (std::int32_t column = 1; column <= 60; ++column) {
        const std::int32_t kind = column % 3;
        const auto n = static_cast<std::int16_t>((row * 7 + column) % 30000);
        std::int16_t e = 0;
        if (kind == 0) {
          e = short_path ? w.WriteValue(0, 0, alignment, 0, row, column, n)
                         : w.WriteValue(0, 0, alignment, 0, row, column, DynamicValue(std::int32_t{n}));
        } else if (kind == 1) {
          e = short_path ? w.WriteValue(1, 0, alignment, 0, row, column, static_cast<double>(n))
                         : w.WriteValue(1, 0, alignment, 0, row, column, n);
        } else {
          e = short_path ? w.WriteValue(2, 0, alignment, 0, row, column, std::to_string(n), format)
                         : w.WriteValue(2, 0, alignment, 0, row, column, n, format);
        }
        if (e != 0) return e;
      }
    }
    return 0;
  };
  auto checked_files = std::make_shared<MemoryFileSystem>();
  auto short_files = std::make_shared<MemoryFileSystem>();
  clsExcelFile checked(checked_files, {}), short_path(short_files, {});
  ASSERT_EQ(checked.CreateFile("s.xls"), 0);
  ASSERT_EQ(short_path.CreateFile("s.xls"), 0);
  ASSERT_EQ(write(checked, false), 0);
  ASSERT_EQ(write(short_path, true), 0);
  ASSERT_EQ(checked.CloseFile(), 0);
  ASSERT_EQ(short_path.CloseFile(), 0);
  EXPECT_GE(checked_files->writes(), 3) << "the sheet must flush the buffer several times";
  EXPECT_EQ(short_files->writes(), checked_files->writes());
  EXPECT_TRUE(short_files->Contents("s.xls") == checked_files->Contents("s.xls"));
}

// A text of every length the record holds, and texts with a non-ASCII
// character at their start, middle or end: the second cell of a set takes the
// short path (the first, with its XF record, the checked one), and both write
// the same LABEL but for the row.
TEST(DirectValues, ShortPathTextsOfEveryLength) {
  std::vector<std::string> texts;
  for (std::size_t n = 0; n <= 255; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + (i * 7 + n) % 26);
    texts.push_back(text);
  }
  for (const std::size_t n : {1, 3, 4, 7, 8, 9, 15, 16, 17, 24, 25, 100, 254}) {
    for (const std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      std::string text = texts[n];
      text.replace(at, 1, "\xC3\xA9");  // é, one byte in Windows-1252
      texts.push_back(text);
    }
  }
  for (const std::string& text : texts) {
    std::string expected;  // the text in Windows-1252
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\xC3') {
        expected += '\xE9';
        ++i;
      } else {
        expected += text[i];
      }
    }
    const Outcome out = RunOnNewFile([&](clsExcelFile& w) -> std::int16_t {
      if (const std::int16_t e = w.WriteValue(2, 0, 0, 0, 1, 1, std::string_view(text))) return e;
      return w.WriteValue(2, 0, 0, 0, 2, 1, std::string_view(text));
    });
    ASSERT_EQ(out.result, 0) << text;
    const std::size_t label = 12 + expected.size();
    ASSERT_EQ(out.added.size(), 8 + 2 * label) << text;  // the XF record, then the two cells
    const Bytes first(out.added.begin() + 8, out.added.begin() + 8 + static_cast<std::ptrdiff_t>(label));
    Bytes second(out.added.begin() + 8 + static_cast<std::ptrdiff_t>(label), out.added.end());
    EXPECT_EQ(Bytes(first.begin() + 12, first.end()), Bytes(expected.begin(), expected.end())) << text;
    ASSERT_EQ(second[4], 1) << text;  // row 2, 0-based
    second[4] = 0;
    EXPECT_EQ(second, first) << text;
  }
}

// The short path is closed by a password (bodies are obfuscated) and by a
// closed file; the cells then get what the checked path gives. (A failed write
// closes it too: see write_failure_test.)
TEST(DirectValues, NoShortPathPastAPasswordOrAClose) {
  const auto cells = [](clsExcelFile& w, bool direct) {
    std::vector<std::int16_t> results;
    for (std::int32_t row = 1; row <= 3; ++row) {
      results.push_back(direct ? w.WriteValue(0, 0, 0, 0, row, 1, std::int16_t{5})
                               : w.WriteValue(0, 0, 0, 0, row, 1, DynamicValue(std::int32_t{5})));
      results.push_back(direct ? w.WriteValue(2, 0, 0, 0, row, 2, "abc") : w.WriteValue(2, 0, 0, 0, row, 2, DynamicValue("abc")));
    }
    return results;
  };
  for (const bool direct : {false, true}) {
    // Password part-way through the cells.
    auto files = std::make_shared<MemoryFileSystem>();
    clsExcelFile writer(files, {});
    ASSERT_EQ(writer.CreateFile("p.xls"), 0);
    cells(writer, direct);
    ASSERT_EQ(writer.SetFilePassword("secret"), 0);
    cells(writer, direct);
    ASSERT_EQ(writer.CloseFile(), 0);
    EXPECT_EQ(std::search(files->Contents("p.xls").begin() + kOpeningSize + 100, files->Contents("p.xls").end(),
                          std::begin("abc"), std::end("abc") - 1),
              files->Contents("p.xls").end())
        << "no text in the clear after the password";

    // After CloseFile: 52, nothing written.
    EXPECT_EQ(cells(writer, direct), std::vector<std::int16_t>(6, error::kBadFileNumber));
  }
  // The two ways give the same protected file.
  const auto protected_file = [&](bool direct) {
    auto files = std::make_shared<MemoryFileSystem>();
    clsExcelFile writer(files, {});
    EXPECT_EQ(writer.CreateFile("p.xls"), 0);
    cells(writer, direct);
    EXPECT_EQ(writer.SetFilePassword("secret"), 0);
    cells(writer, direct);
    EXPECT_EQ(writer.CloseFile(), 0);
    return files->Contents("p.xls");
  };
  EXPECT_EQ(protected_file(true), protected_file(false));
}

}  // namespace
}  // namespace folharo::testing
