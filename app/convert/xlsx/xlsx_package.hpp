#pragma once
// The parts of an .xlsx package and how they lead to one another: the
// relationships from part to part, the workbook's sheets in order with their
// names, its defined names (print titles, print areas) and the parts of its
// shared strings, styles and theme.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prefetched_pieces.hpp"
#include "xml_reader.hpp"
#include "zip_archive.hpp"

namespace folharo::convert::xlsx {

// A part's XML, read from its zip member as it goes, the member inflated on
// a thread of its own. One part of an archive is read at a time: the file is
// the archive's.
class PartReader {
 public:
  PartReader(const ZipArchive& archive, const ZipMember& member);
  XmlReader& xml() { return xml_; }

 private:
  std::unique_ptr<ZipMemberStream> stream_;
  PrefetchedPieces pieces_;
  XmlReader xml_;
};

// The part a relationship of `source` leads to: a target relative to the
// source's folder, or from the package's root when it starts with '/'. A
// target that climbs out of the package is an InputError.
std::string ResolvePart(std::string_view source, std::string_view target);

struct Relationship {
  std::string type;    // its last segment: "worksheet", "sharedStrings", "hyperlink", ...
  std::string target;  // a part name, resolved; as written when external
  bool external = false;
};

// The relationships of `part` by id (none when it has no .rels part).
std::map<std::string, Relationship> ReadRelationships(const ZipArchive& archive, std::string_view part);

struct SheetEntry {
  std::string name;
  std::string part;  // empty for a chart sheet or dialog sheet, which hold no cells
  std::string kind;  // "worksheet", "chartsheet", ...
  bool hidden = false;
};

struct DefinedName {
  std::string name;  // "_xlnm.Print_Titles", ...
  std::optional<std::size_t> sheet;  // the sheet it belongs to, from 0
  std::string formula;
};

struct Package {
  std::string workbook_part;
  bool macro_enabled = false;  // an .xlsm: its macros are not carried over
  bool date1904 = false;
  std::vector<SheetEntry> sheets;
  std::vector<DefinedName> names;
  std::optional<std::string> shared_strings, styles, theme;
};

// Reads the package's structure; an InputError when it is no spreadsheet
// this reader knows (an .xlsb, an .ods, a zip of something else).
Package ReadPackage(const ZipArchive& archive);

}  // namespace folharo::convert::xlsx
