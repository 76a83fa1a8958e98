// Converts a CSV file to an Excel 97-2003 workbook (BIFF8) with SheetJS (npm xlsx, pinned in the
// root package.json): the library's own reading of the file and its BIFF8 writer, nothing else, so
// that bench/convert-compare.sh times SheetJS's conversion itself. The sheet is held in SheetJS's
// dense form, its faster one for large sheets (the same cells in the file, about half the time).
//
// Usage: node bench/sheetjs_convert.mjs INPUT.csv OUTPUT.xls   (after `npm ci` at the repository root)

import { createRequire } from "node:module";

const require = createRequire(import.meta.url);

if (process.argv.length !== 4) {
  console.error("usage: sheetjs_convert.mjs INPUT.csv OUTPUT.xls");
  process.exit(2);
}
const [input, output] = process.argv.slice(2);

let XLSX;
try {
  XLSX = require("xlsx");
} catch (error) {
  console.error(`sheetjs_convert: SheetJS missing: ${error.code ?? error.message} (run \`npm ci\` at the repository root)`);
  process.exit(3);
}

try {
  XLSX.writeFile(XLSX.readFile(input, { dense: true }), output, { bookType: "biff8" });
} catch (error) {
  console.error(`sheetjs_convert: ${input}: ${error.message}`);
  process.exit(1);
}
