"""Folharo's formula tokens against Apache POI's, formula by formula.

formula_poi_compare.py TABLE POI_OUTPUT FOLHARO_OUTPUT: the outputs of
PoiFormulaTokens and print-formula-tokens for TABLE (formula_table.txt), a
line per formula, the tokens in hex or ERROR and a message. A formula must get
the same tokens from both, or an error from both, unless its line notes after
a tab why they differ ("differs: ..."); such a formula must then differ, so
that a note cannot outlive its reason.
"""

import sys


def formulas(path):
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            formula, _, note = line.partition("\t")
            yield formula, note


def outputs(path):
    with open(path, encoding="utf-8") as out:
        return [line.rstrip("\n") for line in out]


def main(table_path, poi_path, folharo_path):
    table = list(formulas(table_path))
    poi = outputs(poi_path)
    folharo = outputs(folharo_path)
    if not len(table) == len(poi) == len(folharo):
        print(f"{len(table)} formulas, but {len(poi)} lines from POI and {len(folharo)} from Folharo")
        return 1
    faults = []
    identical = 0
    noted = 0
    for (formula, note), theirs, ours in zip(table, poi, folharo):
        same = theirs == ours or (theirs.startswith("ERROR") and ours.startswith("ERROR"))
        if same and not note:
            identical += 1
        elif not same and note.startswith("differs:"):
            noted += 1
        else:
            why = "noted as different, but the same" if same else "different"
            faults.append(f"{formula}: {why}\n  POI     {theirs}\n  Folharo {ours}")
    for fault in faults:
        print(fault)
    print(f"{len(table)} formulas: {identical} identical in POI 4.0.1 and Folharo (both refusing counts as one), "
          f"{noted} different as their notes say, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
