#!/usr/bin/python3
"""Writes a CSV of ROWS data rows (and a header) by COLUMNS columns, cycling through
integers, decimals, ISO dates and texts, to standard output. Deterministic.
Every text is another one, or with TEXTS one of TEXTS texts, in turn.

Usage: make-mixed-csv.py ROWS COLUMNS [TEXTS]
"""

import sys


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    rows, columns = int(sys.argv[1]), int(sys.argv[2])
    texts = int(sys.argv[3]) if len(sys.argv) == 4 else None
    out = sys.stdout
    out.write(",".join(f"col{c + 1}" for c in range(columns)) + "\n")
    words = ["alpha", "beta", "gamma", "delta", "Lisboa", "Porto", "São Paulo", "quote \"\"x\"\"", "a, b"]
    for r in range(rows):
        fields = []
        for c in range(columns):
            kind = (r + c) % 4
            n = r * columns + c
            if kind == 0:
                fields.append(str(n % 100000 - 20000))
            elif kind == 1:
                fields.append(f"{(n * 7919) % 1000000 / 100:.2f}")
            elif kind == 2:
                fields.append(f"20{n % 25:02d}-{n % 12 + 1:02d}-{n % 28 + 1:02d}")
            else:
                t = n if texts is None else (n // 4) % texts  # a text cell's n runs in steps of 4 along a row
                word = words[t % len(words)]
                text = f"{word} {t}"
                fields.append(f"\"{text}\"" if ("\"" in word or "," in word) else text)
        out.write(",".join(fields) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
