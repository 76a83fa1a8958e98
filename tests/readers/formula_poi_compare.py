"""Folharo's formula tokens against Apache POI's, formula by formula.

formula_poi_compare.py TABLE POI_OUTPUT FOLHARO_OUTPUT: the outputs of
PoiFormulaTokens and print-formula-tokens for TABLE (formula_table.txt), a
line per formula: from print-formula-tokens the tokens in hex or ERROR and a
message; from PoiFormulaTokens POI's tokens (or ERROR), the formula POI
renders from them and the one it renders from Folharo's tokens, and the values
POI's evaluator gives for its tokens and for Folharo's.

A formula must get the same tokens from both, or an error from both, unless
its line notes after a tab why they differ ("differs: ..."); such a formula
must then differ, so that a note cannot outlive its reason. And every formula
Folharo encodes must be read back by POI (the tokens parsed and written again
give the same bytes) as the formula POI's own parse renders, wherever POI
parses it: whatever the tokens, their meaning is the formula's. Where POI
parses the formula, its evaluator must give the same value for both
encodings (over the cells PoiFormulaTokens fills), unless the note says
"evaluates differently" (then the values must differ) or "evaluation varies"
(RAND, NOW).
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
    read_back = 0
    evaluated = 0
    for (formula, note), poi_line, ours in zip(table, poi, folharo):
        theirs, poi_rendering, rendering_of_ours, poi_value, our_value = (poi_line.split("\t") + [""] * 4)[:5]
        if not ours.startswith("ERROR"):
            if rendering_of_ours.startswith("UNREADABLE") or not rendering_of_ours:
                faults.append(f"{formula}: POI cannot read Folharo's tokens {ours}: {rendering_of_ours}")
                continue
            if not theirs.startswith("ERROR") and rendering_of_ours != poi_rendering:
                faults.append(f"{formula}: POI reads Folharo's tokens as {rendering_of_ours}, "
                              f"its own as {poi_rendering}")
                continue
            read_back += 1
            if not theirs.startswith("ERROR") and "evaluation varies" not in note:
                should_differ = "evaluates differently" in note
                if (poi_value == our_value) == should_differ or not our_value:
                    faults.append(f"{formula}: POI evaluates its tokens to {poi_value}, Folharo's to {our_value}"
                                  + (" (noted as different)" if should_differ else ""))
                    continue
                evaluated += 1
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
          f"{noted} different as their notes say; {read_back} of Folharo's encodings read back by POI as the "
          f"formula, {evaluated} evaluated by POI to the value of POI's own encoding (or to another, as noted); "
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
