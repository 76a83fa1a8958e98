// How the formula encoder's time grows with a formula's length: for shapes of
// formula that would show a quadratic step (long runs of blanks, texts with
// doubled quotes, many short terms, deep parentheses, long sums refused at the
// token limit), the time per character at lengths from 1,000 to 1,024,000
// characters. Linear encoding keeps the figure flat down a column.
//
// formula-bench [ROUNDS]: prints a table, nanoseconds per character (the best
// of ROUNDS runs, 5 by default).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "biff8/formula/formula_encoder.hpp"

namespace {

using folharo::biff8::formula::EncodeFormula;
using folharo::biff8::formula::FormulaContext;

// A formula of about `length` characters of one shape.
using Shape = std::function<std::string(std::size_t length)>;

std::string Repeat(std::string_view head, std::string_view part, std::string_view tail, std::size_t length) {
  std::string text(head);
  while (text.size() + tail.size() < length) text += part;
  return text + std::string(tail);
}

double NanosecondsPerCharacter(const std::string& formula, const FormulaContext& context, int rounds) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = EncodeFormula(formula, context);
    const auto end = std::chrono::steady_clock::now();
    if (result.tokens.size() > 1800) std::abort();
    best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count());
  }
  return best / static_cast<double>(formula.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const FormulaContext context{
      .extern_sheet = [](std::string_view) { return std::optional<std::uint16_t>(0); },
      .defined_name = [](std::string_view) { return std::optional<std::uint16_t>(1); }};
  const struct {
    const char* name;
    Shape make;
  } shapes[] = {
      {"blanks", [](std::size_t n) { return Repeat("=1+", " ", "2", n); }},
      {"blanks in SUM", [](std::size_t n) { return Repeat("=SUM(A1", " ", ",B2)", n); }},
      {"texts with \"\"", [](std::size_t n) { return Repeat("=\"", "\"\"", "\"", std::min<std::size_t>(n, 250)) +
                                                      Repeat("", " ", "", n - std::min<std::size_t>(n, 250)); }},
      {"terms, refused", [](std::size_t n) { return Repeat("=1", "+A1", "", n); }},
      {"parentheses, refused", [](std::size_t n) { return std::string(n / 2, '(') + "1" + std::string(n / 2, ')'); }},
      {"sheet refs, refused", [](std::size_t n) { return Repeat("=Data!A1", "+Data!B2:C3", "", n); }},
  };
  std::printf("%-22s", "ns per character");
  for (std::size_t length = 1000; length <= 1024000; length *= 4) std::printf("%10zu", length);
  std::printf("\n");
  for (const auto& shape : shapes) {
    std::printf("%-22s", shape.name);
    for (std::size_t length = 1000; length <= 1024000; length *= 4) {
      std::printf("%10.1f", NanosecondsPerCharacter(shape.make(length), context, rounds));
    }
    std::printf("\n");
  }
  return 0;
}
