/*
 * Opens a zip archive as a spreadsheet and lets its content choose the reader: an archive with a
 * "mimetype" member must be an OpenDocument spreadsheet, and any other goes to the .xlsx reader.
 */
#include "spreadsheet_input.hpp"

#include "conversion_errors.hpp"
#include "ods_conversion.hpp"
#include "xlsx_conversion.hpp"
#include "zip_archive.hpp"

namespace folharo::convert::xlsx {
namespace {

constexpr std::size_t kMaxMimetype = 256;
constexpr std::string_view kOdsMimetype = "application/vnd.oasis.opendocument.spreadsheet";

}  // namespace

std::unique_ptr<SpreadsheetInput> OpenSpreadsheet(std::FILE* file) {
  ZipArchive archive(file);
  // An OpenDocument package names its kind in its first member, "mimetype".
  if (const ZipMember* mimetype = archive.Find("mimetype")) {
    std::string type;
    const std::unique_ptr<ZipMemberStream> stream = archive.Open(*mimetype);
    // The size is tested before each append, so `type` can end up longer than 256 bytes by part of
    // one piece; the message below cuts it again.
    for (std::string_view piece; !(piece = stream->Next()).empty() && type.size() < kMaxMimetype;) type.append(piece);
    if (type != kOdsMimetype) {
      throw InputError("an OpenDocument file, but no spreadsheet (" + type.substr(0, kMaxMimetype) +
                       "): only .ods, .xlsx and .xlsm workbooks and CSV are read");
    }
    return std::make_unique<ods::OdsWorkbook>(std::move(archive));
  }
  return std::make_unique<XlsxWorkbook>(std::move(archive));
}

}  // namespace folharo::convert::xlsx
