"""pyodbc (Debian's python3-pyodbc) on the shipped database: connect, the
tables and columns catalogs, parameterised queries, Chinese text (and text
beyond the BMP) through parameters and back, and the errors of bad SQL,
compared with the CSV source and the schema.

    pyodbc_client.py <connection string> <data folder>
"""
import re
import sys

import pyodbc

from shipped_data import CATEGORY, CONTENT, Checks, read_csv


def schema_columns(data_dir):
    """{table: [(column, Text size or None for Memo)]} from TR_QORVA.schema."""
    tables, table = {}, None
    with open(data_dir + "/TR_QORVA.schema", encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\[table (.+)\]", line.strip())
            if m:
                table = tables.setdefault(m.group(1), [])
            m = re.match(r"column = (\S+) (Text\((\d+)\)|Memo)$", line.strip())
            if m:
                table.append((m.group(1), int(m.group(3)) if m.group(3) else None))
    return tables


def main():
    connection_string, data_dir = sys.argv[1:3]
    header, rows = read_csv(data_dir, CONTENT)
    col = {name: i for i, name in enumerate(header)}
    checks = Checks()
    checks.ran("pyodbc", "connect " + connection_string.split(";")[0])
    connection = pyodbc.connect(connection_string, autocommit=True)
    cursor = connection.cursor()

    checks.ran("pyodbc", "getinfo SQL_IDENTIFIER_QUOTE_CHAR")
    checks.equal("identifier quote", connection.getinfo(pyodbc.SQL_IDENTIFIER_QUOTE_CHAR), "`")

    checks.ran("pyodbc", "cursor.tables(tableType='TABLE')")
    names = sorted(t.table_name for t in cursor.tables(tableType="TABLE"))
    checks.equal("user tables", names, sorted([CATEGORY, CONTENT]))
    checks.ran("pyodbc", "cursor.tables()")
    system = [t.table_name for t in cursor.tables() if t.table_type != "TABLE"]
    checks.equal("other tables are system tables",
                 [n for n in system if not n.startswith("MSys")], [])

    for table, columns in schema_columns(data_dir).items():
        checks.ran("pyodbc", "cursor.columns(table=%r)" % table)
        got = [(c.column_name, c.type_name, c.column_size, c.ordinal_position, c.nullable)
               for c in cursor.columns(table=table)]
        expected = [(name, "VARCHAR" if size else "LONGCHAR", size if size else 1073741823, i + 1,
                     1) for i, (name, size) in enumerate(columns)]
        checks.equal("columns of " + table, got, expected)

    def query(sql, *params):
        checks.ran("pyodbc", sql, params)
        cursor.execute(sql, *params)
        return [tuple(r) for r in cursor.fetchall()]

    entry = rows[37]
    got = query("SELECT 英文名称, 性味, 功能主治 FROM EH_QORVA_CONTENT WHERE TYPE = ? AND 药物名称 = ?",
                entry[col["TYPE"]], entry[col["药物名称"]])
    checks.equal("entry by two parameters", got,
                 [(entry[col["英文名称"]], entry[col["性味"]], entry[col["功能主治"]])])
    checks.equal("description", [(d[0], d[1]) for d in cursor.description],
                 [("英文名称", str), ("性味", str), ("功能主治", str)])

    got = query("SELECT count(*), max(len(附注)) FROM EH_QORVA_CONTENT WHERE TYPE = ?", "补虚药")
    tonics = [r for r in rows if r[col["TYPE"]] == "补虚药"]
    checks.equal("count and Len with a parameter", got,
                 [(len(tonics), max(len(r[col["附注"]].encode("utf-16-le")) // 2 for r in tonics))])

    # Every herb name goes in as a parameter and comes back unchanged.
    names = [r[col["药物名称"]] for r in rows]
    checks.ran("pyodbc", "SELECT 药物名称, TYPE FROM EH_QORVA_CONTENT WHERE 药物名称 = ?",
               ["<each of %d names>" % len(names)])
    back = []
    for name in names:
        cursor.execute("SELECT 药物名称, TYPE FROM EH_QORVA_CONTENT WHERE 药物名称 = ?", name)
        back.extend(tuple(r) for r in cursor.fetchall())
    checks.equal("names through a parameter and back", back,
                 [(r[col["药物名称"]], r[col["TYPE"]]) for r in rows])

    for text in ("麻黄", "𠀀𪚥 and 中文", "it's \"quoted\"", ""):
        got = query("SELECT ? AS echo, len(?) AS units", text, text)
        checks.equal("text round trip", got, [(text, len(text.encode("utf-16-le")) // 2)])

    for sql, state in (
        ("SELECT * FROM 没有这个表", "42S02"),
        ("SELECT 没有这列 FROM EH_QORVA_TYPE", "42S22"),
        ("SELECT FROM WHERE", "42000"),
        ("DELETE FROM EH_QORVA_TYPE", "42000"),
    ):
        checks.ran("pyodbc", sql)
        try:
            cursor.execute(sql)
            checks.equal("error", "no error", state)
        except pyodbc.Error as e:
            checks.equal("SQLSTATE " + str(e.args[1])[:120], e.args[0], state)
    got = query("SELECT count(*) FROM EH_QORVA_TYPE")
    checks.equal("still connected after the errors", got, [(len(read_csv(data_dir, CATEGORY)[1]),)])

    cursor.close()
    connection.close()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
