#!/usr/bin/python3
"""Checks the herbal source data before it becomes the shipped database.

Every herb's category exists, every content column is filled (the second
morphology column and the notes may be empty), no name has blanks, tabs or
line breaks at its ends, and no herb name repeats within a category.
Usage: check_content.py <EH_QORVA_TYPE.csv> <EH_QORVA_CONTENT.csv>
"""
import csv
import sys

CONTENT_HEADER = ["TYPE", "药物名称", "类别", "英文名称", "别名", "来源", "植物形态1",
                  "植物形态2", "生长地", "采制", "化学成分", "性味", "功能主治", "附注"]
MAY_BE_EMPTY = {"植物形态2", "附注"}
MORPHOLOGY_FIRST_LIMIT = 255  # characters: 植物形态1 is a Text(255) column


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f, strict=True))


def main(type_path, content_path):
    problems = []
    types = read(type_path)
    if not types or types[0] != ["TYPE"]:
        problems.append(f"{type_path}: header must be TYPE")
    categories = [row[0] for row in types[1:] if row]
    for line, name in enumerate(categories, start=2):
        if name != name.strip():
            problems.append(f"{type_path}:{line}: category {name!r} has blanks at its ends")
    if len(set(categories)) != len(categories):
        problems.append(f"{type_path}: a category name repeats")

    rows = read(content_path)
    if not rows or rows[0] != CONTENT_HEADER:
        problems.append(f"{content_path}: header must be {','.join(CONTENT_HEADER)}")
        rows = [CONTENT_HEADER]
    seen = set()
    per_category = {c: 0 for c in categories}
    for line, row in enumerate(rows[1:], start=2):
        where = f"{content_path}:{line}"
        if len(row) != len(CONTENT_HEADER):
            problems.append(f"{where}: {len(row)} fields, expected {len(CONTENT_HEADER)}")
            continue
        entry = dict(zip(CONTENT_HEADER, row))
        for column, value in entry.items():
            if value != value.strip():
                problems.append(f"{where}: {column} has blanks or line breaks at its ends")
            if not value and column not in MAY_BE_EMPTY:
                problems.append(f"{where}: {column} is empty")
        if len(entry["植物形态1"]) > MORPHOLOGY_FIRST_LIMIT:
            problems.append(f"{where}: 植物形态1 longer than {MORPHOLOGY_FIRST_LIMIT} characters")
        if entry["TYPE"] not in per_category:
            problems.append(f"{where}: category {entry['TYPE']!r} is not in {type_path}")
        else:
            per_category[entry["TYPE"]] += 1
        key = (entry["TYPE"], entry["药物名称"])
        if key in seen:
            problems.append(f"{where}: {entry['药物名称']} repeats in {entry['TYPE']}")
        seen.add(key)
    for category, count in per_category.items():
        if count == 0:
            problems.append(f"{type_path}: category {category} has no herbs")

    for p in problems:
        print(p)
    herbs = len(rows) - 1
    print(f"{len(categories)} categories, {herbs} herbs, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
