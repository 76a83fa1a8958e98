// Opens an Excel 97-2003 workbook with Apache POI's HSSF (which refuses anything that is not BIFF8
// in a compound file) and compares it with what the writer calls make, as `expected_sheet.py
// MANIFEST biff8` prints it: every cell's value and, where given, its attributes (format string,
// font, alignment, borders, shading, locked, hidden); and, where given, the sheet's column widths,
// row heights, default row height, margins, header, footer, protection, gridline printing and page
// breaks. No cell may be there that is not expected. (`expected_cells.py` gives the values alone.)
// When the expectations hold "cells_written", the cells are a sample: the sheet must hold that many
// cells, and the sampled ones as expected.
//
// Usage: java PoiCheck FILE.xls EXPECTED.json [--password PASSWORD]
// With a password the file must open with it, and be refused with none, an empty one and near misses.
// Exits 0 and prints "POI: ok, ..." when everything matches, 1 listing each mismatch.

import java.io.IOException;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFCellStyle;
import org.apache.poi.hssf.usermodel.HSSFFont;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.hssf.record.RowRecord;
import org.apache.poi.hssf.usermodel.HeaderFooter;
import org.apache.poi.ss.usermodel.BorderStyle;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.FillPatternType;
import org.apache.poi.ss.usermodel.HorizontalAlignment;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public final class PoiCheck {
  private static final String READER = "POI";
  // The pattern a shaded cell carries: 12.5 % grey dots (0x11).
  private static final FillPatternType SHADED = FillPatternType.LESS_DOTS;
  private static final int COLUMNS = 256;
  private static final int MAX_LINES = 40;

  private final List<String> mismatches = new ArrayList<>();
  private int checkedCells = 0;
  private long countedCells = -1;  // when the expected cells are a sample: the cells in the sheet
  private boolean checkedSheet = false;

  public static void main(String[] args) throws IOException {
    if (!(args.length == 2 || (args.length == 4 && args[2].equals("--password") && !args[3].isEmpty()))) {
      System.err.println("usage: java PoiCheck FILE.xls EXPECTED.json [--password PASSWORD]");
      System.exit(2);
    }
    String path = args[0];
    Map<String, Object> expected = Json.asMap(new Json(Files.readString(Path.of(args[1]), StandardCharsets.UTF_8)).parse());
    String password = args.length == 4 ? args[3] : null;
    PoiCheck check = new PoiCheck();

    HSSFWorkbook book;
    try {
      book = HssfFile.open(path, password);
    } catch (Exception error) {
      fail("cannot open " + path + (password == null ? "" : " with the password " + quote(password)) + ": " + error);
      return;
    }
    try (book) {
      check.compare(book, expected);
    } catch (RuntimeException error) {
      // HSSF opens a damaged file lazily: a record it needs may be missing only when a cell asks for it.
      fail("cannot read " + path + ": " + error);
    }
    String refusals = "";
    if (password != null) {
      List<String> wrong = List.of("", password.toUpperCase(), password.substring(0, password.length() - 1));
      check.expectRefused(path, null);
      for (String attempt : wrong) check.expectRefused(path, attempt);
      refusals = ", refused without a password and with " + wrong.size() + " wrong ones";
    }
    if (!check.mismatches.isEmpty()) {
      int shown = Math.min(check.mismatches.size(), MAX_LINES);
      for (String line : check.mismatches.subList(0, shown)) System.err.println(READER + ": FAIL: " + line);
      if (shown < check.mismatches.size()) System.err.println(READER + ": FAIL: ... and " + (check.mismatches.size() - shown) + " more");
      System.exit(1);
    }
    System.out.println(READER + ": ok, " + check.checkedCells + (check.checkedSheet ? " cells with their attributes,"
        + " the column widths, row heights, margins, header, footer, protection, gridline printing and page breaks"
        : " cell values" + (check.countedCells >= 0 ? " of " + check.countedCells + " cells counted" : "")) + " of " + path + refusals + " (HSSF " + org.apache.poi.Version.getVersion() + ")");
  }

  private void expectRefused(String path, String password) {
    try (HSSFWorkbook book = HssfFile.open(path, password)) {
      mismatches.add(path + " opened " + (password == null ? "without a password" : "with the wrong password " + quote(password))
          + ", showing " + book.getSheetAt(0).getPhysicalNumberOfRows() + " rows");
    } catch (Exception refused) {
      // refused, as it must be
    }
  }

  private void compare(HSSFWorkbook book, Map<String, Object> expected) {
    if (book.getNumberOfSheets() != 1) mismatches.add(book.getNumberOfSheets() + " sheets, expected 1");
    HSSFSheet sheet = book.getSheetAt(0);
    Object written = expected.get("cells_written");
    compareCells(book, sheet, Json.asList(expected.get("cells")), written == null ? -1 : Json.asInt(written));
    if (expected.containsKey("margins")) compareSheet(sheet, expected);
  }

  // written: the number of cells in the sheet when `cells` is a sample of them, else -1.
  private void compareCells(HSSFWorkbook book, HSSFSheet sheet, List<Object> cells, int written) {
    Map<Long, Map<String, Object>> wanted = new LinkedHashMap<>();
    for (Object item : cells) {
      Map<String, Object> cell = Json.asMap(item);
      wanted.put(key(Json.asInt(cell.get("row")), Json.asInt(cell.get("col"))), cell);
    }
    long counted = 0;
    for (Row row : sheet) {
      for (Cell cell : row) {
        counted++;
        if (written < 0 && !wanted.containsKey(key(cell.getRowIndex(), cell.getColumnIndex()))) {
          mismatches.add(name(cell.getRowIndex(), cell.getColumnIndex()) + " should be empty, holds " + cell);
        }
      }
    }
    if (written >= 0) {
      countedCells = counted;
      if (counted != written) mismatches.add(counted + " cells, expected " + written);
    }
    for (Map<String, Object> want : wanted.values()) {
      int r = Json.asInt(want.get("row"));
      int c = Json.asInt(want.get("col"));
      String where = name(r, c);
      HSSFRow row = sheet.getRow(r);
      HSSFCell cell = row == null ? null : row.getCell(c);
      checkedCells++;
      if (cell == null) {
        mismatches.add(where + " is missing");
        continue;
      }
      if (want.get("text") != null) {
        String text = (String) want.get("text");
        if (cell.getCellType() != CellType.STRING || !cell.getStringCellValue().equals(text)) {
          mismatches.add(where + " is " + describe(cell) + ", expected the text " + quote(text));
        }
      } else {
        double number = Json.asDouble(want.get("number"));
        if (cell.getCellType() != CellType.NUMERIC || cell.getNumericCellValue() != number) {
          mismatches.add(where + " is " + describe(cell) + ", expected the number " + number);
        }
      }
      if (want.containsKey("format")) compareStyle(book, where, cell.getCellStyle(), want);
    }
  }

  private void compareStyle(HSSFWorkbook book, String where, HSSFCellStyle style, Map<String, Object> want) {
    expect(where + " number format", style.getDataFormatString(), want.get("format"));
    Map<String, Object> font = Json.asMap(want.get("font"));
    HSSFFont got = style.getFont(book);
    expect(where + " font name", got.getFontName(), font.get("name"));
    expect(where + " font height (twips)", (int) got.getFontHeight(), Json.asInt(font.get("points")) * 20);
    expect(where + " bold", got.getBold(), font.get("bold"));
    expect(where + " italic", got.getItalic(), font.get("italic"));
    expect(where + " underlined", got.getUnderline() == HSSFFont.U_SINGLE, font.get("underline"));
    expect(where + " underline style", got.getUnderline(),
        (Boolean) font.get("underline") ? HSSFFont.U_SINGLE : HSSFFont.U_NONE);
    expect(where + " struck out", got.getStrikeout(), font.get("strikeout"));
    expect(where + " horizontal alignment", alignmentName(style.getAlignment()), want.get("halign"));
    Map<String, Object> borders = Json.asMap(want.get("borders"));
    expect(where + " left border", style.getBorderLeft(), border((Boolean) borders.get("left")));
    expect(where + " right border", style.getBorderRight(), border((Boolean) borders.get("right")));
    expect(where + " top border", style.getBorderTop(), border((Boolean) borders.get("top")));
    expect(where + " bottom border", style.getBorderBottom(), border((Boolean) borders.get("bottom")));
    expect(where + " fill pattern", style.getFillPattern(),
        (Boolean) want.get("shaded") ? SHADED : FillPatternType.NO_FILL);
    expect(where + " locked", style.getLocked(), want.get("locked"));
    expect(where + " hidden", style.getHidden(), want.get("hidden"));
  }

  // Every sheet setting of the expected sheet. Widths are in characters, heights in points; a
  // setting no call made is null (or absent from its table) and must read as the file's default.
  private void compareSheet(HSSFSheet sheet, Map<String, Object> want) {
    Map<String, Object> widths = Json.asMap(want.get("column_widths"));
    int fallback = sheet.getDefaultColumnWidth() * 256;
    List<String> offDefault = new ArrayList<>();
    for (int column = 0; column < COLUMNS; column++) {
      Object width = widths.get(Integer.toString(column));
      if (width != null) {
        expect("width of column " + columnName(column), sheet.getColumnWidth(column), (Json.asInt(width) * 256) & 0xFFFF);
      } else if (sheet.getColumnWidth(column) != fallback) {
        offDefault.add(columnName(column) + " " + sheet.getColumnWidth(column));
      }
    }
    if (!offDefault.isEmpty()) {
      mismatches.add(offDefault.size() + " columns that no call set are not at the default width " + fallback
          + ": " + String.join(", ", offDefault.subList(0, Math.min(5, offDefault.size()))) + (offDefault.size() > 5 ? ", ..." : ""));
    }

    // A negative height asks for the default height.
    Object defaultPoints = want.get("default_row_height");
    Short defaultHeight = defaultPoints == null || Json.asInt(defaultPoints) < 0 ? null : twips(Json.asInt(defaultPoints));
    if (defaultHeight != null) expect("default row height (twips)", sheet.getDefaultRowHeight(), defaultHeight);
    Map<String, Object> heights = Json.asMap(want.get("row_heights"));
    for (Row row : sheet) {
      Object points = heights.get(Integer.toString(row.getRowNum()));
      String where = "row " + (row.getRowNum() + 1);
      boolean byHand = points != null && Json.asInt(points) >= 0;
      expect(where + " height set by hand", heightSetByHand((HSSFRow) row), byHand);
      if (byHand) {
        expect(where + " height (twips)", row.getHeight(), twips(Json.asInt(points)));
      } else if (defaultHeight != null) {
        expect(where + " height (twips)", row.getHeight(), defaultHeight);
      }
    }
    for (String row : heights.keySet()) {
      if (sheet.getRow(Integer.parseInt(row)) == null) mismatches.add("row " + (Integer.parseInt(row) + 1) + " has no ROW record");
    }

    Map<String, Object> margins = Json.asMap(want.get("margins"));
    String[] sides = {"left", "right", "top", "bottom"};
    short[] ids = {Sheet.LeftMargin, Sheet.RightMargin, Sheet.TopMargin, Sheet.BottomMargin};
    for (int i = 0; i < sides.length; i++) {
      if (margins.containsKey(sides[i])) expect(sides[i] + " margin", sheet.getMargin(ids[i]), Json.asDouble(margins.get(sides[i])));
    }
    expect("header", rawText(sheet.getHeader()), orDefault(want.get("header"), ""));
    expect("footer", rawText(sheet.getFooter()), orDefault(want.get("footer"), ""));
    expect("sheet protection", sheet.getProtect(), orDefault(want.get("protected"), false));
    expect("gridline printing", sheet.isPrintGridlines(), orDefault(want.get("print_gridlines"), false));

    // A break above the first row separates nothing: the file holds none. HSSF numbers a break by
    // the last row above it, the file (and the expectation) by the first row below it.
    List<Integer> breaks = new ArrayList<>();
    for (Object row : Json.asList(want.get("page_breaks"))) if (Json.asInt(row) > 0) breaks.add(Json.asInt(row));
    List<Integer> gotBreaks = new ArrayList<>();
    for (int rowAbove : sheet.getRowBreaks()) gotBreaks.add(rowAbove + 1);
    expect("page breaks (first rows below them, from 0)", gotBreaks, breaks);
    checkedSheet = true;
  }

  // Points as a ROW or DEFAULTROWHEIGHT record holds them: twips, 2 to 8192.
  private static short twips(int points) {
    return (short) Math.max(2, Math.min(8192, points * 20));
  }

  private static Object orDefault(Object value, Object fallback) {
    return value == null ? fallback : value;
  }

  // The record's own text: the public getters split it at the &L, &C and &R codes.
  private static String rawText(org.apache.poi.ss.usermodel.HeaderFooter headerFooter) {
    return (String) callHidden(headerFooter, HeaderFooter.class, "getRawText");
  }

  // Bit 6 of the ROW record's flags: the height was set by hand rather than taken from the default.
  private static boolean heightSetByHand(HSSFRow row) {
    return ((RowRecord) callHidden(row, HSSFRow.class, "getRowRecord")).getBadFontHeight();
  }

  private static Object callHidden(Object target, Class<?> owner, String method) {
    try {
      Method hidden = owner.getDeclaredMethod(method);
      hidden.setAccessible(true);
      return hidden.invoke(target);
    } catch (ReflectiveOperationException error) {
      throw new IllegalStateException("POI " + org.apache.poi.Version.getVersion() + " has no " + owner.getSimpleName() + "." + method, error);
    }
  }

  private void expect(String what, Object got, Object want) {
    if (!got.equals(want)) mismatches.add(what + " is " + show(got) + ", expected " + show(want));
  }

  private static String show(Object value) {
    return value instanceof String ? quote((String) value) : String.valueOf(value);
  }

  private static BorderStyle border(boolean drawn) {
    return drawn ? BorderStyle.THIN : BorderStyle.NONE;
  }

  // As expected_sheet.py names the alignment codes 0 to 7.
  private static String alignmentName(HorizontalAlignment alignment) {
    switch (alignment) {
      case GENERAL: return "general";
      case LEFT: return "left";
      case CENTER: return "centre";
      case RIGHT: return "right";
      case FILL: return "fill";
      case JUSTIFY: return "code 5";
      case CENTER_SELECTION: return "code 6";
      case DISTRIBUTED: return "code 7";
      default: return alignment.toString();
    }
  }

  private static String describe(Cell cell) {
    switch (cell.getCellType()) {
      case STRING: return quote(cell.getStringCellValue()) + " (text)";
      case NUMERIC: return cell.getNumericCellValue() + " (number)";
      default: return cell + " (" + cell.getCellType() + ")";
    }
  }

  private static long key(int row, int column) {
    return ((long) row << 16) | column;
  }

  private static String columnName(int column) {
    String name = "";
    for (int c = column + 1; c > 0; c = (c - 1) / 26) name = (char) ('A' + (c - 1) % 26) + name;
    return name;
  }

  private static String name(int row, int column) {
    return columnName(column) + (row + 1);
  }

  private static String quote(String text) {
    return '"' + text + '"';
  }

  private static void fail(String message) {
    System.err.println(READER + ": FAIL: " + message);
    System.exit(1);
  }

}
