// Reads an Excel 97-2003 workbook with SheetJS (npm xlsx, pinned in the root package.json) and
// compares every cell with the expected cells: texts and numbers exactly, no other cell, the used
// range ending at the last expected row and column.
//
// Usage: node tests/readers/sheetjs_cells_check.mjs EXPECTED.json FILE.xls   (after `npm ci`)

import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

const READER = "SheetJS";
const MAX_LINES = 40;
const require = createRequire(import.meta.url);

function exitWith(code, message) {
  console.error(`${READER}: ${message}`);
  process.exit(code);
}

if (process.argv.length !== 4) exitWith(2, "usage: sheetjs_cells_check.mjs EXPECTED.json FILE.xls");
const [expectedPath, path] = process.argv.slice(2);

let XLSX;
try {
  XLSX = require("xlsx");
} catch (error) {
  exitWith(3, `reader missing: ${error.code ?? error.message} (run \`npm ci\` at the repository root)`);
}

const expected = new Map();
let lastRow = 0;
let lastCol = 0;
for (const cell of JSON.parse(readFileSync(expectedPath, "utf8")).cells) {
  const kind = cell.text !== undefined ? "s" : "n";
  expected.set(XLSX.utils.encode_cell({ r: cell.row, c: cell.col }), { kind, value: kind === "s" ? cell.text : cell.number });
  lastRow = Math.max(lastRow, cell.row);
  lastCol = Math.max(lastCol, cell.col);
}

let book;
try {
  book = XLSX.read(readFileSync(path), { dense: false });
} catch (error) {
  exitWith(1, `FAIL: cannot open ${path}: ${error?.message ?? error}`);
}

const shorten = (value) => {
  const text = JSON.stringify(value);
  return text.length <= 80 ? text : `${text.slice(0, 60)}...${text.slice(-12)} (${value.length} code units)`;
};
const mismatches = [];
if (book.SheetNames.length !== 1) mismatches.push(`${book.SheetNames.length} sheets, expected 1`);
const sheet = book.Sheets[book.SheetNames[0]];
const expectedRef = XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: lastRow, c: lastCol } });
if (sheet["!ref"] !== expectedRef) mismatches.push(`used range is ${sheet["!ref"]}, expected ${expectedRef}`);
for (const address of Object.keys(sheet)) {
  if (!address.startsWith("!") && !expected.has(address)) {
    mismatches.push(`${address} should be empty, holds ${shorten(sheet[address].v)}`);
  }
}
for (const [address, want] of expected) {
  const got = sheet[address];
  if (!got || got.t !== want.kind || got.v !== want.value) {
    const seen = got ? `${shorten(got.v)} (type ${got.t})` : "empty";
    mismatches.push(`${address} is ${seen}, expected ${shorten(want.value)} (type ${want.kind})`);
  }
}

if (mismatches.length > 0) {
  for (const line of mismatches.slice(0, MAX_LINES)) console.error(`${READER}: FAIL: ${line}`);
  if (mismatches.length > MAX_LINES) console.error(`${READER}: FAIL: ... and ${mismatches.length - MAX_LINES} more`);
  process.exit(1);
}
console.log(`${READER}: ok, ${expected.size} cells in ${expectedRef} of ${path} (xlsx ${XLSX.version})`);
