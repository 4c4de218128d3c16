#!/usr/bin/python3
"""Merges herb drafts into EH_QORVA_CONTENT.csv, in the order of the categories
in EH_QORVA_TYPE.csv and, within a category, in the order of the drafts.
Usage: merge_drafts.py <EH_QORVA_TYPE.csv> <out.csv> <draft.csv>...
"""
import csv
import sys


def main(type_path, out_path, drafts):
    with open(type_path, encoding="utf-8", newline="") as f:
        order = [row[0] for row in list(csv.reader(f))[1:] if row]
    header, rows = None, []
    for path in drafts:
        with open(path, encoding="utf-8", newline="") as f:
            table = list(csv.reader(f, strict=True))
        if header is None:
            header = table[0]
        elif table[0] != header:
            sys.exit(f"{path}: header differs from {drafts[0]}")
        rows.extend(table[1:])
    rank = {name: i for i, name in enumerate(order)}
    rows.sort(key=lambda row: rank.get(row[0], len(order)))  # stable: keeps draft order
    with open(out_path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)
    print(f"{len(rows)} herbs written to {out_path}")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
