// Prints what Apache POI's HSSF reads in an .xls as JSON, for xlsx_convert_check.py: each sheet's name,
// every cell's value (number, text or boolean) with its font (bold, italic, size, colour), solid fill,
// left and bottom borders, alignment, wrapping and number format; the merged ranges; the widths of
// columns A and B, the hidden columns, the row heights set, the hidden rows and the frozen panes.
//
// Usage: java XlsPoiDump FILE.xls

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.List;

import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFCellStyle;
import org.apache.poi.hssf.usermodel.HSSFFont;
import org.apache.poi.hssf.usermodel.HSSFPalette;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.hssf.util.HSSFColor;
import org.apache.poi.ss.usermodel.BorderStyle;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.FillPatternType;
import org.apache.poi.ss.usermodel.HorizontalAlignment;
import org.apache.poi.ss.usermodel.VerticalAlignment;
import org.apache.poi.ss.util.CellRangeAddress;
import org.apache.poi.ss.util.PaneInformation;

public final class XlsPoiDump {
  private static String quoted(String text) {
    StringBuilder out = new StringBuilder("\"");
    for (char c : text.toCharArray()) {
      if (c == '"' || c == '\\') out.append('\\').append(c);
      else if (c < 0x20) out.append(String.format("\\u%04x", (int) c));
      else out.append(c);
    }
    return out.append('"').toString();
  }

  // "RRGGBB", or null for automatic.
  private static String colour(HSSFPalette palette, short index) {
    if (index == HSSFColor.HSSFColorPredefined.AUTOMATIC.getIndex() || index == 0x40) return "null";
    HSSFColor found = palette.getColor(index);
    if (found == null) return "null";
    short[] rgb = found.getTriplet();
    return quoted(String.format("%02X%02X%02X", rgb[0], rgb[1], rgb[2]));
  }

  private static String line(BorderStyle style) {
    switch (style) {
      case NONE: return "none";
      case THIN: return "thin";
      case MEDIUM: return "medium";
      case DASHED: return "dashed";
      case DOTTED: return "dotted";
      case THICK: return "thick";
      case DOUBLE: return "double";
      case HAIR: return "hair";
      default: return style.name().toLowerCase();
    }
  }

  private static String horizontal(HorizontalAlignment alignment) {
    switch (alignment) {
      case GENERAL: return "general";
      case LEFT: return "left";
      case CENTER: return "centre";
      case RIGHT: return "right";
      default: return "other";
    }
  }

  private static String vertical(VerticalAlignment alignment) {
    switch (alignment) {
      case TOP: return "top";
      case CENTER: return "centre";
      case BOTTOM: return "bottom";
      default: return "other";
    }
  }

  public static void main(String[] arguments) throws IOException {
    try (InputStream in = new FileInputStream(arguments[0]); HSSFWorkbook book = new HSSFWorkbook(in)) {
      HSSFPalette palette = book.getCustomPalette();
      List<String> sheets = new ArrayList<>();
      for (int s = 0; s < book.getNumberOfSheets(); ++s) {
        HSSFSheet sheet = book.getSheetAt(s);
        List<String> cells = new ArrayList<>();
        List<String> heights = new ArrayList<>();
        List<String> hiddenRows = new ArrayList<>();
        for (int r = sheet.getFirstRowNum(); r <= sheet.getLastRowNum(); ++r) {
          HSSFRow row = sheet.getRow(r);
          if (row == null) continue;
          if (row.getZeroHeight()) hiddenRows.add(Integer.toString(r));
          else if (row.getHeight() != sheet.getDefaultRowHeight())
            heights.add(quoted(Integer.toString(r)) + ": " + row.getHeightInPoints());
          for (int c = Math.max(0, row.getFirstCellNum()); c < row.getLastCellNum(); ++c) {
            HSSFCell cell = row.getCell(c);
            if (cell == null || cell.getCellType() == CellType.BLANK) continue;
            String value;
            if (cell.getCellType() == CellType.STRING) value = quoted(cell.getStringCellValue());
            else if (cell.getCellType() == CellType.BOOLEAN) value = cell.getBooleanCellValue() ? "true" : "false";
            else value = Double.toString(cell.getNumericCellValue());
            HSSFCellStyle style = cell.getCellStyle();
            HSSFFont font = style.getFont(book);
            String fill = style.getFillPattern() == FillPatternType.SOLID_FOREGROUND
                ? colour(palette, style.getFillForegroundColor()) : "null";
            String bottomColour = style.getBorderBottom() == BorderStyle.NONE ? "null"
                : colour(palette, style.getBottomBorderColor());
            cells.add("{\"row\": " + r + ", \"column\": " + c + ", \"value\": " + value
                + ", \"bold\": " + font.getBold() + ", \"italic\": " + font.getItalic()
                + ", \"size\": " + font.getFontHeightInPoints() + ".0, \"colour\": " + colour(palette, font.getColor())
                + ", \"fill\": " + fill + ", \"left\": " + quoted(line(style.getBorderLeft()))
                + ", \"bottom\": " + quoted(line(style.getBorderBottom())) + ", \"bottom_colour\": " + bottomColour
                + ", \"halign\": " + quoted(horizontal(style.getAlignment()))
                + ", \"valign\": " + quoted(vertical(style.getVerticalAlignment()))
                + ", \"wrap\": " + style.getWrapText() + ", \"format\": " + quoted(style.getDataFormatString()) + "}");
          }
        }
        List<String> merges = new ArrayList<>();
        for (CellRangeAddress range : sheet.getMergedRegions()) {
          merges.add("[" + range.getFirstRow() + ", " + range.getFirstColumn() + ", " + range.getLastRow() + ", "
              + range.getLastColumn() + "]");
        }
        List<String> widths = new ArrayList<>();
        List<String> hiddenColumns = new ArrayList<>();
        for (int c = 0; c < 256; ++c) {
          if (sheet.isColumnHidden(c)) hiddenColumns.add(Integer.toString(c));
          if (c < 2 && sheet.getColumnWidth(c) != sheet.getDefaultColumnWidth() * 256) {
            widths.add(quoted(Integer.toString(c)) + ": " + sheet.getColumnWidth(c) / 256.0);
          }
        }
        PaneInformation pane = sheet.getPaneInformation();
        String frozen = pane != null && pane.isFreezePane()
            ? "[" + pane.getHorizontalSplitPosition() + ", " + pane.getVerticalSplitPosition() + "]" : "[0, 0]";
        sheets.add("{\"name\": " + quoted(sheet.getSheetName()) + ", \"cells\": [" + String.join(", ", cells)
            + "], \"merges\": [" + String.join(", ", merges) + "], \"widths\": {" + String.join(", ", widths)
            + "}, \"hidden_columns\": [" + String.join(", ", hiddenColumns) + "], \"heights\": {"
            + String.join(", ", heights) + "}, \"hidden_rows\": [" + String.join(", ", hiddenRows)
            + "], \"frozen\": " + frozen + "}");
      }
      System.out.println("[" + String.join(",\n", sheets) + "]");
    }
  }
}
