// Opens a sample worksheet with SheetJS (npm xlsx, pinned in the root package.json) and checks
// the twelve cells: texts by value, numbers by value and by the text their number format shows.
//
// Usage: node tests/readers/sheetjs_check.mjs FILE.xls   (after `npm ci` at the repository root)

import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

const READER = "SheetJS";
const require = createRequire(import.meta.url);

function exitWith(code, message) {
  console.error(`${READER}: ${message}`);
  process.exit(code);
}

if (process.argv.length !== 3) exitWith(2, "usage: sheetjs_check.mjs FILE.xls");
const path = process.argv[2];

let XLSX;
try {
  XLSX = require("xlsx");
} catch (error) {
  exitWith(3, `reader missing: ${error.code ?? error.message} (run \`npm ci\` at the repository root)`);
}

const { cells } = JSON.parse(readFileSync(new URL("./sample_cells.json", import.meta.url), "utf8"));
const lastRow = Math.max(...cells.map((cell) => cell.row));

let book;
try {
  book = XLSX.read(readFileSync(path));
} catch (error) {
  exitWith(1, `FAIL: cannot open ${path}: ${error?.message ?? error}`);
}

const mismatches = [];
const sheet = book.Sheets[book.SheetNames[0]];
const expectedRef = `A1:A${lastRow + 1}`;
if (sheet["!ref"] !== expectedRef) mismatches.push(`used range is ${sheet["!ref"]}, expected ${expectedRef}`);

const expectedCells = new Set(cells.map((cell) => cell.cell));
for (const address of Object.keys(sheet).filter((key) => !key.startsWith("!"))) {
  if (!expectedCells.has(address)) mismatches.push(`${address} should be empty, holds ${JSON.stringify(sheet[address].v)}`);
}
for (const want of cells) {
  const got = sheet[want.cell];
  const seen = got ? `${JSON.stringify(got.v)} (type ${got.t}, shown ${JSON.stringify(got.w)})` : "empty";
  if (want.text !== undefined) {
    if (!got || got.t !== "s" || got.v !== want.text) mismatches.push(`${want.cell} is ${seen}, expected the text ${JSON.stringify(want.text)}`);
  } else if (!got || got.t !== "n" || got.v !== want.number || got.w !== want.shown) {
    mismatches.push(`${want.cell} is ${seen}, expected ${want.number} shown as ${JSON.stringify(want.shown)}`);
  }
}

const margins = sheet["!margins"] ?? {};
for (const side of ["left", "right", "top", "bottom"]) {
  if (margins[side] !== 1.5) mismatches.push(`${side} margin is ${margins[side]}, expected 1.5`);
}

if (mismatches.length > 0) {
  for (const line of mismatches) console.error(`${READER}: FAIL: ${line}`);
  process.exit(1);
}
console.log(`${READER}: ok, ${cells.length} cells of ${path} (xlsx ${XLSX.version})`);
