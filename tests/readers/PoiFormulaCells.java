// The formula cells of write-formula-workbook in Apache POI HSSF, against
// formula_cells.txt: each cell's formula as POI renders it from the tokens,
// and its cached result (column A: the table's value; column B, written
// without one: an empty text).
//
//   java PoiFormulaCells FILE TABLE

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;

import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.FormulaError;

public final class PoiFormulaCells {
  public static void main(String[] args) throws Exception {
    List<String[]> table = new ArrayList<>();
    for (String line : Files.readAllLines(new File(args[1]).toPath(), StandardCharsets.UTF_8)) {
      if (!line.isEmpty() && !line.startsWith("#")) table.add(line.split("\t", 3));
    }
    List<String> mismatches = new ArrayList<>();
    try (HSSFWorkbook book = new HSSFWorkbook(new java.io.FileInputStream(args[0]))) {
      HSSFSheet sheet = book.getSheet("Calc");
      for (int row = 0; row < table.size(); ++row) {
        String kind = table.get(row)[0], value = table.get(row)[1], formula = table.get(row)[2];
        for (int column = 0; column < 2; ++column) {
          HSSFCell cell = sheet.getRow(row).getCell(column);
          String where = formula + (column == 0 ? " (cached)" : " (not cached)");
          if (cell == null || cell.getCellType() != CellType.FORMULA) {
            mismatches.add(where + ": not a formula cell");
            continue;
          }
          if (!cell.getCellFormula().equals(formula)) {
            mismatches.add(where + ": POI reads the formula " + cell.getCellFormula());
          }
          CellType type = cell.getCachedFormulaResultType();
          String got;
          boolean good;
          if (column == 1) {
            got = type + " " + (type == CellType.STRING ? "'" + cell.getStringCellValue() + "'" : "");
            good = type == CellType.STRING && cell.getStringCellValue().isEmpty();
          } else if (kind.equals("number")) {
            got = type + " " + (type == CellType.NUMERIC ? cell.getNumericCellValue() : "");
            good = type == CellType.NUMERIC && cell.getNumericCellValue() == Double.parseDouble(value);
          } else if (kind.equals("text")) {
            got = type + " " + (type == CellType.STRING ? cell.getStringCellValue() : "");
            good = type == CellType.STRING && cell.getStringCellValue().equals(value);
          } else if (kind.equals("bool")) {
            got = type + " " + (type == CellType.BOOLEAN ? cell.getBooleanCellValue() : "");
            good = type == CellType.BOOLEAN && cell.getBooleanCellValue() == value.equals("TRUE");
          } else {
            got = type + " " + (type == CellType.ERROR ? FormulaError.forInt(cell.getErrorCellValue()).getString() : "");
            good = type == CellType.ERROR && FormulaError.forInt(cell.getErrorCellValue()).getString().equals(value);
          }
          if (!good) mismatches.add(where + ": cached " + got + ", want " + (column == 1 ? "an empty text" : kind + " " + value));
        }
      }
    }
    for (String m : mismatches) System.out.println("POI: " + m);
    if (!mismatches.isEmpty()) {
      System.out.println("POI: " + mismatches.size() + " of " + 2 * table.size() + " formula cells wrong");
      System.exit(1);
    }
    System.out.println("POI: " + 2 * table.size() + " formula cells read back as written");
  }
}
