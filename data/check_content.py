#!/usr/bin/python3
"""Checks the herbal source data before it becomes the shipped database.

Every herb's category exists, every content column is filled (the second
morphology column and the notes may be empty), no name has blanks, tabs or
line breaks at its ends, and no herb name repeats within a category.  Beyond
the form of the rows it checks what a reader relies on:
- 类别 is one of the textbook's subcategories of the herb's TYPE, every
  subcategory has herbs, and the rows keep each subcategory together, in
  textbook order;
- a toxicity grade is one of 【有大毒】, 【有毒】, 【有小毒】, stands at the very
  start of 附注 and appears once; its grade is the one 性味 states, and a herb
  whose 性味 states a grade has the marker;
- both herbs of each incompatible pair (十八反, 十九畏) that the reference holds
  name each other in 附注, and a pair partner that a note names has an entry
  of its own (unless it is a substance the reference does not hold);
- no alias (别名) is the name of another herb of the reference;
- a toxic herb (one with a marker) whose crude-drug description tells what
  tasting it is like warns in 附注 not to taste it (切勿口尝);
- every herb that contains aristolochic acid warns of it (马兜铃酸) in its own
  附注, and so does every row that names such a drug anywhere (in a formula,
  a pairing, a list of incompatible drugs), whether or not it has an entry:
  the reader of that row may never open the drug's own.
Usage: check_content.py <EH_QORVA_TYPE.csv> <EH_QORVA_CONTENT.csv>
"""
import csv
import re
import sys

CONTENT_HEADER = ["TYPE", "药物名称", "类别", "英文名称", "别名", "来源", "植物形态1",
                  "植物形态2", "生长地", "采制", "化学成分", "性味", "功能主治", "附注"]
MAY_BE_EMPTY = {"植物形态2", "附注"}
MORPHOLOGY_FIRST_LIMIT = 255  # characters: 植物形态1 is a Text(255) column

# The textbook's subcategories of each category, in textbook order.
SUBCATEGORIES = {
    "解表药": ["发散风寒药", "发散风热药"],
    "清热药": ["清热泻火药", "清热燥湿药", "清热解毒药", "清热凉血药", "清虚热药"],
    "泻下药": ["攻下药", "润下药", "峻下逐水药"],
    "祛风湿药": ["祛风寒湿药", "祛风湿热药", "祛风湿强筋骨药"],
    "化湿药": ["化湿药"],
    "利水渗湿药": ["利水消肿药", "利尿通淋药", "利湿退黄药"],
    "温里药": ["温里药"],
    "理气药": ["理气药"],
    "消食药": ["消食药"],
    "驱虫药": ["驱虫药"],
    "止血药": ["凉血止血药", "化瘀止血药", "收敛止血药", "温经止血药"],
    "活血化瘀药": ["活血止痛药", "活血调经药", "活血疗伤药", "破血消癥药"],
    "化痰止咳平喘药": ["温化寒痰药", "清化热痰药", "止咳平喘药"],
    "安神药": ["重镇安神药", "养心安神药"],
    "平肝息风药": ["平抑肝阳药", "息风止痉药"],
    "开窍药": ["开窍药"],
    "补虚药": ["补气药", "补阳药", "补血药", "补阴药"],
    "收涩药": ["固表止汗药", "敛肺涩肠药", "固精缩尿止带药"],
    "涌吐药": ["涌吐药"],
    "攻毒杀虫止痒药": ["攻毒杀虫止痒药"],
    "拔毒化腐生肌药": ["拔毒化腐生肌药"],
}

TOXIC_MARKERS = ["【有大毒】", "【有毒】", "【有小毒】"]
MARKER_LIKE = re.compile(r"【[^】]*毒[^】]*】")
GRADE_IN_NATURE = re.compile(r"有大毒|有小毒|有毒")

# The incompatible pairs: each side lists the names under which the reference
# holds the drugs of that side.
PAIRS = [
    # 十八反
    (["甘草"], ["甘遂", "京大戟", "红大戟", "海藻", "芫花"]),
    (["川乌", "草乌", "附子"],
     ["川贝母", "浙贝母", "平贝母", "伊贝母", "湖北贝母", "瓜蒌", "天花粉", "半夏", "白蔹", "白及"]),
    (["藜芦"], ["人参", "人参叶", "西洋参", "党参", "北沙参", "南沙参", "丹参", "玄参", "苦参",
              "细辛", "白芍", "赤芍"]),
    # 十九畏
    (["硫黄"], ["芒硝"]),
    (["巴豆霜"], ["牵牛子"]),
    (["丁香", "母丁香"], ["郁金"]),
    (["芒硝"], ["三棱"]),
    (["肉桂"], ["赤石脂"]),
    (["人参", "人参叶"], ["五灵脂"]),
    (["狼毒"], ["密陀僧"]),
]
# Substances that pairs name but the reference does not hold as herbs.
NOT_HELD = {"犀角", "水银", "密陀僧"}


# Words that tell what a drug is like in the mouth: tasting, chewing, licking,
# putting it in the mouth, a numb tongue, a burning throat, or 味 followed by a
# flavour.  (咀嚼式 names an insect's mouthparts, not chewing the drug.)
TASTING = re.compile(r"尝|(?<!咀)嚼|舔|进嘴|嘴里|入口|麻舌|刺喉|[苦甘辛酸咸涩辣甜]味|"
                     r"味道?[微极稍略初先较]?[苦甘辛酸咸涩淡辣麻甜腥]")
TASTING_COLUMNS = ["植物形态1", "植物形态2", "采制"]
TASTE_CAUTION = "切勿口尝"

# Drugs that contain aristolochic acid, and the word their warning must use.
ARISTOLOCHIC = ["马兜铃", "天仙藤", "寻骨风", "青木香", "广防己", "关木通", "细辛",
                "朱砂莲", "汉中防己", "杜衡"]
ARISTOLOCHIC_WARNING = "马兜铃酸"
# A drug's name followed by one of these names a constituent (马兜铃酸, 细辛醚,
# 细辛脂素, 细辛醛, 细辛脑, 马兜铃内酰胺), not the drug.
CONSTITUENT_SUFFIX = r"(?!酸|醚|脂素|素|烯|醛|脑|碱|内酰胺)"


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f, strict=True))


def check_toxicity(where, entry, problems):
    notes, nature = entry["附注"], entry["性味"]
    found = MARKER_LIKE.findall(notes)
    for marker in found:
        if marker not in TOXIC_MARKERS:
            problems.append(f"{where}: {marker} is not one of {'、'.join(TOXIC_MARKERS)}")
    if len(found) > 1:
        problems.append(f"{where}: 附注 holds {len(found)} toxicity markers, expected one")
    marker = next((m for m in TOXIC_MARKERS if notes.startswith(m)), None)
    if found and marker is None:
        problems.append(f"{where}: the toxicity marker must stand at the start of 附注")
    if marker is not None and marker[1:-1] not in nature:
        problems.append(f"{where}: 附注 says {marker} but 性味 does not say {marker[1:-1]}")
    if marker is None and GRADE_IN_NATURE.search(nature):
        problems.append(f"{where}: 性味 states a toxicity grade but 附注 has no marker")


def check_tasting(where, entry, problems):
    if not any(entry["附注"].startswith(m) for m in TOXIC_MARKERS):
        return
    for column in TASTING_COLUMNS:
        found = TASTING.search(entry[column])
        if found and TASTE_CAUTION not in entry["附注"]:
            problems.append(f"{where}: toxic, and {column} describes its taste ({found.group(0)}), "
                            f"but 附注 does not say {TASTE_CAUTION}")
            return


def check_aristolochic(entries, problems):
    for where, entry in entries:
        if ARISTOLOCHIC_WARNING in entry["附注"]:
            continue
        if entry["药物名称"] in ARISTOLOCHIC:
            problems.append(f"{where}: {entry['药物名称']} contains aristolochic acid, "
                            f"but its 附注 does not warn of {ARISTOLOCHIC_WARNING}")
            continue
        # The herb's own names are no mention of another drug (竹叶细辛 is
        # an alias of 徐长卿).
        text = "".join(v for c, v in entry.items() if c not in ("TYPE", "药物名称", "别名"))
        for name in ARISTOLOCHIC:
            if re.search(name + CONSTITUENT_SUFFIX, text):
                problems.append(f"{where}: names {name}, which contains aristolochic acid, "
                                f"but 附注 does not warn of {ARISTOLOCHIC_WARNING}")


def check_pairs(entries, problems):
    held = {e["药物名称"]: (where, e) for where, e in entries}
    for left, right in PAIRS:
        for a in left:
            for b in right:
                if a in held and b in held:
                    for x, y in ((a, b), (b, a)):
                        where, entry = held[x]
                        if y not in entry["附注"]:
                            problems.append(f"{where}: {x}'s 附注 does not name {y} (incompatible pair)")
    partners = {name for left, right in PAIRS for name in left + right}
    for where, entry in entries:
        for name in partners | NOT_HELD:
            mentioned = name in entry["附注"] and ("十八反" in entry["附注"] or "十九畏" in entry["附注"])
            if mentioned and name not in held and name not in NOT_HELD:
                problems.append(f"{where}: 附注 names {name} as a pair partner, but it has no entry")


def check_aliases(entries, problems):
    names = {e["药物名称"] for _, e in entries}
    for where, entry in entries:
        for alias in re.split(r"[、，,；;]", entry["别名"]):
            alias = alias.strip()
            if alias and alias != entry["药物名称"] and alias in names:
                problems.append(f"{where}: alias {alias} is the name of another herb")


def check_order(content_path, entries, problems):
    blocks = []  # (TYPE, 类别) in the order the rows give them
    for _, entry in entries:
        key = (entry["TYPE"], entry["类别"])
        if not blocks or blocks[-1] != key:
            if key in blocks:
                problems.append(f"{content_path}: rows of {key[0]}/{key[1]} are not together")
            blocks.append(key)
    for category, subs in SUBCATEGORIES.items():
        seen = [s for t, s in blocks if t == category and s in subs]
        if seen != sorted(seen, key=subs.index):
            problems.append(f"{content_path}: the subcategories of {category} are not in textbook order")
        for sub in subs:
            if (category, sub) not in blocks:
                problems.append(f"{content_path}: subcategory {category}/{sub} has no herbs")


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
    for category in categories:
        if category not in SUBCATEGORIES:
            problems.append(f"{type_path}: category {category} has no subcategories in this check")

    rows = read(content_path)
    if not rows or rows[0] != CONTENT_HEADER:
        problems.append(f"{content_path}: header must be {','.join(CONTENT_HEADER)}")
        rows = [CONTENT_HEADER]
    seen = set()
    entries = []
    per_category = {c: 0 for c in categories}
    for line, row in enumerate(rows[1:], start=2):
        where = f"{content_path}:{line}"
        if len(row) != len(CONTENT_HEADER):
            problems.append(f"{where}: {len(row)} fields, expected {len(CONTENT_HEADER)}")
            continue
        entry = dict(zip(CONTENT_HEADER, row))
        entries.append((where, entry))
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
        if entry["类别"] not in SUBCATEGORIES.get(entry["TYPE"], []):
            problems.append(f"{where}: 类别 {entry['类别']} is not a subcategory of {entry['TYPE']}")
        key = (entry["TYPE"], entry["药物名称"])
        if key in seen:
            problems.append(f"{where}: {entry['药物名称']} repeats in {entry['TYPE']}")
        seen.add(key)
        check_toxicity(where, entry, problems)
        check_tasting(where, entry, problems)
    for category, count in per_category.items():
        if count == 0:
            problems.append(f"{type_path}: category {category} has no herbs")
    check_order(content_path, entries, problems)
    check_pairs(entries, problems)
    check_aliases(entries, problems)
    check_aristolochic(entries, problems)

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
