/*
 * Words a Loss as one warning, singular or plural by its count.
 */
#include "loss.hpp"

namespace folharo::convert::xlsx {

void WarnOfLoss(Diagnostics& diagnostics, const std::string& sheet, const Loss& loss, std::string_view one,
                std::string_view many) {
  if (loss.count == 0) return;
  std::string message = sheet + ": " + (loss.count == 1 ? "1 " + std::string(one) : std::to_string(loss.count) + " " + std::string(many));
  // Twelve losses from B7 on end in "(the first at B7)", a single one in "(at B7)".
  if (!loss.first.empty()) message += " (" + std::string(loss.count == 1 ? "at " : "the first at ") + loss.first + ")";
  diagnostics.Warning(message);
}

}  // namespace folharo::convert::xlsx
