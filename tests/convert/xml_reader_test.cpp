/*
 * Checks XmlReader through the text of its events and errors. Events pulls a document through the
 * reader in pieces of a chosen size and writes each event as a short string, so a whole parse
 * compares as one list. FailureOf takes the same path but keeps only the message of an InputError.
 * The tests compare one good document at several piece sizes and look for the expected message in
 * refused ones.
 */
#include "xml_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_errors.hpp"

namespace folharo::convert::xlsx {
namespace {

using ::testing::HasSubstr;

// The events of `xml` handed over in pieces of `piece` bytes, as text:
// "<a x=1>", "'text'", "</a>".
std::vector<std::string> Events(const std::string& xml, std::size_t piece) {
  std::size_t at = 0;
  XmlReader reader(
      [&]() -> std::string_view {
        // At the end of the text substr gives an empty view, which tells the reader that the input
        // is over. The position never passes xml.size(), so substr does not throw; a piece of 0
        // would end the input at once.
        const std::string_view next = std::string_view(xml).substr(at, piece);
        at += next.size();
        return next;
      },
      "part.xml");
  std::vector<std::string> events;
  for (XmlReader::Event e; (e = reader.Next()) != XmlReader::Event::kEndOfDocument;) {
    if (e == XmlReader::Event::kStart) {
      std::string tag = "<" + std::string(reader.name());
      // Only these names are asked for, in this order whatever the document's; an attribute such
      // as xmlns:x never shows in the events.
      for (const char* attribute : {"id", "v", "r"}) {
        if (const auto value = reader.Attribute(attribute)) tag += " " + std::string(attribute) + "=" + std::string(*value);
      }
      events.push_back(tag + ">");
    } else if (e == XmlReader::Event::kText) {
      events.push_back("'" + std::string(reader.text()) + "'");
    } else {
      events.push_back("</" + std::string(reader.name()) + ">");
    }
  }
  return events;
}

// The message of the InputError, or "" when the document is read to its end, which then fails the
// HasSubstr checks.
std::string FailureOf(const std::string& xml) {
  try {
    Events(xml, 7);
  } catch (const InputError& error) {
    return error.what();
  }
  return "";
}

TEST(XmlReader, ReadsTagsAttributesAndTextsInAnyPieces) {
  const std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<!-- a comment > with a bracket -->"
      "<x:root xmlns:x=\"urn:x\"><x:c r:id='A&amp;1' v=\"a > b &lt; &#65;&#x42;\"/>"
      "<t>one &quot;two&quot;\r\nthree &#x1F600;</t><t><![CDATA[<raw & kept>]]></t></x:root>\n";
  const std::vector<std::string> expected = {
      "<root>", "<c id=A&1 v=a > b < AB>", "</c>", "<t>", "'one \"two\"\nthree \xF0\x9F\x98\x80'", "</t>",
      "<t>", "'<raw & kept>'", "</t>", "</root>"};
  // Pieces of 1 byte cut through every entity, the line endings and the byte order mark; 4096
  // hands the whole document over at once.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{4096}}) {
    EXPECT_EQ(Events(xml, piece), expected) << "pieces of " << piece;
  }
}

// A document type is where entities are defined: none is read, so none is
// expanded (billion laughs) or fetched (an external entity, a file or URL).
TEST(XmlReader, RefusesDocumentTypesEntitiesAndMalformedXml) {
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
      "<lolz>&lol2;</lolz>";
  const std::string external = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
  std::string deep;
  // No tag is closed, so the depth limit must stop the reader on the way down; without it the
  // message would be the one for a part that ends inside <a>.
  for (int k = 0; k < 300; ++k) deep += "<a>";
  struct Case {
    std::string xml;
    std::string message;
  };
  // The UTF-16 case passes its length, 10, because a plain literal would stop at its first zero
  // byte.
  const std::vector<Case> cases = {
      {laughs, "declares a document type"},
      {external, "declares a document type"},
      {"<r>&x;</r>", "the entity &x; is not defined"},
      {"<r a=\"&lol;\"/>", "the entity &lol; is not defined"},
      {"<r>&#0;</r>", "a character reference to no character"},
      {"<r>&#xD800;</r>", "a character reference to no character"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", "the XML is in iso-8859-1, not UTF-8"},
      {std::string("\xFF\xFE<\0r\0/\0>\0", 10), "UTF-16"},
      {"<a><b></a>", "</a> closes <b>"},
      {"<a>", "the part ends inside <a>"},
      {"<a/><b/>", "a second root element"},
      {"text<a/>", "text outside the root element"},
      {"", "holds no XML element"},
      {"<a b=c/>", "an attribute value without quotes"},
      {"<a b=\"x\"c=\"y\"/>", "attributes without space between them"},
      {"<a b=\"x<y\"/>", "a '<' inside an attribute value"},
      {deep, "nested more than 256 deep"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(FailureOf(c.xml), HasSubstr(c.message)) << c.xml;
    EXPECT_THAT(FailureOf(c.xml), HasSubstr("part.xml at byte ")) << c.xml;
  }
}

TEST(XmlReader, RefusesATokenPastItsLimit) {
  // The input grows with the constant but the expected message says 8 MiB, so the two change
  // together.
  const std::string huge = "<r>" + std::string(XmlReader::kMaxTokenBytes + 10, 'x') + "</r>";
  EXPECT_THAT(FailureOf(huge), HasSubstr("longer than 8 MiB"));
}

}  // namespace
}  // namespace folharo::convert::xlsx
