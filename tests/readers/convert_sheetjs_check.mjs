// Checks a file that folharo-convert made of convert_mixed.csv with SheetJS (npm xlsx, pinned in
// the root package.json): every cell of convert_cells.json by value and type (texts, numbers, and
// numbers whose format is a date or time format, percentages with a percent format), and nothing
// else in the sheet.
//
// Usage: node tests/readers/convert_sheetjs_check.mjs FILE.xls   (after `npm ci` at the repository root)

import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

const READER = "SheetJS";
const DATE_TOLERANCE = 1e-9; // days
const require = createRequire(import.meta.url);

function exitWith(code, message) {
  console.error(`${READER}: ${message}`);
  process.exit(code);
}

if (process.argv.length !== 3) exitWith(2, "usage: convert_sheetjs_check.mjs FILE.xls");
const path = process.argv[2];

let XLSX;
try {
  XLSX = require("xlsx");
} catch (error) {
  exitWith(3, `reader missing: ${error.code ?? error.message} (run \`npm ci\` at the repository root)`);
}

const { cells } = JSON.parse(readFileSync(new URL("./convert_cells.json", import.meta.url), "utf8"));

// A cell's number format tells a date: SheetJS gives it for BIFF8 cells with cellNF, for BIFF2 cells without.
let sheet, formatted;
try {
  const bytes = readFileSync(path);
  const book = XLSX.read(bytes);
  const withFormats = XLSX.read(bytes, { cellNF: true });
  sheet = book.Sheets[book.SheetNames[0]];
  formatted = withFormats.Sheets[withFormats.SheetNames[0]];
} catch (error) {
  exitWith(1, `FAIL: cannot open ${path}: ${error?.message ?? error}`);
}
const formatOf = (address) => sheet[address]?.z ?? formatted[address]?.z;
const mismatches = [];
const wanted = new Set(cells.map((cell) => cell.cell));
for (const address of Object.keys(sheet).filter((key) => !key.startsWith("!"))) {
  if (!wanted.has(address)) mismatches.push(`${address} should be empty, holds ${JSON.stringify(sheet[address].v)}`);
}
for (const want of cells) {
  const got = sheet[want.cell];
  const format = formatOf(want.cell);
  const seen = got ? `${JSON.stringify(got.v)} (type ${got.t}, format ${JSON.stringify(format)})` : "empty";
  if (want.text !== undefined) {
    if (!got || got.t !== "s" || got.v !== want.text) mismatches.push(`${want.cell} is ${seen}, expected the text ${JSON.stringify(want.text)}`);
    continue;
  }
  const isDate = got && got.t === "n" && typeof format === "string" && XLSX.SSF.is_date(format);
  if (want.kind) {
    if (!isDate || Math.abs(got.v - want.number) > DATE_TOLERANCE) mismatches.push(`${want.cell} is ${seen}, expected the ${want.kind} ${want.number}`);
  } else if (!got || got.t !== "n" || isDate || got.v !== want.number) {
    mismatches.push(`${want.cell} is ${seen}, expected the number ${want.number}`);
  } else if ((typeof format === "string" && format.includes("%")) !== Boolean(want.percent)) {
    mismatches.push(`${want.cell} is ${seen}, expected ${want.percent ? "a" : "no"} percent format`);
  }
}

if (mismatches.length > 0) {
  for (const line of mismatches) console.error(`${READER}: FAIL: ${line}`);
  process.exit(1);
}
console.log(`${READER}: ok, ${cells.length} cells of ${path}`);
