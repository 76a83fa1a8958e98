// The tokens Apache POI's formula parser gives for each formula of a table
// (formula_table.txt: one formula a line, after it perhaps a tab and a note),
// one line each: the tokens in hex, or ERROR and POI's message; then, after a
// tab, the formula POI renders from those tokens, and after another tab the
// formula POI renders from Folharo's tokens for the same line (read from
// FOLHARO_OUTPUT, print-formula-tokens' lines), or UNREADABLE and why: so
// Folharo's bytes are read back by an independent reader too. The workbook
// has the sheets Sheet1, Data and My Sheet, their EXTERNSHEET entries made in
// that order (indexes 0, 1, 2), and the names Rate and Items (1 and 2), as
// print_formula_tokens.cpp gives them to Folharo's encoder.

import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

import org.apache.poi.hssf.model.HSSFFormulaParser;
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
        try {
          Ptg[] tokens = HSSFFormulaParser.parse(formula, workbook, FormulaType.CELL, 0);
          byte[] bytes = new byte[Ptg.getEncodedSize(tokens)];
          Ptg.serializePtgs(tokens, bytes, 0);
          for (byte b : bytes) out.append(String.format("%02X", b & 0xFF));
          out.append('\t').append(HSSFFormulaParser.toFormulaString(workbook, tokens));
        } catch (RuntimeException e) {
          out.append("ERROR ").append(String.valueOf(e.getMessage()).replace('\n', ' ').replace('\t', ' '))
              .append('\t');
        }
        out.append('\t').append(Rendered(workbook, folharo.readLine())).append('\n');
      }
    }
    System.out.print(out);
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
