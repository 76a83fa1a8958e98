#pragma once
// A date and time as the serial number of the 1900 date system: days since
// 1899-12-31 (1900-01-01 is 1), the time of day as the fraction. Like every
// reader, the numbering counts 1900-02-29, a day that never was, so dates from
// 1900-03-01 on are one more than their distance from 1899-12-31.

#include <optional>

#include "folharo/Workbook.hpp"

namespace folharo {

// nullopt outside 1900-01-01 .. 9999-12-31, for a day its month lacks, or a
// time outside 00:00:00 .. 23:59:59.999...
std::optional<double> DateSerial(const DateTime& when);

}  // namespace folharo
