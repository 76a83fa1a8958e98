/*
 * Hands out file numbers by scanning one shared bitset under its lock, so a released number can be
 * handed out again.
 */
#include "api/file_numbers.hpp"

#include <bitset>
#include <mutex>

namespace folharo::file_numbers {
namespace {

struct Table {
  std::mutex mutex;
  std::bitset<kHighest + 1> taken;  // bit 0 unused: 0 means "no file"
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

std::optional<std::int16_t> Acquire() {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  for (std::int16_t n = 1; n <= kHighest; ++n) {
    if (!table.taken[n]) {
      table.taken[n] = true;
      return n;
    }
  }
  return std::nullopt;
}

void Release(std::int16_t number) {
  // Ignores 0 and other numbers outside the table, which also keeps the bitset index in range.
  if (number < 1 || number > kHighest) return;
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  table.taken[number] = false;
}

}  // namespace folharo::file_numbers
