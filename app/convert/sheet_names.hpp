#pragma once
// The names of the sheets of a converted workbook: Sheet1, Sheet2, ... or the
// name the user chose, then that name numbered as a spreadsheet program
// numbers a copy: "Sales", "Sales (2)", "Sales (3)", ...

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace folharo::convert {

// A workbook's sheet name holds 1 to 31 UTF-16 code units.
inline constexpr std::size_t kMaxSheetNameUnits = 31;

// What makes `utf8` no name for a sheet, as a message; nothing when it is one.
std::optional<std::string> SheetNameProblem(std::string_view utf8);

// The name of sheet `number` (from 1): "Sheet<number>" without a chosen name;
// else the chosen one, and from the second sheet on the chosen one followed
// by " (<number>)", the chosen name cut between characters where the two
// would be longer than a sheet name may be.
std::string SheetName(const std::optional<std::string>& chosen, std::size_t number);

}  // namespace folharo::convert
