#pragma once
// A dynamically typed value: what a cell is written from, and how three of the
// writer's operations deliver their result code.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace folharo {

// A date counts days from 30 December 1899 (day 0); its fraction is the time of day.
struct DateSerial {
  double days = 0.0;
  bool operator==(const DateSerial&) const = default;
};

class DynamicValue {
 public:
  enum class Kind { Empty, Integer16, Integer32, Double, Date, Text };
  using Storage = std::variant<std::monostate, std::int16_t, std::int32_t, double, DateSerial, std::string>;

  DynamicValue() = default;
  DynamicValue(std::int16_t v) : storage_(v) {}
  DynamicValue(std::int32_t v) : storage_(v) {}
  DynamicValue(double v) : storage_(v) {}
  // Texts are UTF-8, built in place.
  DynamicValue(std::string v) : storage_(std::in_place_type<std::string>, std::move(v)) {}
  DynamicValue(std::string_view v) : storage_(std::in_place_type<std::string>, v) {}
  DynamicValue(const char* v) : storage_(std::in_place_type<std::string>, v) {}

  static DynamicValue FromDate(double days) { return DynamicValue(DateSerial{days}); }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  const Storage& storage() const { return storage_; }

  bool operator==(const DynamicValue&) const = default;

 private:
  explicit DynamicValue(DateSerial d) : storage_(d) {}
  Storage storage_;
};

}  // namespace folharo
