"""pandas (Debian's python3-pandas) reads the shipped database through pyodbc:
read_sql with parameters, count(*), GROUP BY, the whole table, each compared
with the CSV source.

    pandas_client.py <connection string> <data folder>
"""
import collections
import sys
import warnings

import pandas
import pyodbc

from shipped_data import CATEGORY, CONTENT, Checks, read_csv

# pandas warns that it only tests SQLAlchemy connections; a DBAPI2 one works.
warnings.filterwarnings("ignore", message=".*SQLAlchemy.*")


def main():
    connection_string, data_dir = sys.argv[1:3]
    header, rows = read_csv(data_dir, CONTENT)
    _, category_rows = read_csv(data_dir, CATEGORY)
    col = {name: i for i, name in enumerate(header)}
    checks = Checks()
    connection = pyodbc.connect(connection_string, autocommit=True)

    def read(sql, params=None):
        checks.ran("pandas.read_sql", sql, params)
        return pandas.read_sql(sql, connection, params=params)

    frame = read("SELECT count(*) AS n FROM EH_QORVA_CONTENT")
    checks.equal("count(*)", frame["n"].tolist(), [len(rows)])

    frame = read("SELECT count(*) AS n, count(别名) AS named, min(TYPE) AS first "
                 "FROM EH_QORVA_CONTENT WHERE TYPE = ?", ["清热药"])
    hot = [r for r in rows if r[col["TYPE"]] == "清热药"]
    checks.equal("count(*), count(column) with a parameter",
                 frame[["n", "named", "first"]].values.tolist(),
                 [[len(hot), sum(1 for r in hot if r[col["别名"]]), "清热药"]])

    # GROUP BY and ORDER BY compare texts the same way: the groups come in
    # the order the category table sorts in.
    order = read("SELECT TYPE FROM EH_QORVA_TYPE ORDER BY TYPE")["TYPE"].tolist()
    checks.equal("categories", sorted(order), sorted(r[0] for r in category_rows))
    frame = read("SELECT TYPE, count(*) AS herbs FROM EH_QORVA_CONTENT GROUP BY TYPE ORDER BY TYPE")
    counts = collections.Counter(r[col["TYPE"]] for r in rows)
    checks.equal("GROUP BY with count(*)", list(zip(frame["TYPE"], frame["herbs"].tolist())),
                 [(t, counts[t]) for t in order if counts[t]])

    frame = read("SELECT 类别, count(*) AS herbs FROM EH_QORVA_CONTENT WHERE TYPE = ? "
                 "GROUP BY 类别 HAVING count(*) >= ? ORDER BY count(*) DESC, 类别", ["清热药", 5])
    kinds = collections.Counter(r[col["类别"]] for r in hot)
    checks.equal("GROUP BY with HAVING and parameters",
                 sorted(zip(frame["类别"], frame["herbs"].tolist())),
                 sorted((k, n) for k, n in kinds.items() if n >= 5))
    checks.equal("ORDER BY count(*) DESC", frame["herbs"].tolist(),
                 sorted((n for n in kinds.values() if n >= 5), reverse=True))

    for sql, params, keep in (
        ("SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE TYPE = ? AND 类别 = ?",
         ["清热药", "清热解毒药"],
         lambda r: r[col["TYPE"]] == "清热药" and r[col["类别"]] == "清热解毒药"),
        ("SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE 药物名称 LIKE ?", ["白%"],
         lambda r: r[col["药物名称"]].startswith("白")),
        ("SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE 英文名称 LIKE ?", ["%root%"],
         lambda r: "root" in r[col["英文名称"]].lower()),
        ("SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE TYPE IN (?, ?) AND 药物名称 <> ?",
         ["涌吐药", "开窍药", "麝香"],
         lambda r: r[col["TYPE"]] in ("涌吐药", "开窍药") and r[col["药物名称"]] != "麝香"),
    ):
        frame = read(sql, params)
        checks.equal("rows", sorted(frame["药物名称"]),
                     sorted(r[col["药物名称"]] for r in rows if keep(r)))

    frame = read("SELECT * FROM EH_QORVA_CONTENT")
    checks.equal("columns of SELECT *", list(frame.columns), header)
    got = sorted([("" if v is None else v) for v in row] for row in frame.values.tolist())
    checks.equal("every value of SELECT *", got, sorted(rows))

    connection.close()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
