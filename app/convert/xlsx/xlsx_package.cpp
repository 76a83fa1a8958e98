/*
 * Finds the way through an .xlsx package, from its root inwards. ReadPackage takes the main part
 * from the package's own relationships, checks its content type, then reads that part's
 * relationships and at last the workbook XML. The order matters, because a sheet in that XML names
 * its part only by a relationship id. Targets pass through ResolvePart, so that the same part has
 * the same name wherever it is mentioned. PartReader joins archive, prefetching and XML parser for
 * each part read.
 */
#include "xlsx_package.hpp"

#include <algorithm>
#include <cstdlib>

#include "conversion_errors.hpp"

namespace folharo::convert::xlsx {
namespace {

constexpr std::size_t kMaxSheets = 4096;     // as many as a workbook holds
constexpr std::size_t kMaxNames = 65'536;
constexpr std::size_t kMaxRelationships = 1 << 20;

// Relationship types are long URIs, and the strict and transitional forms of the standard differ
// in all but the end. The last segment, such as "worksheet", matches both.
std::string_view LastSegment(std::string_view type) {
  const std::size_t slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

bool IsTrue(std::optional<std::string_view> value) { return value && (*value == "1" || *value == "true"); }

const ZipMember& Member(const ZipArchive& archive, std::string_view part) {
  const ZipMember* member = archive.Find(part);
  if (!member) throw InputError("the package names the part '" + std::string(part) + "', but holds no such member");
  return *member;
}

}  // namespace

// Each member pulls from the one before it through a pointer, so the order of declaration in the
// class matters: the stream is made first and destroyed last, after the prefetching that reads
// from it.
PartReader::PartReader(const ZipArchive& archive, const ZipMember& member)
    : stream_(archive.Open(member)),
      pieces_([stream = stream_.get()] { return stream->Next(); }),
      xml_([pieces = &pieces_] { return pieces->Next(); }, member.name) {}

// For source "xl/worksheets/sheet1.xml" and target "../sharedStrings.xml" the path is
// "xl/worksheets/../sharedStrings.xml"; ".." takes "worksheets" away again and
// "xl/sharedStrings.xml" is left.
std::string ResolvePart(std::string_view source, std::string_view target) {
  std::string path;
  if (target.starts_with('/')) {
    path = target.substr(1);
  } else {
    const std::size_t slash = source.rfind('/');
    path = std::string(slash == std::string_view::npos ? "" : source.substr(0, slash + 1)) + std::string(target);
  }
  std::vector<std::string> segments;
  std::size_t at = 0;
  // The min turns "no further slash" into the end of the path, and the step past it then ends the
  // loop. Empty segments, from doubled or trailing slashes, are dropped.
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string segment = path.substr(at, slash - at);
    if (segment == "..") {
      if (segments.empty()) throw InputError("the relationship target '" + std::string(target) + "' of " +
                                             std::string(source) + " leads out of the package");
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::string resolved;
  for (const std::string& segment : segments) resolved += (resolved.empty() ? "" : "/") + segment;
  return resolved;
}

std::map<std::string, Relationship> ReadRelationships(const ZipArchive& archive, std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder(slash == std::string_view::npos ? "" : part.substr(0, slash + 1));
  const std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
  // The relationships of "xl/workbook.xml" stand in "xl/_rels/workbook.xml.rels". An empty `part`
  // gives "_rels/.rels", those of the package itself.
  const ZipMember* member = archive.Find(folder + "_rels/" + file + ".rels");
  std::map<std::string, Relationship> relationships;
  if (!member) return relationships;
  PartReader reader(archive, *member);
  XmlReader& xml = reader.xml();
  for (XmlReader::Event e; (e = xml.Next()) != XmlReader::Event::kEndOfDocument;) {
    if (e != XmlReader::Event::kStart || xml.name() != "Relationship") continue;
    const std::optional<std::string_view> id = xml.Attribute("Id");
    const std::optional<std::string_view> type = xml.Attribute("Type");
    const std::optional<std::string_view> target = xml.Attribute("Target");
    if (!id || !type || !target) continue;
    Relationship relationship;
    relationship.type = LastSegment(*type);
    relationship.external = xml.Attribute("TargetMode") == "External";
    // An external target is an address outside the package: resolving it as a path could change it
    // or fail on its "..".
    relationship.target = relationship.external ? std::string(*target) : ResolvePart(part, *target);
    if (relationships.size() == kMaxRelationships) xml.Fail("more than 1,048,576 relationships");
    // Of two relationships with the same id, emplace keeps the first.
    relationships.emplace(std::string(*id), std::move(relationship));
  }
  return relationships;
}

Package ReadPackage(const ZipArchive& archive) {
  Package package;
  for (const auto& [id, relationship] : ReadRelationships(archive, "")) {
    if (relationship.type == "officeDocument" && !relationship.external) package.workbook_part = relationship.target;
  }
  if (package.workbook_part.empty()) {
    if (archive.Find("[Content_Types].xml") == nullptr) {
      throw InputError("a zip archive, but no Office Open XML package: it has no [Content_Types].xml");
    }
    throw InputError("an Office Open XML package without a main document (its _rels/.rels names none)");
  }
  // The main part of an .xlsb is a binary stream, which the XML reader below could not read.
  if (package.workbook_part.ends_with(".bin")) {
    throw InputError("an Excel binary workbook (.xlsb): only .xlsx and .xlsm workbooks are read");
  }
  {
    // In a block of its own, so that this reader is gone before the next part is opened.
    PartReader types(archive, Member(archive, "[Content_Types].xml"));
    XmlReader& xml = types.xml();
    for (XmlReader::Event e; (e = xml.Next()) != XmlReader::Event::kEndOfDocument;) {
      if (e != XmlReader::Event::kStart || xml.name() != "Override") continue;
      const std::optional<std::string_view> name = xml.Attribute("PartName");
      const std::optional<std::string_view> type = xml.Attribute("ContentType");
      // Part names in [Content_Types].xml start at the root: "/xl/workbook.xml" becomes
      // "xl/workbook.xml" and can be compared with the relationship's target.
      if (!name || !type || ResolvePart("", *name) != package.workbook_part) continue;
      // An .xlsx names its main part with a "spreadsheetml" type, an .xlsm with an "ms-excel" one;
      // a Word or PowerPoint document has neither.
      if (type->find("spreadsheetml") == std::string_view::npos && type->find("ms-excel") == std::string_view::npos) {
        throw InputError("an Office Open XML document, but no spreadsheet (its main part is " + std::string(*type) + ")");
      }
      package.macro_enabled = type->find("macroEnabled") != std::string_view::npos;
    }
  }
  const std::map<std::string, Relationship> relationships = ReadRelationships(archive, package.workbook_part);
  for (const auto& [id, relationship] : relationships) {
    if (relationship.external) continue;
    if (relationship.type == "sharedStrings") package.shared_strings = relationship.target;
    if (relationship.type == "styles") package.styles = relationship.target;
    if (relationship.type == "theme") package.theme = relationship.target;
    // Macros show either in the content type above or in this relationship, and one of the two is
    // enough.
    if (relationship.type == "vbaProject") package.macro_enabled = true;
  }
  PartReader workbook(archive, Member(archive, package.workbook_part));
  XmlReader& xml = workbook.xml();
  for (XmlReader::Event e; (e = xml.Next()) != XmlReader::Event::kEndOfDocument;) {
    if (e != XmlReader::Event::kStart) continue;
    if (xml.name() == "workbookPr") {
      package.date1904 = IsTrue(xml.Attribute("date1904"));
    } else if (xml.name() == "sheet") {
      if (package.sheets.size() == kMaxSheets) xml.Fail("more than 4,096 sheets");
      SheetEntry sheet;
      sheet.name = xml.Attribute("name").value_or("");
      const std::string_view state = xml.Attribute("state").value_or("visible");
      // Covers "hidden" as well as "veryHidden".
      sheet.hidden = state != "visible";
      const std::string id(xml.Attribute("id").value_or(""));
      const auto found = relationships.find(id);
      if (found == relationships.end() || found->second.external) {
        xml.Fail("the sheet '" + sheet.name + "' names no part of the package");
      }
      sheet.kind = found->second.type;
      // Other kinds keep an empty part, by which WriteInto knows to leave them out. They stay in
      // the list all the same, since defined names refer to sheets by their place in it.
      if (sheet.kind == "worksheet") sheet.part = found->second.target;
      package.sheets.push_back(std::move(sheet));
    } else if (xml.name() == "definedName") {
      if (package.names.size() == kMaxNames) xml.Fail("more than 65,536 defined names");
      DefinedName name;
      name.name = xml.Attribute("name").value_or("");
      if (const std::optional<std::string_view> local = xml.Attribute("localSheetId")) {
        name.sheet = static_cast<std::size_t>(std::strtoul(std::string(*local).c_str(), nullptr, 10));
      }
      // ReadText moves the reader on, so the attributes of the element must have been taken
      // before.
      name.formula = xml.ReadText();
      package.names.push_back(std::move(name));
    }
  }
  if (package.sheets.empty()) throw InputError(package.workbook_part + ": the workbook has no sheet");
  return package;
}

}  // namespace folharo::convert::xlsx
