// The tokens Apache POI's formula parser gives for each formula of a table
// (formula_table.txt: one formula a line, after it perhaps a tab and a note),
// one line each: the tokens in hex, or ERROR and POI's message; then, after a
// tab, the formula POI renders from those tokens, and after another tab the
// formula POI renders from Folharo's tokens for the same line (read from
// FOLHARO_OUTPUT, print-formula-tokens' lines), or UNREADABLE and why: so
// Folharo's bytes are read back by an independent reader too; then, after two
// more tabs, the values POI's evaluator gives for its own tokens and for
// Folharo's, each put into a formula cell (Sheet1!Z100) of a workbook whose
// Sheet1 and Data hold numbers in A1:C10 (row * 10 + column) and texts in D1:D3.
// The workbook
// has the sheets Sheet1, Data and My Sheet, their EXTERNSHEET entries made in
// that order (indexes 0, 1, 2), and the names Rate and Items (1 and 2), as
// print_formula_tokens.cpp gives them to Folharo's encoder.

import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

import org.apache.poi.hssf.model.HSSFFormulaParser;
import org.apache.poi.hssf.record.aggregates.FormulaRecordAggregate;
import org.apache.poi.hssf.usermodel.HSSFCell;
import org.apache.poi.hssf.usermodel.HSSFFormulaEvaluator;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.ss.usermodel.CellValue;
import org.apache.poi.hssf.usermodel.HSSFName;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.formula.FormulaType;
import org.apache.poi.ss.formula.ptg.Ptg;
import org.apache.poi.util.LittleEndianByteArrayInputStream;

public final class PoiFormulaTokens {
  // PoiFormulaTokens TABLE FOLHARO_OUTPUT
  public static void main(String[] args) throws Exception {
    HSSFWorkbook workbook = new HSSFWorkbook();
    String[] sheets = {"Sheet1", "Data", "My Sheet"};
    for (String sheet : sheets) workbook.createSheet(sheet);
    for (int i = 0; i < sheets.length; i++) workbook.getInternalWorkbook().checkExternSheet(i);
    HSSFName rate = workbook.createName();
    rate.setNameName("Rate");
    rate.setRefersToFormula("Data!$A$1");
    HSSFName items = workbook.createName();
    items.setNameName("Items");
    items.setRefersToFormula("Data!$A$1:$A$10");
    for (String name : new String[] {"Sheet1", "Data"}) {
      HSSFSheet sheet = workbook.getSheet(name);
      for (int row = 0; row < 10; row++) {
        org.apache.poi.hssf.usermodel.HSSFRow cells = sheet.createRow(row);
        for (int column = 0; column < 3; column++) cells.createCell(column).setCellValue((row + 1) * 10 + column + 1);
        if (row < 3) cells.createCell(3).setCellValue("text " + row);
      }
    }
    HSSFCell target = workbook.getSheet("Sheet1").createRow(99).createCell(25);
    target.setCellFormula("0");
    java.lang.reflect.Method record = HSSFCell.class.getDeclaredMethod("getCellValueRecord");
    record.setAccessible(true);
    FormulaRecordAggregate formulaRecord = (FormulaRecordAggregate) record.invoke(target);

    StringBuilder out = new StringBuilder();
    try (BufferedReader table = new BufferedReader(
             new InputStreamReader(new FileInputStream(args[0]), StandardCharsets.UTF_8));
         BufferedReader folharo = new BufferedReader(
             new InputStreamReader(new FileInputStream(args[1]), StandardCharsets.UTF_8))) {
      for (String line; (line = table.readLine()) != null;) {
        if (line.isEmpty() || line.startsWith("#")) continue;
        int tab = line.indexOf('\t');
        String formula = tab < 0 ? line : line.substring(0, tab);
        if (formula.startsWith("=")) formula = formula.substring(1);
        String poiValue = "";
        try {
          Ptg[] tokens = HSSFFormulaParser.parse(formula, workbook, FormulaType.CELL, 0);
          poiValue = Evaluated(workbook, formulaRecord, target, tokens);
          byte[] bytes = new byte[Ptg.getEncodedSize(tokens)];
          Ptg.serializePtgs(tokens, bytes, 0);
          for (byte b : bytes) out.append(String.format("%02X", b & 0xFF));
          out.append('\t').append(HSSFFormulaParser.toFormulaString(workbook, tokens));
        } catch (RuntimeException e) {
          out.append("ERROR ").append(String.valueOf(e.getMessage()).replace('\n', ' ').replace('\t', ' '))
              .append('\t');
        }
        String hex = folharo.readLine();
        out.append('\t').append(Rendered(workbook, hex));
        Ptg[] ours = Read(hex);
        out.append('\t').append(poiValue).append('\t')
            .append(ours == null ? "" : Evaluated(workbook, formulaRecord, target, ours)).append('\n');
      }
    }
    System.out.print(out);
  }

  // Folharo's tokens (a line of hex) as POI reads them, or null.
  static Ptg[] Read(String hex) {
    if (hex == null || hex.startsWith("ERROR")) return null;
    try {
      byte[] bytes = new byte[hex.length() / 2];
      for (int i = 0; i < bytes.length; i++) bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
      return Ptg.readTokens(bytes.length, new LittleEndianByteArrayInputStream(bytes));
    } catch (RuntimeException e) {
      return null;
    }
  }

  // The value POI's evaluator gives for the tokens in the formula cell.
  static String Evaluated(HSSFWorkbook workbook, FormulaRecordAggregate formulaRecord, HSSFCell cell, Ptg[] tokens) {
    try {
      formulaRecord.setParsedExpression(tokens);
      CellValue value = new HSSFFormulaEvaluator(workbook).evaluate(cell);
      return value == null ? "blank" : value.formatAsString();
    } catch (RuntimeException e) {
      return "EVALUATION FAILED " + e.getClass().getSimpleName();
    }
  }

  // The formula POI reads from Folharo's tokens (a line of hex), or UNREADABLE.
  static String Rendered(HSSFWorkbook workbook, String hex) {
    if (hex == null) return "UNREADABLE no line from Folharo";
    if (hex.startsWith("ERROR")) return "";
    try {
      byte[] bytes = new byte[hex.length() / 2];
      for (int i = 0; i < bytes.length; i++) bytes[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
      Ptg[] tokens = Ptg.readTokens(bytes.length, new LittleEndianByteArrayInputStream(bytes));
      byte[] again = new byte[Ptg.getEncodedSize(tokens)];
      Ptg.serializePtgs(tokens, again, 0);
      if (!java.util.Arrays.equals(again, bytes)) return "UNREADABLE the tokens read back are not the tokens given";
      return HSSFFormulaParser.toFormulaString(workbook, tokens);
    } catch (RuntimeException e) {
      return "UNREADABLE " + String.valueOf(e.getMessage()).replace('\n', ' ').replace('\t', ' ');
    }
  }
}
