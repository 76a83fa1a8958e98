/*
 * Turns the bytes of a part into start, end and text events, pulled one at a time through Next.
 * Next looks at the bytes at at_ and passes tags and texts to StartTag, EndTag and ReadText, which
 * move at_ on once the token is whole; when the buffer runs short, Fill appends the next piece.
 * ParseStartTag pushes an element's name onto names_ and starts_, and the call of Next after its
 * kEnd pops it. Names, attribute values and texts are views into the buffer or into reused
 * strings, so a caller must copy what it needs before it calls Next again.
 */
#include "xml_reader.hpp"

#include <algorithm>
#include <charconv>

#include "input_decoder.hpp"
#include "conversion_errors.hpp"

namespace folharo::convert::xlsx {
namespace {

// Erasing the read bytes moves the unread ones forward, so Next waits until over 1 MiB has been
// read instead of paying for that move at each event.
constexpr std::size_t kCompactAfter = 1 << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsNameEnd(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '='; }

}  // namespace

XmlReader::XmlReader(std::function<std::string_view()> next_piece, std::string part)
    : next_piece_(std::move(next_piece)), part_(std::move(part)) {}

// The offset counts from the start of the part, whatever was erased from the buffer. As at_ moves
// only past a whole token, a fault in a tag is reported at its '<', but one in a text at the
// text's end, where ReadText has already put at_.
void XmlReader::Fail(std::string_view message) const {
  throw InputError(part_ + " at byte " + std::to_string(consumed_ + at_) + ": " + std::string(message));
}

// Appending may move the buffer's storage, so a view or pointer into it must not be used after a
// call; indices stay valid. An empty piece is taken as the end, and next_piece_ is not called
// again.
bool XmlReader::Fill() {
  if (exhausted_) return false;
  const std::string_view piece = next_piece_();
  if (piece.empty()) {
    exhausted_ = true;
    return false;
  }
  buffer_.append(piece);
  return true;
}

// Counts from at_, and returns with fewer bytes when the part ends first, so callers still have to
// check what is there.
void XmlReader::EnsureAvailable(std::size_t bytes) {
  while (buffer_.size() - at_ < bytes && Fill()) {
  }
}

// The position of `needle` at or after `from`, reading on as needed; npos at the end of the part.
std::size_t XmlReader::Find(std::size_t from, std::string_view needle) {
  while (true) {
    const std::size_t found = buffer_.find(needle, from);
    if (found != std::string::npos) return found;
    // Tested when the needle is not in the buffer yet, before another piece is read, so the unread
    // bytes pass the limit by at most one piece.
    if (buffer_.size() - at_ > kMaxTokenBytes) Fail("a tag or text longer than 8 MiB");
    // Resumes where a needle split between two pieces could begin: with "-->" and 100 bytes
    // searched, at 98, since its first two characters may be bytes 98 and 99. Searching from the
    // old position would rescan a long token with each piece.
    from = buffer_.size() >= needle.size() ? std::max(from, buffer_.size() - needle.size() + 1) : from;
    if (!Fill()) return std::string::npos;
  }
}

std::optional<std::string_view> XmlReader::Attribute(std::string_view local_name) const {
  // Prefixes are gone from these names, so when two attributes share a local name, the first in
  // the tag is returned.
  for (const AttributeView& attribute : attributes_) {
    if (Named(attribute.name, local_name)) return attribute.value;
  }
  return std::nullopt;
}

std::string_view XmlReader::Decode(std::string_view raw, std::string& scratch, bool text) const {
  // A plain loop: find_first_of looks each character up in the set with a call of its own.
  const bool plain = std::none_of(raw.begin(), raw.end(), [text](char c) { return c == '&' || c == '<' || (text && c == '\r'); });
  if (plain) return raw;
  // From here the result is a view of scratch, valid until that string is next changed; a caller
  // that holds several results needs a scratch string for each.
  scratch.clear();
  for (std::size_t k = 0; k < raw.size(); ++k) {
    const char c = raw[k];
    // Can arise for attribute values alone: a text ends at the first '<', so it holds none.
    if (c == '<') Fail("a '<' inside an attribute value");
    if (c == '\r') {  // XML ends lines with LF alone
      scratch.push_back('\n');
      // CR LF becomes one LF, and a CR by itself becomes an LF too.
      if (k + 1 < raw.size() && raw[k + 1] == '\n') ++k;
      continue;
    }
    if (c != '&') {
      scratch.push_back(c);
      continue;
    }
    const std::size_t semicolon = raw.find(';', k);
    if (semicolon == std::string_view::npos) Fail("an '&' that starts no reference");
    const std::string_view entity = raw.substr(k + 1, semicolon - k - 1);
    // The loop's own ++k then steps past the semicolon. In "a&#x41;b" the entity is "#x41", its
    // digits "41" are read in base 16 as 65, and the result is "aAb".
    k = semicolon;
    if (entity == "lt") scratch.push_back('<');
    else if (entity == "gt") scratch.push_back('>');
    else if (entity == "amp") scratch.push_back('&');
    else if (entity == "quot") scratch.push_back('"');
    else if (entity == "apos") scratch.push_back('\'');
    else if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x';
      const std::string_view digits = entity.substr(hex ? 2 : 1);
      std::uint32_t code = 0;
      const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      // from_chars stops at the first character that is no digit, so "&#12a;" is caught by
      // comparing end, and a number too large for 32 bits by failure. Zero, surrogates and values
      // above 0x10FFFF are no characters XML can hold.
      if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size() || code == 0 ||
          code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        Fail("a character reference to no character: &" + std::string(entity) + ";");
      }
      AppendUtf8(scratch, static_cast<char32_t>(code));
    } else {
      // Only a document type could define it, and none is read.
      Fail("the entity &" + std::string(entity) + "; is not defined (no document type is read)");
    }
  }
  return scratch;
}

void XmlReader::CheckDeclaration(std::string_view declaration) const {
  const std::size_t at = declaration.find("encoding");
  // XML without a declared encoding is UTF-8 by default.
  if (at == std::string_view::npos) return;
  std::size_t k = at + 8;
  while (k < declaration.size() && (IsSpace(declaration[k]) || declaration[k] == '=')) ++k;
  if (k >= declaration.size()) return;
  const char quote = declaration[k];
  const std::size_t end = declaration.find(quote, k + 1);
  // Without a closing quote the name comes out empty and is refused below.
  std::string encoding(declaration.substr(k + 1, end == std::string_view::npos ? 0 : end - k - 1));
  std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (encoding != "utf-8" && encoding != "utf8") Fail("the XML is in " + encoding + ", not UTF-8: not read");
}

// One pass over the tag: its end is found as it is parsed. False when the
// buffer ends before the tag does; the caller reads on and parses it again.
bool XmlReader::ParseStartTag(std::size_t begin, std::size_t& end) {
  // Stays valid for the whole call, because nothing here calls Fill; running out of bytes returns
  // false instead.
  const char* tag = buffer_.data();
  const std::size_t size = buffer_.size();
  std::size_t k = begin + 1;
  // The name, and where its prefix ends.
  std::size_t local = k;
  while (k < size && !IsNameEnd(tag[k])) {
    if (tag[k] == ':') local = k + 1;
    ++k;
  }
  if (k >= size) return false;
  if (k == begin + 1) Fail("a tag without a name");
  const std::string_view name(tag + local, k - local);
  attributes_.clear();
  // Counts the scratch strings used in this tag. They are reused from tag to tag, but two values
  // of one tag must not share a string, since attributes_ still views the first when the second is
  // decoded.
  std::size_t scratch = 0;
  bool empty_element = false;
  while (true) {
    while (k < size && IsSpace(tag[k])) ++k;
    if (k >= size) return false;
    if (tag[k] == '>') break;
    if (tag[k] == '/') {
      if (k + 1 >= size) return false;
      if (tag[k + 1] != '>') Fail("a '/' inside a tag");
      empty_element = true;
      ++k;
      break;
    }
    const std::size_t name_begin = k;
    std::size_t name_local = k;
    while (k < size && !IsNameEnd(tag[k])) {
      if (tag[k] == ':') name_local = k + 1;
      ++k;
    }
    const std::string_view local_name(tag + name_local, k - name_local);
    // Catches a tag such as <c ="1">, where the name loop stops without moving.
    const bool unnamed = k == name_begin;
    while (k < size && IsSpace(tag[k])) ++k;
    if (k >= size) return false;
    if (unnamed || tag[k] != '=') Fail("a malformed attribute in <" + std::string(name) + ">");
    ++k;
    while (k < size && IsSpace(tag[k])) ++k;
    if (k >= size) return false;
    if (tag[k] != '"' && tag[k] != '\'') Fail("an attribute value without quotes");
    // The value's end, and whether it holds a reference, in one pass: values are short.
    const char quote = tag[k];
    std::size_t value_end = k + 1;
    bool plain = true;
    for (; value_end < size && tag[value_end] != quote; ++value_end) {
      if (tag[value_end] == '&' || tag[value_end] == '<') plain = false;
    }
    if (value_end >= size) return false;
    std::string_view value(tag + k + 1, value_end - k - 1);
    if (!plain) {
      if (scratch == attribute_scratch_.size()) attribute_scratch_.emplace_back();
      value = Decode(value, attribute_scratch_[scratch++], false);
    }
    attributes_.push_back({local_name, value});
    k = value_end + 1;
    // The byte after the closing quote must be there to be checked, so a buffer that ends exactly
    // at the quote also means reading on.
    if (k >= size) return false;
    if (!IsSpace(tag[k]) && tag[k] != '/' && tag[k] != '>') Fail("attributes without space between them");
  }
  // With 256 elements open, the 257th is refused. From here on the tag is whole: the stack of
  // names is changed below and not earlier, so parsing a tag again after a false return never
  // pushes its name twice.
  if (starts_.size() >= kMaxDepth) Fail("elements nested more than 256 deep");
  if (starts_.empty()) {
    if (root_seen_) Fail("a second root element");
    root_seen_ = true;
  }
  name_ = name;
  pending_end_ = empty_element;
  // With <row><c> open, names_ is "rowc" and starts_ is {0, 3}; Innermost takes the part from 3
  // on, "c".
  starts_.push_back(names_.size());
  names_.append(name_);
  end = k;
  return true;
}

XmlReader::Event XmlReader::ReadText(std::size_t end) {
  const std::string_view raw(buffer_.data() + at_, end - at_);
  at_ = end;
  if (starts_.empty()) {
    // Line breaks between the declaration, comments and the root element are allowed and give no
    // event, so the search goes on with what follows them.
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return !IsSpace(c); })) Fail("text outside the root element");
    return Next();
  }
  text_ = Decode(raw, text_scratch_, true);
  return Event::kText;
}

XmlReader::Event XmlReader::EndTag() {
  // Skips the "</". The position is an index and not a pointer, as Fill in the loop may move the
  // buffer.
  std::size_t end = at_ + 2;
  while (true) {
    while (end < buffer_.size() && buffer_[end] != '>') ++end;
    if (end < buffer_.size()) break;
    if (buffer_.size() - at_ > kMaxTokenBytes) Fail("a tag longer than 8 MiB");
    if (!Fill()) Fail("the part ends inside a tag");
  }
  // Allows for space before the '>', as in </c >. Local names are compared, since names_ holds no
  // prefixes.
  std::string_view closing(buffer_.data() + at_ + 2, end - at_ - 2);
  while (!closing.empty() && IsSpace(closing.back())) closing.remove_suffix(1);
  closing = LocalName(closing);
  if (starts_.empty() || !Named(Innermost(), closing)) {
    Fail("</" + std::string(closing) + "> closes " +
         (starts_.empty() ? std::string("no element") : "<" + std::string(Innermost()) + ">"));
  }
  at_ = end + 1;
  return Close();
}

XmlReader::Event XmlReader::Close() {
  // name_ now views names_, so the name cannot be cut off yet; pop_pending_ leaves that to the
  // next call of Next, while depth() already counts the element as closed.
  name_ = Innermost();
  pop_pending_ = true;
  return Event::kEnd;
}

XmlReader::Event XmlReader::Next() {
  // For <c/> three calls work together: the first returns kStart and sets pending_end_, the second
  // returns kEnd from Close without reading a byte, and the third pops the name here and reads on.
  // The pop has to come before anything that looks at starts_.
  if (pop_pending_) {
    pop_pending_ = false;
    names_.resize(starts_.back());
    starts_.pop_back();
  }
  if (pending_end_) {
    pending_end_ = false;
    return Close();
  }
  // Erasing shifts the bytes under all views into the buffer. It is done here because the previous
  // event's views have expired by now and the next token has not been started.
  if (at_ > kCompactAfter) {
    buffer_.erase(0, at_);
    consumed_ += at_;
    at_ = 0;
  }
  if (!started_) {
    started_ = true;
    // The first piece may be shorter than a byte order mark. A UTF-8 mark is stepped over, as it
    // would otherwise count as text outside the root element.
    EnsureAvailable(3);
    if (buffer_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    if (buffer_.starts_with("\xFF\xFE") || buffer_.starts_with("\xFE\xFF")) Fail("the XML is in UTF-16: not read");
  }
  EnsureAvailable(1);
  // The end is accepted once a root element has been seen and closed; an empty part or one cut off
  // between tags fails.
  if (at_ == buffer_.size()) {
    if (!starts_.empty()) Fail("the part ends inside <" + std::string(Innermost()) + ">");
    if (!root_seen_) Fail("the part holds no XML element");
    return Event::kEndOfDocument;
  }
  if (buffer_[at_] != '<') {
    // Most texts are a cell's short value: a plain loop finds their end before a call to memchr would.
    std::size_t end = at_;
    const std::size_t near = std::min(buffer_.size(), at_ + 64);
    while (end < near && buffer_[end] != '<') ++end;
    // Reached when no '<' lies within 64 bytes or the buffer ends sooner; Find then goes on from
    // there and reads more pieces if needed. "12.5<" never gets here.
    if (end == near) end = Find(end, "<");
    // A text that runs to the end of the part is still returned; inside an element, the following
    // call then fails for the missing end tag.
    return ReadText(end == std::string::npos ? buffer_.size() : end);
  }
  EnsureAvailable(2);
  // A '<' as the very last byte gives '\0' and goes to StartTag, which reports that the part ends
  // inside a tag.
  const char second = at_ + 1 < buffer_.size() ? buffer_[at_ + 1] : '\0';
  if (second == '/') return EndTag();
  if (second != '?' && second != '!') return StartTag();
  // Nine bytes are enough for the longest openings tested, "<![CDATA[" and "<!DOCTYPE". start
  // views the buffer, which Find may move, so no branch looks at it again after calling Find.
  EnsureAvailable(9);
  const std::string_view start(buffer_.data() + at_, std::min<std::size_t>(9, buffer_.size() - at_));
  if (start.starts_with("<?")) {
    const std::size_t end = Find(at_, "?>");
    if (end == std::string::npos) Fail("a processing instruction is not closed");
    const std::string_view instruction(buffer_.data() + at_, end - at_);
    // The space after "<?xml" tells the declaration from other instructions such as
    // <?xml-stylesheet ?>, which are skipped.
    if (instruction.starts_with("<?xml") && instruction.size() > 5 && IsSpace(instruction[5])) {
      CheckDeclaration(instruction);
    }
    at_ = end + 2;
    return Next();
  }
  if (start.starts_with("<!--")) {
    const std::size_t end = Find(at_ + 4, "-->");
    if (end == std::string::npos) Fail("a comment is not closed");
    at_ = end + 3;
    return Next();
  }
  if (start.starts_with("<![CDATA[")) {
    if (starts_.empty()) Fail("character data outside the root element");
    const std::size_t end = Find(at_ + 9, "]]>");
    if (end == std::string::npos) Fail("a CDATA section is not closed");
    // Given as it stands, without Decode: in a CDATA section "&lt;" is four plain characters.
    text_ = std::string_view(buffer_.data() + at_ + 9, end - at_ - 9);
    at_ = end + 3;
    return Event::kText;
  }
  if (start.starts_with("<!")) {
    if (start.starts_with("<!DOCTYPE")) {
      Fail("the XML declares a document type, which no workbook part has: refused, and no entity of it expanded or fetched");
    }
    Fail("a markup declaration outside a document type");
  }
  return StartTag();
}

XmlReader::Event XmlReader::StartTag() {
  std::size_t end = 0;
  // After each new piece the tag is parsed again from its '<', which is why ParseStartTag clears
  // the attributes first.
  while (!ParseStartTag(at_, end)) {
    if (buffer_.size() - at_ > kMaxTokenBytes) Fail("a tag longer than 8 MiB");
    if (!Fill()) Fail("the part ends inside a tag");
  }
  at_ = end + 1;
  return Event::kStart;
}

std::string XmlReader::ReadText() {
  std::string text;
  if (pending_end_) {
    Next();
    return text;
  }
  // Called on <si> in <si><t>a</t><t>b</t></si>, depth is 1. The two </t> bring it back to 1,
  // which is not less, and </si> to 0, which ends the loop with "ab".
  const std::size_t depth = this->depth();
  while (true) {
    const Event event = Next();
    if (event == Event::kText) text.append(text_);
    if (event == Event::kEnd && this->depth() < depth) return text;
    if (event == Event::kEndOfDocument) Fail("the part ends inside an element");
  }
}

void XmlReader::Skip() {
  const std::size_t depth = this->depth();
  if (pending_end_) {
    Next();
    return;
  }
  // Skipped elements are still parsed in full, so a malformed tag inside one fails just as it
  // would if it were read.
  while (true) {
    const Event event = Next();
    if (event == Event::kEnd && this->depth() < depth) return;
    if (event == Event::kEndOfDocument) Fail("the part ends inside an element");
  }
}

}  // namespace folharo::convert::xlsx
