// Opens the workbook of write-styled-workbook with SheetJS (npm xlsx, read with cellNF and cellStyles)
// and compares it with what expected_workbook.py prints: sheet names; each sheet's used range; every
// cell's type, value and number format string, and the fill colour where SheetJS reports it; that no
// other cell is there; merged ranges, the widths of columns set by the calls, hidden columns, row
// heights and hidden rows. What SheetJS does not report of this file is named in the output.
//
// Usage: node tests/readers/sheetjs_workbook_check.mjs FILE.xls   (after `npm ci` at the repository root)

import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const READER = "SheetJS";
const require = createRequire(import.meta.url);
// SheetJS's cell types for the expected kinds.
const TYPES = { number: "n", date: "n", text: "s", boolean: "b", error: "e", blank: "z" };

function exitWith(code, message) {
  console.error(`${READER}: ${message}`);
  process.exit(code);
}

const [path] = process.argv.slice(2);
if (process.argv.length !== 3) exitWith(2, "usage: sheetjs_workbook_check.mjs FILE.xls");

let XLSX;
try {
  XLSX = require("xlsx");
} catch (error) {
  exitWith(3, `reader missing: ${error.code ?? error.message} (run \`npm ci\` at the repository root)`);
}

let expected;
try {
  const script = fileURLToPath(new URL("./expected_workbook.py", import.meta.url));
  expected = JSON.parse(execFileSync("/usr/bin/python3", [script], { encoding: "utf8" }));
} catch (error) {
  exitWith(2, `cannot derive the expectations: ${error.message}`);
}

let book;
try {
  book = XLSX.read(readFileSync(path), { cellNF: true, cellStyles: true });
} catch (error) {
  exitWith(1, `FAIL: cannot open ${path}: ${error?.message ?? error}`);
}

const mismatches = [];
const show = (value) => JSON.stringify(value);
const compare = (what, got, want) => {
  if (show(got) !== show(want)) mismatches.push(`${what} is ${show(got)}, expected ${show(want)}`);
};
const hex = (rgb) => (rgb === null ? null : rgb.toString(16).toUpperCase().padStart(6, "0"));
const byRange = (a, b) => show(a).localeCompare(show(b));

compare("sheet names", book.SheetNames, expected.sheets.map((sheet) => sheet.name));
let cells = 0;
for (const want of expected.sheets) {
  const sheet = book.Sheets[want.name];
  if (sheet === undefined) continue;
  const name = want.name;
  const ref = want.cells.length === 0 ? undefined
    : XLSX.utils.encode_range({ s: { r: 0, c: 0 }, e: { r: want.last_row, c: want.last_col } });
  compare(`${name} used range`, sheet["!ref"], ref);

  const wanted = new Map(want.cells.map((cell) => [cell.address, cell]));
  for (const address of Object.keys(sheet).filter((key) => !key.startsWith("!"))) {
    if (!wanted.has(address)) mismatches.push(`${name}!${address} should be empty, holds ${show(sheet[address].v)}`);
  }
  for (const cell of want.cells) {
    const got = sheet[cell.address];
    const where = `${name}!${cell.address}`;
    cells++;
    if (got === undefined) {
      mismatches.push(`${where} is missing`);
      continue;
    }
    const value = cell.kind === "error" ? expected.error_codes[cell.value] : cell.value;
    compare(`${where} type and value`, [got.t, got.v ?? null], [TYPES[cell.kind], value]);
    if (cell.kind !== "blank") compare(`${where} number format`, got.z, cell.style.format);
    const fill = got.s?.patternType === "solid" ? got.s.fgColor?.rgb ?? null : null;
    compare(`${where} fill`, fill, hex(cell.style.fill));
  }

  const merges = (sheet["!merges"] ?? []).map((m) => [m.s.r, m.s.c, m.e.r, m.e.c]).sort(byRange);
  compare(`${name} merged ranges`, merges, [...want.merges].sort(byRange));

  const columns = sheet["!cols"] ?? [];
  const widths = Object.fromEntries(Object.keys(want.column_widths).map((col) => [col, columns[col]?.width ?? null]));
  compare(`${name} column widths (characters)`, widths, want.column_widths);
  compare(`${name} hidden columns`, columns.flatMap((info, col) => (info?.hidden ? [col] : [])), want.hidden_columns);
  const rows = sheet["!rows"] ?? [];
  const heights = Object.fromEntries(rows.flatMap((info, row) => (info?.hpt !== undefined ? [[row, info.hpt]] : [])));
  compare(`${name} row heights (points)`, heights, want.row_heights);
  compare(`${name} hidden rows`, rows.flatMap((info, row) => (info?.hidden ? [row] : [])), want.hidden_rows);
}

console.log(`${READER}: note: SheetJS reports no fonts, alignment, wrap, indent, rotation, borders, frozen panes`
  + " or active sheet of an .xls file: not checked here (LibreOffice, POI, Gnumeric and xlrd check them)");
console.log(`${READER}: note: the autofilter, margins and protection are not compared here (LibreOffice and POI`
  + " compare them)");
console.log(`${READER}: note: SheetJS reports a row's height only where it differs from the default`);
if (mismatches.length > 0) {
  for (const line of mismatches.slice(0, 40)) console.error(`${READER}: FAIL: ${line}`);
  if (mismatches.length > 40) console.error(`${READER}: FAIL: ... and ${mismatches.length - 40} more`);
  process.exit(1);
}
console.log(`${READER}: ok, ${expected.sheets.length} sheets, ${cells} cells with their types, values, number formats`
  + ` and fills, merged ranges, columns and rows of ${path} (xlsx ${XLSX.version})`);
