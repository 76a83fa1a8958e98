// The JSON of the expectations that the POI checks read (expected_sheet.py, expected_cells.py,
// expected_workbook.py print it): objects as maps, arrays as lists, numbers as doubles.

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

// Just enough JSON for the expectations the reader checks derive: objects, arrays, strings, numbers, true, false, null.
final class Json {
  private final String text;
  private int at = 0;

  Json(String text) {
    this.text = text;
  }

  // The parsed values as the checks use them.
  @SuppressWarnings("unchecked")
  static Map<String, Object> asMap(Object value) {
    return (Map<String, Object>) value;
  }

  @SuppressWarnings("unchecked")
  static List<Object> asList(Object value) {
    return (List<Object>) value;
  }

  static int asInt(Object value) {
    return (int) asDouble(value);
  }

  static double asDouble(Object value) {
    return ((Number) value).doubleValue();
  }

  Object parse() {
    Object value = value();
    space();
    if (at != text.length()) throw error("trailing characters");
    return value;
  }

  private Object value() {
    space();
    if (at >= text.length()) throw error("unexpected end");
    char c = text.charAt(at);
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return string();
    if (text.startsWith("true", at)) { at += 4; return Boolean.TRUE; }
    if (text.startsWith("false", at)) { at += 5; return Boolean.FALSE; }
    if (text.startsWith("null", at)) { at += 4; return null; }
    int start = at;
    while (at < text.length() && "+-0123456789.eE".indexOf(text.charAt(at)) >= 0) at++;
    if (start == at) throw error("unexpected character " + c);
    return Double.parseDouble(text.substring(start, at));
  }

  private Map<String, Object> object() {
    Map<String, Object> map = new LinkedHashMap<>();
    at++;
    space();
    if (text.charAt(at) == '}') { at++; return map; }
    while (true) {
      space();
      String name = string();
      space();
      expectChar(':');
      map.put(name, value());
      space();
      if (text.charAt(at) == '}') { at++; return map; }
      expectChar(',');
    }
  }

  private List<Object> array() {
    List<Object> list = new ArrayList<>();
    at++;
    space();
    if (text.charAt(at) == ']') { at++; return list; }
    while (true) {
      list.add(value());
      space();
      if (text.charAt(at) == ']') { at++; return list; }
      expectChar(',');
    }
  }

  private String string() {
    expectChar('"');
    StringBuilder out = new StringBuilder();
    while (true) {
      char c = text.charAt(at++);
      if (c == '"') return out.toString();
      if (c != '\\') { out.append(c); continue; }
      char escaped = text.charAt(at++);
      switch (escaped) {
        case 'b': out.append('\b'); break;
        case 'f': out.append('\f'); break;
        case 'n': out.append('\n'); break;
        case 'r': out.append('\r'); break;
        case 't': out.append('\t'); break;
        case 'u': out.append((char) Integer.parseInt(text.substring(at, at + 4), 16)); at += 4; break;
        default: out.append(escaped);
      }
    }
  }

  private void space() {
    while (at < text.length() && Character.isWhitespace(text.charAt(at))) at++;
  }

  private void expectChar(char c) {
    if (at >= text.length() || text.charAt(at) != c) throw error("expected " + c);
    at++;
  }

  private IllegalArgumentException error(String message) {
    return new IllegalArgumentException("expectations, offset " + at + ": " + message);
  }
}
