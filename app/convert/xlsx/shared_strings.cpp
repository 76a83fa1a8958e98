/*
 * Gathers the text of all shared strings into one buffer, with a span per item for its place in
 * it. The text of an item's several <t> elements is joined.
 */
#include "shared_strings.hpp"

namespace folharo::convert::xlsx {

bool AppendClipped(std::string& into, std::string_view text, std::size_t limit, std::size_t since) {
  const std::size_t used = into.size() - since;
  if (used + text.size() <= limit) {
    into.append(text);
    return true;
  }
  // Backs up to the start of a UTF-8 character: with 2 bytes left, "aéb" would be cut inside the
  // é, so only "a" goes in.
  std::size_t cut = limit > used ? limit - used : 0;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  into.append(text.substr(0, cut));
  return false;
}

SharedStrings::SharedStrings(XmlReader& xml) {
  using Event = XmlReader::Event;
  bool in_item = false;
  std::size_t phonetic_depth = 0;  // inside <rPh>: a reading aid, not the text
  std::size_t text_depth = 0;      // inside <t>
  Span span{};
  for (Event e; (e = xml.Next()) != Event::kEndOfDocument;) {
    if (e == Event::kStart) {
      if (xml.name() == "si") {
        in_item = true;
        span = {text_.size(), 0, false};
      } else if (in_item && xml.name() == "rPh") {
        phonetic_depth = xml.depth();
      } else if (in_item && xml.name() == "t" && phonetic_depth == 0) {
        text_depth = xml.depth();
      }
    } else if (e == Event::kText) {
      if (text_depth == 0) continue;
      // The limit counts from the item's beginning, not from this piece.
      if (!AppendClipped(text_, xml.text(), kMaxKeptBytes, static_cast<std::size_t>(span.begin))) span.clipped = true;
      if (text_.size() > kMaxTotalBytes) xml.Fail("the shared strings take more than 1 GiB");
    } else {
      // Leaving is told by depth, so the end of a nested element does not end the text.
      if (text_depth != 0 && xml.depth() < text_depth) text_depth = 0;
      if (phonetic_depth != 0 && xml.depth() < phonetic_depth) phonetic_depth = 0;
      if (xml.name() == "si" && in_item) {
        in_item = false;
        span.length = static_cast<std::uint32_t>(text_.size() - span.begin);
        // An empty item gets a span too, since cells refer to strings by position.
        spans_.push_back(span);
      }
    }
  }
}

}  // namespace folharo::convert::xlsx
