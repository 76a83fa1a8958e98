#pragma once
// The file formats clsExcelFile can write.

namespace folharo {

enum class FileFormat {
  kBiff2,  // Excel 2.x worksheet: one stream of records, written as the calls come
  kBiff8,  // Excel 97-2003 workbook: one worksheet in a compound file
};

}  // namespace folharo
