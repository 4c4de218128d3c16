#!/usr/bin/python3
"""Each rule of check_content.py, shown on a small table: a base of sound rows
that passes, then one edit per case and the message that edit must give."""
import contextlib
import csv
import io
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_content as cc  # noqa: E402

TYPES = list(cc.SUBCATEGORIES)


def herb(category, sub, name, nature="甘，平。归脾经。", notes="煎服，6～12g。", alias="别名甲"):
    row = {c: f"{name}的{c}" for c in cc.CONTENT_HEADER}
    row.update({"TYPE": category, "药物名称": name, "类别": sub, "性味": nature,
                "附注": notes, "别名": alias, "植物形态1": "多年生草本。"})
    return row


def base():
    rows = [herb(t, s, f"{t}{s}一号") for t in TYPES for s in cc.SUBCATEGORIES[t]]
    rows.append(herb("泻下药", "峻下逐水药", "甘遂", "苦，寒；有毒。",
                     "【有毒】炮制后多入丸散用，0.5～1.5g。孕妇禁用。不宜与甘草同用（十八反）。"))
    rows.append(herb("补虚药", "补气药", "甘草", notes="煎服，2～10g。不宜与甘遂同用（十八反）。"))
    rows.sort(key=lambda r: (TYPES.index(r["TYPE"]), cc.SUBCATEGORIES[r["TYPE"]].index(r["类别"])))
    return rows


def find(rows, name):
    return next(r for r in rows if r["药物名称"] == name)


def edit_notes(name, notes):
    return lambda rows: find(rows, name).update({"附注": notes})


def edit(name, **columns):
    return lambda rows: find(rows, name).update(columns)


def move_first_to_end(rows):
    rows.append(rows.pop(0))


def add_herb(category, sub, name, **columns):
    """Adds a herb at the end of its subcategory's rows."""
    def change(rows):
        last = max(i for i, r in enumerate(rows) if (r["TYPE"], r["类别"]) == (category, sub))
        row = herb(category, sub, name)
        row.update(columns)
        rows.insert(last + 1, row)
    return change


TASTES = "味微甘而辣。"
WARNS = "【有毒】炮制后多入丸散用。孕妇禁用。不宜与甘草同用（十八反）。辨识药材时切勿口尝。"


CASES = [
    ("sound rows", lambda rows: None, None),
    ("unknown subcategory",
     lambda rows: find(rows, "甘草").update({"类别": "补脾药"}), "类别 补脾药 is not a subcategory of 补虚药"),
    ("empty subcategory",
     lambda rows: rows.remove(find(rows, "收涩药固表止汗药一号")), "subcategory 收涩药/固表止汗药 has no herbs"),
    ("split block", move_first_to_end, "subcategories of 解表药 are not in textbook order"),
    ("marker not one of three", edit_notes("甘遂", "【毒】不宜与甘草同用（十八反）。"),
     "【毒】 is not one of"),
    ("marker not at the start", edit_notes("甘遂", "孕妇禁用。【有毒】不宜与甘草同用（十八反）。"),
     "must stand at the start of 附注"),
    ("marker disagrees with nature", edit_notes("甘遂", "【有大毒】不宜与甘草同用（十八反）。"),
     "附注 says 【有大毒】 but 性味 does not say 有大毒"),
    ("toxic nature without marker", edit_notes("甘遂", "孕妇禁用。不宜与甘草同用（十八反）。"),
     "性味 states a toxicity grade but 附注 has no marker"),
    ("pair named one way only", edit_notes("甘草", "煎服，2～10g。"),
     "甘草's 附注 does not name 甘遂 (incompatible pair)"),
    ("partner without entry", edit_notes("甘草", "不宜与甘遂、芫花同用（十八反）。"),
     "附注 names 芫花 as a pair partner, but it has no entry"),
    ("alias names another herb",
     lambda rows: find(rows, "甘草").update({"别名": "国老、甘遂"}), "alias 甘遂 is the name of another herb"),
    ("toxic herb's taste without the caution", edit("甘遂", 植物形态2=TASTES),
     "toxic, and 植物形态2 describes its taste (味微甘), but 附注 does not say 切勿口尝"),
    ("tasting in the processing text", edit("甘遂", 采制="煮至口尝微有麻舌感。"),
     "toxic, and 采制 describes its taste"),
    ("putting it in the mouth is tasting", edit("甘遂", 植物形态2="气特异，放进嘴里先淡后苦。"),
     "toxic, and 植物形态2 describes its taste (进嘴)"),
    ("toxic herb's taste with the caution", edit("甘遂", 植物形态2=TASTES, 附注=WARNS), None),
    ("an insect's chewing mouthparts are no tasting", edit("甘遂", 植物形态1="口器咀嚼式。"), None),
    ("a harmless herb's taste needs no caution", edit("甘草", 植物形态2="味甜而特殊。"), None),
    ("aristolochic herb without the warning", add_herb("解表药", "发散风寒药", "细辛"),
     "细辛 contains aristolochic acid, but its 附注 does not warn of 马兜铃酸"),
    ("aristolochic herb with the warning",
     add_herb("解表药", "发散风寒药", "细辛", 附注="含马兜铃酸，只用根和根茎。"), None),
    ("names an aristolochic drug that has no entry", edit("甘草", 功能主治="配松节、寻骨风。"),
     "names 寻骨风, which contains aristolochic acid, but 附注 does not warn of 马兜铃酸"),
    ("names it with the warning",
     edit("甘草", 功能主治="配松节、寻骨风。", 附注="寻骨风含马兜铃酸，不宜用。不宜与甘遂同用（十八反）。"), None),
    ("a constituent named after the drug is not the drug",
     edit("甘草", 化学成分="含细辛醚、细辛醛、细辛脑、马兜铃酸。"), None),
    ("an alias that holds an aristolochic drug's name is no mention of it",
     edit("甘草", 别名="国老、竹叶细辛"), None),
    ("a formula naming an aristolochic drug that has an entry",
     lambda rows: (add_herb("解表药", "发散风寒药", "细辛", 附注="含马兜铃酸。")(rows),
                   find(rows, "甘草").update({"功能主治": "配麻黄、细辛、干姜。"})),
     "names 细辛, which contains aristolochic acid, but 附注 does not warn of 马兜铃酸"),
    ("the formula's row with the warning",
     lambda rows: (add_herb("解表药", "发散风寒药", "细辛", 附注="含马兜铃酸。")(rows),
                   find(rows, "甘草").update({"功能主治": "配麻黄、细辛、干姜。",
                                               "附注": "细辛含马兜铃酸。不宜与甘遂同用（十八反）。"})),
     None),
    ("a pair partner of the wider list named one way only",
     lambda rows: (add_herb("涌吐药", "涌吐药", "藜芦", 附注="不宜与人参同用（十八反）。")(rows),
                   add_herb("补虚药", "补气药", "人参", 附注="不宜与藜芦同用（十八反）。")(rows),
                   add_herb("补虚药", "补气药", "人参叶", 附注="不宜与藜芦同用（十八反）。")(rows)),
     "藜芦's 附注 does not name 人参叶 (incompatible pair)"),
    ("a pair partner that once had no entry is now a herb of its own",
     edit_notes("甘草", "不宜与甘遂同用（十八反）。狼毒不宜与密陀僧同用（十九畏）。"),
     "附注 names 狼毒 as a pair partner, but it has no entry"),
]


def run(rows):
    with tempfile.TemporaryDirectory() as tmp:
        types_path, content_path = os.path.join(tmp, "t.csv"), os.path.join(tmp, "c.csv")
        with open(types_path, "w", encoding="utf-8", newline="") as f:
            csv.writer(f).writerows([["TYPE"]] + [[t] for t in TYPES])
        with open(content_path, "w", encoding="utf-8", newline="") as f:
            writer = csv.DictWriter(f, fieldnames=cc.CONTENT_HEADER)
            writer.writeheader()
            writer.writerows(rows)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = cc.main(types_path, content_path)
        return code, out.getvalue()


def main():
    failures = 0
    for name, change, expected in CASES:
        rows = base()
        change(rows)
        code, out = run(rows)
        ok = (code == 0 and " 0 problems" in out) if expected is None else (code == 1 and expected in out)
        if not ok:
            failures += 1
            print(f"FAIL {name}: expected {expected or 'no problem'}; got:\n{out}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
