#!/usr/bin/python3
"""Merges herb drafts into EH_QORVA_CONTENT.csv, in the order of the categories
in EH_QORVA_TYPE.csv, within a category in the textbook order of its
subcategories (check_content.SUBCATEGORIES) and, within a subcategory, in the
order of the drafts.
Usage: merge_drafts.py <EH_QORVA_TYPE.csv> <out.csv> <draft.csv>...
"""
import csv
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_content import SUBCATEGORIES  # noqa: E402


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
    def subcategory(row):
        subs = SUBCATEGORIES.get(row[0], [])
        return subs.index(row[2]) if row[2] in subs else len(subs)

    # Stable: keeps the draft order within a subcategory.
    rows.sort(key=lambda row: (rank.get(row[0], len(order)), subcategory(row)))
    with open(out_path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)
    print(f"{len(rows)} herbs written to {out_path}")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
