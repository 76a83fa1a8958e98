// Opens the workbook of write-styled-workbook with Apache POI's HSSF and compares it with what
// `expected_workbook.py` prints: sheet names and the active sheet; every cell's type, value and style
// through HSSFCellStyle and HSSFFont (format string, font name, size, bold, italic, underline,
// strike-out, colour; alignment, wrap, indent, rotation; each border's line and colour; fill colour),
// colours through the workbook's palette; and through HSSFSheet the merged ranges, frozen panes,
// column widths and hidden columns, row heights and hidden rows, page breaks, protection and its
// password hash; the autofilter's built-in name; and, where the calls gave a page setup, HSSFPrintSetup
// (orientation, paper, scale, fit, header and footer margins) and the sheet's margins, header, footer,
// repeated rows, gridlines and centring.
//
// Usage: java PoiWorkbookCheck FILE.xls EXPECTED.json [--password PASSWORD]
// With a password the file must open with it, and be refused without one and with a near miss.
// Exits 0 and prints "POI: ok, ..." when everything matches, 1 listing each mismatch.

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.TreeSet;

import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFCellStyle;
import org.apache.poi.hssf.usermodel.HSSFFont;
import org.apache.poi.hssf.usermodel.HSSFName;
import org.apache.poi.hssf.usermodel.HSSFPrintSetup;
import org.apache.poi.hssf.usermodel.HSSFPalette;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.hssf.util.HSSFColor;
import org.apache.poi.ss.usermodel.BorderStyle;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.DateUtil;
import org.apache.poi.poifs.crypt.CryptoFunctions;
import org.apache.poi.ss.usermodel.FillPatternType;
import org.apache.poi.ss.usermodel.HeaderFooter;
import org.apache.poi.ss.usermodel.Sheet;
import org.apache.poi.ss.util.CellRangeAddress;
import org.apache.poi.ss.util.PaneInformation;

public final class PoiWorkbookCheck {
  private static final String READER = "POI";
  private static final int MAX_LINES = 40;
  private static final Map<String, String> HORIZONTAL = Map.of("GENERAL", "general", "LEFT", "left", "CENTER", "centre", "RIGHT", "right");
  private static final Map<String, String> VERTICAL = Map.of("TOP", "top", "CENTER", "centre", "BOTTOM", "bottom");
  private static final String[] UNDERLINE = {"none", "single", "double"};
  private static final String[] SIDES = {"left", "right", "top", "bottom"};

  private final List<String> mismatches = new ArrayList<>();
  private HSSFPalette palette;

  public static void main(String[] args) throws IOException {
    if (!(args.length == 2 || (args.length == 4 && args[2].equals("--password") && !args[3].isEmpty()))) {
      System.err.println("usage: java PoiWorkbookCheck FILE.xls EXPECTED.json [--password PASSWORD]");
      System.exit(2);
    }
    Map<String, Object> expected = Json.asMap(new Json(Files.readString(Path.of(args[1]), StandardCharsets.UTF_8)).parse());
    PoiWorkbookCheck check = new PoiWorkbookCheck();
    String password = args.length == 4 ? args[3] : null;
    int cells = 0;
    try (HSSFWorkbook book = HssfFile.open(args[0], password)) {
      cells = check.compare(book, expected);
    } catch (Exception error) {
      System.err.println(READER + ": FAIL: cannot open " + args[0] + (password == null ? "" : " with its password") + ": " + error);
      System.exit(1);
    }
    if (password != null) {
      for (String wrong : new String[] {null, password.substring(0, password.length() - 1)}) {
        try (HSSFWorkbook book = HssfFile.open(args[0], wrong)) {
          check.mismatches.add(args[0] + " opened " + (wrong == null ? "without a password" : "with a wrong password"));
        } catch (Exception refused) {
          // as it must be
        }
      }
    }
    if (!check.mismatches.isEmpty()) {
      int shown = Math.min(check.mismatches.size(), MAX_LINES);
      for (String line : check.mismatches.subList(0, shown)) System.err.println(READER + ": FAIL: " + line);
      if (shown < check.mismatches.size()) System.err.println(READER + ": FAIL: ... and " + (check.mismatches.size() - shown) + " more");
      System.exit(1);
    }
    System.out.println(READER + ": ok, " + Json.asList(expected.get("sheets")).size() + " sheets, " + cells + " cells with their styles,"
        + " merged ranges, frozen panes, columns, rows, the active sheet, page breaks, protection, autofilters"
        + " and page setups of " + args[0]
        + " (HSSF " + org.apache.poi.Version.getVersion() + ")");
  }

  private int compare(HSSFWorkbook book, Map<String, Object> expected) {
    palette = book.getCustomPalette();
    List<Object> sheets = Json.asList(expected.get("sheets"));
    List<String> names = new ArrayList<>();
    for (int i = 0; i < book.getNumberOfSheets(); i++) names.add(book.getSheetName(i));
    List<String> wantedNames = new ArrayList<>();
    for (Object sheet : sheets) wantedNames.add((String) Json.asMap(sheet).get("name"));
    expect("sheet names", names, wantedNames);
    expect("active sheet", book.getActiveSheetIndex(), Json.asInt(expected.get("active")));
    int cells = 0;
    for (Object item : sheets) {
      Map<String, Object> want = Json.asMap(item);
      HSSFSheet sheet = book.getSheet((String) want.get("name"));
      if (sheet == null) continue;
      cells += compareSheet(book, sheet, want, Json.asDouble(expected.get("default_row_height")),
          Json.asMap(expected.get("error_codes")));
    }
    return cells;
  }

  private int compareSheet(HSSFWorkbook book, HSSFSheet sheet, Map<String, Object> want, double defaultPoints,
                           Map<String, Object> errorCodes) {
    String name = sheet.getSheetName();
    List<Object> cells = Json.asList(want.get("cells"));
    int found = 0;
    for (int r = sheet.getFirstRowNum(); r <= sheet.getLastRowNum(); r++) {
      HSSFRow row = sheet.getRow(r);
      if (row != null) found += row.getPhysicalNumberOfCells();
    }
    expect(name + " cells", found, cells.size());
    for (Object item : cells) {
      Map<String, Object> cell = Json.asMap(item);
      String where = name + "!" + cell.get("address");
      HSSFRow row = sheet.getRow(Json.asInt(cell.get("row")));
      HSSFCell got = row == null ? null : row.getCell(Json.asInt(cell.get("col")));
      if (got == null) {
        mismatches.add(where + " is missing");
        continue;
      }
      expect(where + " type and value", typeAndValue(got), expectedTypeAndValue(cell, errorCodes));
      Map<String, Object> have = flatStyle(book, got.getCellStyle());
      Map<String, Object> wanted = flatExpected(Json.asMap(cell.get("style")));
      for (Map.Entry<String, Object> entry : wanted.entrySet()) {
        expect(where + " " + entry.getKey(), have.get(entry.getKey()), entry.getValue());
      }
    }

    List<List<Integer>> merges = new ArrayList<>();
    for (int i = 0; i < sheet.getNumMergedRegions(); i++) {
      CellRangeAddress range = sheet.getMergedRegion(i);
      merges.add(List.of(range.getFirstRow(), range.getFirstColumn(), range.getLastRow(), range.getLastColumn()));
    }
    merges.sort((a, b) -> a.toString().compareTo(b.toString()));
    List<List<Integer>> wantedMerges = new ArrayList<>();
    for (Object merge : Json.asList(want.get("merges"))) {
      List<Integer> range = new ArrayList<>();
      for (Object n : Json.asList(merge)) range.add(Json.asInt(n));
      wantedMerges.add(range);
    }
    wantedMerges.sort((a, b) -> a.toString().compareTo(b.toString()));
    expect(name + " merged ranges", merges, wantedMerges);

    PaneInformation pane = sheet.getPaneInformation();
    List<Integer> frozen = pane == null || !pane.isFreezePane() ? List.of(0, 0)
        : List.of((int) pane.getHorizontalSplitPosition(), (int) pane.getVerticalSplitPosition());
    List<Integer> wantedFrozen = List.of(Json.asInt(Json.asList(want.get("frozen")).get(0)), Json.asInt(Json.asList(want.get("frozen")).get(1)));
    expect(name + " frozen panes (rows, columns)", frozen, wantedFrozen);

    int lastCol = Json.asInt(want.get("last_col"));
    int lastRow = Json.asInt(want.get("last_row"));
    Map<String, Object> widths = Json.asMap(want.get("column_widths"));
    TreeSet<Integer> hidden = new TreeSet<>();
    TreeSet<Integer> wantedHidden = new TreeSet<>();
    for (Object c : Json.asList(want.get("hidden_columns"))) wantedHidden.add(Json.asInt(c));
    for (int c = 0; c <= lastCol + 1; c++) {
      if (sheet.isColumnHidden(c)) hidden.add(c);
      Object chars = widths.get(Integer.toString(c));
      if (chars != null) expect(name + " column " + c + " width (1/256 characters)", sheet.getColumnWidth(c), Json.asInt(chars) * 256);
    }
    expect(name + " hidden columns", hidden, wantedHidden);

    Map<String, Object> heights = Json.asMap(want.get("row_heights"));
    TreeSet<Integer> hiddenRows = new TreeSet<>();
    TreeSet<Integer> wantedHiddenRows = new TreeSet<>();
    for (Object r : Json.asList(want.get("hidden_rows"))) wantedHiddenRows.add(Json.asInt(r));
    for (int r = 0; r <= lastRow + 1; r++) {
      HSSFRow row = sheet.getRow(r);
      if (row != null && row.getZeroHeight()) hiddenRows.add(r);
      if (r > lastRow) continue;
      Object points = heights.get(Integer.toString(r));
      int twips = (int) Math.round((points == null ? defaultPoints : Json.asDouble(points)) * 20);
      expect(name + " row " + (r + 1) + " height (twips)", (int) (row == null ? sheet.getDefaultRowHeight() : row.getHeight()), twips);
    }
    expect(name + " hidden rows", hiddenRows, wantedHiddenRows);
    comparePrinting(book, sheet, want);
    return cells.size();
  }

  private void comparePrinting(HSSFWorkbook book, HSSFSheet sheet, Map<String, Object> want) {
    String name = sheet.getSheetName();
    expect(name + " page breaks above rows", breaks(sheet.getRowBreaks()), ints(want.get("row_breaks")));
    expect(name + " page breaks left of columns", breaks(sheet.getColumnBreaks()), ints(want.get("column_breaks")));
    expect(name + " protected", sheet.getProtect(), want.get("protected"));
    Object password = want.get("password");
    if (password != null) {
      expect(name + " password hash", sheet.getPassword() & 0xFFFF, CryptoFunctions.createXorVerifier1((String) password));
    }

    String filter = null;
    for (int i = 0; i < book.getNumberOfNames(); i++) {
      HSSFName defined = book.getNameAt(i);
      if (defined.getNameName().equals("_FilterDatabase") && defined.getSheetIndex() == book.getSheetIndex(sheet)) {
        filter = defined.getRefersToFormula();
      }
    }
    Object autofilter = want.get("autofilter");
    expect(name + " autofilter range", filter, autofilter == null ? null : name + "!" + absolute(ints(autofilter)));

    Object setup = want.get("page");
    if (setup == null) return;
    Map<String, Object> page = Json.asMap(setup);
    HSSFPrintSetup print = sheet.getPrintSetup();
    List<Integer> fit = ints(page.get("fit"));
    boolean fitting = fit.get(0) != 0 || fit.get(1) != 0;
    expect(name + " landscape", print.getLandscape(), page.get("landscape"));
    expect(name + " paper size", (int) print.getPaperSize(), Json.asInt(page.get("paper_size")));
    expect(name + " fit to pages", sheet.getFitToPage(), fitting);
    if (fitting) expect(name + " fit (across, down)", List.of((int) print.getFitWidth(), (int) print.getFitHeight()), fit);
    else expect(name + " scale", (int) print.getScale(), Json.asInt(page.get("scale")));
    Map<String, Object> margins = Json.asMap(page.get("margins"));
    Map<String, Short> sides = Map.of("left", Sheet.LeftMargin, "right", Sheet.RightMargin, "top", Sheet.TopMargin,
        "bottom", Sheet.BottomMargin, "header", Sheet.HeaderMargin, "footer", Sheet.FooterMargin);
    for (Map.Entry<String, Object> margin : margins.entrySet()) {
      expect(name + " " + margin.getKey() + " margin (inches)", sheet.getMargin(sides.get(margin.getKey())), Json.asDouble(margin.getValue()));
    }
    expect(name + " header", codes(sheet.getHeader()), page.get("header"));
    expect(name + " footer", codes(sheet.getFooter()), page.get("footer"));
    CellRangeAddress titles = sheet.getRepeatingRows();
    Object titleRows = page.get("title_rows");
    expect(name + " title rows", titles == null ? null : List.of(titles.getFirstRow(), titles.getLastRow()),
        titleRows == null ? null : ints(titleRows));
    expect(name + " gridlines printed", sheet.isPrintGridlines(), page.get("gridlines"));
    expect(name + " centred horizontally", sheet.getHorizontallyCenter(), page.get("centre_horizontally"));
    expect(name + " centred vertically", sheet.getVerticallyCenter(), page.get("centre_vertically"));
  }

  // A header or footer written back in the format's codes: &L, &C and &R before the parts that are not empty.
  private static String codes(HeaderFooter part) {
    String text = "";
    if (!part.getLeft().isEmpty()) text += "&L" + part.getLeft();
    if (!part.getCenter().isEmpty()) text += "&C" + part.getCenter();
    if (!part.getRight().isEmpty()) text += "&R" + part.getRight();
    return text;
  }

  // POI gives each break as the last row above it (the last column left of it): the first one past it is one more.
  private static List<Integer> breaks(int[] lastBefore) {
    List<Integer> list = new ArrayList<>();
    for (int position : lastBefore) list.add(position + 1);
    return list;
  }

  private static List<Integer> ints(Object values) {
    List<Integer> list = new ArrayList<>();
    for (Object value : Json.asList(values)) list.add(Json.asInt(value));
    return list;
  }

  // (first row, first col, last row, last col) as an absolute reference: $A$1:$B$14.
  private static String absolute(List<Integer> range) {
    return "$" + columnName(range.get(1)) + "$" + (range.get(0) + 1) + ":$" + columnName(range.get(3)) + "$" + (range.get(2) + 1);
  }

  private static String columnName(int column) {
    return column < 26 ? String.valueOf((char) ('A' + column)) : columnName(column / 26 - 1) + (char) ('A' + column % 26);
  }

  private static List<Object> typeAndValue(HSSFCell cell) {
    CellType type = cell.getCellType();
    switch (type) {
      case NUMERIC:
        return List.of(DateUtil.isCellDateFormatted(cell) ? "date" : "number", cell.getNumericCellValue());
      case STRING: return List.of("text", cell.getStringCellValue());
      case BOOLEAN: return List.of("boolean", cell.getBooleanCellValue());
      case ERROR: return List.of("error", (double) cell.getErrorCellValue());
      case BLANK: return List.of("blank");
      default: return List.of(type.toString());
    }
  }

  private static List<Object> expectedTypeAndValue(Map<String, Object> cell, Map<String, Object> errorCodes) {
    String kind = (String) cell.get("kind");
    if (kind.equals("blank")) return List.of("blank");
    if (kind.equals("error")) return List.of("error", Json.asDouble(errorCodes.get((String) cell.get("value"))));
    return List.of(kind, cell.get("value"));
  }

  // The style as POI reports it, under the names of the expectations' flattened style.
  private Map<String, Object> flatStyle(HSSFWorkbook book, HSSFCellStyle style) {
    Map<String, Object> flat = new LinkedHashMap<>();
    HSSFFont font = style.getFont(book);
    flat.put("format", style.getDataFormatString());
    flat.put("font.name", font.getFontName());
    flat.put("font.points", font.getFontHeight() / 20.0);
    flat.put("font.bold", font.getBold());
    flat.put("font.italic", font.getItalic());
    flat.put("font.underline", font.getUnderline() < UNDERLINE.length ? UNDERLINE[font.getUnderline()] : "type " + font.getUnderline());
    flat.put("font.strike", font.getStrikeout());
    flat.put("font.colour", rgb(font.getColor()));
    flat.put("horizontal", HORIZONTAL.getOrDefault(style.getAlignment().name(), style.getAlignment().name()));
    flat.put("vertical", VERTICAL.getOrDefault(style.getVerticalAlignment().name(), style.getVerticalAlignment().name()));
    flat.put("wrap", style.getWrapText());
    flat.put("indent", (double) style.getIndention());
    flat.put("rotation", (double) style.getRotation());
    BorderStyle[] lines = {style.getBorderLeft(), style.getBorderRight(), style.getBorderTop(), style.getBorderBottom()};
    short[] colours = {style.getLeftBorderColor(), style.getRightBorderColor(), style.getTopBorderColor(), style.getBottomBorderColor()};
    for (int i = 0; i < SIDES.length; i++) {
      flat.put(SIDES[i] + " border", lines[i].name().toLowerCase());
      flat.put(SIDES[i] + " border colour", rgb(colours[i]));
    }
    flat.put("fill", style.getFillPattern() == FillPatternType.SOLID_FOREGROUND ? rgb(style.getFillForegroundColor()) : null);
    return flat;
  }

  // The expected style flattened: a line of style none has no colour to compare.
  private static Map<String, Object> flatExpected(Map<String, Object> style) {
    Map<String, Object> flat = new LinkedHashMap<>();
    flat.put("format", style.get("format"));
    for (Map.Entry<String, Object> entry : Json.asMap(style.get("font")).entrySet()) flat.put("font." + entry.getKey(), number(entry.getValue()));
    for (String key : new String[] {"horizontal", "vertical", "wrap", "indent", "rotation"}) flat.put(key, number(style.get(key)));
    for (String side : SIDES) {
      Map<String, Object> line = Json.asMap(style.get(side));
      flat.put(side + " border", line.get("style"));
      if (!"none".equals(line.get("style"))) flat.put(side + " border colour", number(line.get("colour")));
    }
    flat.put("fill", number(style.get("fill")));
    return flat;
  }

  private static Object number(Object value) {
    return value instanceof Number ? (Object) Json.asDouble(value) : value;
  }

  // A palette index as 0xRRGGBB through the workbook's palette; null for the automatic colours.
  private Object rgb(short index) {
    HSSFColor colour = index == HSSFColor.HSSFColorPredefined.AUTOMATIC.getIndex() || index == 0x7FFF ? null : palette.getColor(index);
    if (colour == null) return null;
    short[] triplet = colour.getTriplet();
    return (double) (triplet[0] << 16 | triplet[1] << 8 | triplet[2]);
  }

  private void expect(String what, Object got, Object expected) {
    if (!Objects.equals(got, expected)) mismatches.add(what + " is " + show(got) + ", expected " + show(expected));
  }

  private static String show(Object value) {
    if (value instanceof Double && ((Double) value) == Math.rint((Double) value)) return Long.toString(((Double) value).longValue());
    return value instanceof String ? "\"" + value + "\"" : String.valueOf(value);
  }

}
