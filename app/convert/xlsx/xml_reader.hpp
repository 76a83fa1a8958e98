#pragma once
// A streaming reader of the XML of an .xlsx part: start tags with their
// attributes, end tags and texts, one at a time, from pieces of the part as
// the zip member gives them, so that memory holds one piece and one tag.
//
// It reads the XML that workbook parts are (UTF-8, no document type) and
// refuses anything else as an InputError: a DOCTYPE (so no entity is ever
// defined, expanded or fetched: no billion laughs, no external entity), an
// entity other than the five predefined ones and character references, a
// declared encoding other than UTF-8, a tag or text longer than
// kMaxTokenBytes, elements nested deeper than kMaxDepth, and XML that is not
// well formed. Names are local: a namespace prefix ("x:c", "r:id") is
// dropped, as the parts are told apart by their element names.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

namespace folharo::convert::xlsx {

// Whether `name` is `literal`: the sheet's elements are compared millions of
// times, and mostly differ in their length or first letter.
constexpr bool Named(std::string_view name, std::string_view literal) {
  if (name.size() != literal.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (name[k] != literal[k]) return false;
  }
  return true;
}

class XmlReader {
 public:
  static constexpr std::size_t kMaxTokenBytes = 8 << 20;
  static constexpr std::size_t kMaxDepth = 256;

  enum class Event { kStart, kEnd, kText, kEndOfDocument };

  // `next_piece` gives the part's bytes piece by piece, empty at its end;
  // `part` names it in messages.
  XmlReader(std::function<std::string_view()> next_piece, std::string part);

  // The next event. An empty element gives kStart and then kEnd.
  Event Next();

  // Of the latest kStart or kEnd: the element's local name.
  std::string_view name() const { return name_; }
  // Of the latest kStart: an attribute's value by its local name.
  std::optional<std::string_view> Attribute(std::string_view local_name) const;
  // Of the latest kText: the text, its references replaced.
  std::string_view text() const { return text_; }
  // Elements open, the latest kStart's included.
  std::size_t depth() const { return starts_.size() - (pop_pending_ ? 1 : 0); }

  // After a kStart: reads up to the element's end, and gives the texts in it
  // (in its child elements too), joined.
  std::string ReadText();
  // After a kStart: reads up to the element's end.
  void Skip();

  // "xl/styles.xml at byte 123: " + message.
  [[noreturn]] void Fail(std::string_view message) const;

 private:
  struct AttributeView {
    std::string_view name;
    std::string_view value;
  };
  bool Fill();
  std::size_t Find(std::size_t from, std::string_view needle);
  void EnsureAvailable(std::size_t bytes);
  Event ReadText(std::size_t end);
  Event EndTag();
  std::string_view Innermost() const { return std::string_view(names_).substr(starts_.back()); }
  // Ends the innermost element: kEnd, its name viewed until the next event.
  Event Close();
  bool ParseStartTag(std::size_t begin, std::size_t& end);
  Event StartTag();
  void CheckDeclaration(std::string_view declaration) const;
  // Replaces the references in `raw`; the result is `raw` itself when it has none.
  std::string_view Decode(std::string_view raw, std::string& scratch, bool text) const;

  std::function<std::string_view()> next_piece_;
  std::string part_;
  std::string buffer_;
  std::size_t at_ = 0;
  std::uint64_t consumed_ = 0;  // bytes dropped from the front of buffer_
  bool exhausted_ = false;
  bool started_ = false;
  bool root_seen_ = false;
  bool pending_end_ = false;  // the latest kStart was an empty element
  // The names of the open elements, back to back, and where each starts. An
  // element's name stays there until the event after its kEnd, which views it.
  std::string names_;
  std::vector<std::size_t> starts_;
  bool pop_pending_ = false;
  std::string_view name_;
  std::string_view text_;
  std::string text_scratch_;
  std::vector<AttributeView> attributes_;
  std::deque<std::string> attribute_scratch_;  // a deque: the views into its strings stay valid as it grows
};

}  // namespace folharo::convert::xlsx
