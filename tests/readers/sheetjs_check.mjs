// Opens a worksheet with SheetJS (npm xlsx, pinned in the root package.json; read with cellNF and
// cellStyles) and checks it against the calls that wrote it: every cell's type and value, the text its
// number format shows and, where SheetJS reports it, the format string; that nothing else is there;
// margins and sheet protection. What SheetJS does not report is named in the output. For a manifest
// that records a sample of the cells, the sampled cells and the count of all.
//
// Usage: node tests/readers/sheetjs_check.mjs FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8;
// after `npm ci` at the repository root). The expectations come from expected_sheet.py.

import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const READER = "SheetJS";
const require = createRequire(import.meta.url);

function exitWith(code, message) {
  console.error(`${READER}: ${message}`);
  process.exit(code);
}

const [path, manifest, format] = process.argv.slice(2);
if (process.argv.length !== 5 || !["biff2", "biff8"].includes(format)) {
  exitWith(2, "usage: sheetjs_check.mjs FILE.xls MANIFEST.json FORMAT   (FORMAT: biff2 or biff8)");
}

let XLSX;
try {
  XLSX = require("xlsx");
} catch (error) {
  exitWith(3, `reader missing: ${error.code ?? error.message} (run \`npm ci\` at the repository root)`);
}

let expected;
try {
  const script = fileURLToPath(new URL("./expected_sheet.py", import.meta.url));
  expected = JSON.parse(execFileSync("/usr/bin/python3", [script, manifest, format], { encoding: "utf8" }));
} catch (error) {
  exitWith(2, `cannot derive the expectations from ${manifest}: ${error.message}`);
}

let book;
try {
  book = XLSX.read(readFileSync(path), { cellNF: true, cellStyles: true });
} catch (error) {
  exitWith(1, `FAIL: cannot open ${path}: ${error?.message ?? error}`);
}

const mismatches = [];
const notes = [];
const sheet = book.Sheets[book.SheetNames[0]];
// The used range runs from the first row and column with a cell (the DIMENSIONS record of BIFF8);
// a BIFF2 file has no DIMENSIONS record, and SheetJS starts its range at A1. No cells, no range.
const first = format === "biff2" ? { r: 0, c: 0 } : { r: expected.first_row, c: expected.first_col };
const expectedRef = expected.cells.length === 0 ? undefined
  : XLSX.utils.encode_range({ s: first, e: { r: expected.last_row, c: expected.last_col } });
if (sheet["!ref"] !== expectedRef) mismatches.push(`used range is ${sheet["!ref"]}, expected ${expectedRef}`);

const wanted = new Map(expected.cells.map((cell) => [cell.address, cell]));
const addresses = Object.keys(sheet).filter((key) => !key.startsWith("!"));
if (expected.cells_written !== null) {  // the expected cells are a sample: count the others
  if (addresses.length !== expected.cells_written) mismatches.push(`${addresses.length} cells, expected ${expected.cells_written}`);
} else {
  for (const address of addresses) {
    if (!wanted.has(address)) mismatches.push(`${address} should be empty, holds ${JSON.stringify(sheet[address].v)}`);
  }
}
let formatsReported = 0;
let shadingReported = 0;
for (const want of expected.cells) {
  const got = sheet[want.address];
  if (!got) {
    mismatches.push(`${want.address} is empty, expected ${JSON.stringify(want.shown)}`);
    continue;
  }
  const differences = [];
  const compare = (what, value, expectedValue) => {
    if (value !== expectedValue) differences.push(`${what} is ${JSON.stringify(value)}, expected ${JSON.stringify(expectedValue)}`);
  };
  if (want.text !== null) {
    compare("type", got.t, "s");
    compare("text", got.v, want.text);
  } else {
    compare("type", got.t, "n");
    compare("value", got.v, want.number);
    compare("shown", got.w, want.shown);
  }
  // SheetJS's format string (z) of a BIFF2 cell is not the file's: it gives none for most numbers and
  // "General" for format "0". There the shown text is the check; elsewhere z must be the format.
  if (got.z !== undefined && format !== "biff2") {
    formatsReported += 1;
    compare("number format", got.z, want.format);
  }
  if (got.s?.patternType !== undefined) {
    shadingReported += 1;
    compare("shaded", got.s.patternType !== "none", want.shaded);
  }
  if (differences.length > 0) mismatches.push(`${want.address}: ${differences.join("; ")}`);
}
// What SheetJS (community edition) cannot report of an .xls file is said, not skipped silently.
const unreported = ["fonts", "alignment", "borders", "cell protection", "header", "footer", "printed gridlines", "page breaks"];
const partly = (what, reported, note) => {
  if (reported === 0) unreported.push(what);
  else if (reported < expected.cells.length) notes.push(`${what} checked for ${reported} of ${expected.cells.length} cells${note}`);
};
if (formatsReported < expected.cells.length) {
  notes.push(`format strings checked for ${formatsReported} of ${expected.cells.length} cells, the others through the texts they show` +
             (format === "biff2" ? " (SheetJS gives no format strings of BIFF2 cells)" : ""));
}
partly("shading", shadingReported, "");

const margins = sheet["!margins"] ?? {};
for (const [side, inches] of Object.entries(expected.margins)) {
  if (margins[side] !== inches) mismatches.push(`${side} margin is ${margins[side]}, expected ${inches}`);
}
if (expected.protected !== null && Boolean(sheet["!protect"]) !== expected.protected) {
  mismatches.push(`sheet protected: ${Boolean(sheet["!protect"])}, expected ${expected.protected}`);
}
const columns = sheet["!cols"];
if (Object.keys(expected.column_widths).length > 0) {
  if (!columns) {
    unreported.push("column widths");
  } else {
    for (const [col, chars] of Object.entries(expected.column_widths)) {
      // width is the file's own value (COLINFO, in characters); wch is SheetJS's estimate from pixels.
      const width = columns[col]?.width ?? columns[col]?.wch;
      if (width === undefined || Math.abs(width - chars) > 0.5) mismatches.push(`column ${Number(col) + 1} is ${width} characters wide, expected ${chars}`);
    }
  }
}
const rows = sheet["!rows"];
if (Object.keys(expected.row_heights).length > 0) {
  if (!rows) {
    unreported.push("row heights");
  } else {
    for (const [row, points] of Object.entries(expected.row_heights)) {
      if (rows[row]?.hpt !== points) mismatches.push(`row ${Number(row) + 1} is ${rows[row]?.hpt} points high, expected ${points}`);
    }
  }
}
notes.push(`SheetJS reports no ${unreported.join(", ")} of this file: not checked here`);

for (const line of notes) console.log(`${READER}: note: ${line}`);
if (mismatches.length > 0) {
  for (const line of mismatches) console.error(`${READER}: FAIL: ${line}`);
  process.exit(1);
}
const counted = expected.cells_written === null ? "" : ` of ${expected.cells_written}, the others counted,`;
console.log(`${READER}: ok, ${expected.cells.length} cells${counted} with the texts their formats show, margins and protection of ${path} (xlsx ${XLSX.version})`);
