"""pyodbc's catalog calls (Debian's python3-pyodbc) on a herbal database:
tables and the table types, columns, primaryKeys, statistics, foreignKeys,
rowIdColumns (SQLSpecialColumns) and procedures, then SELECT * compared with
the CSV sources value for value. The herbal tables have no keys or indexes,
so the key and index calls answer with no rows (statistics with none but
the table's own row), and no error.

    pyodbc_catalog_client.py <connection string> <data folder>
"""
import sys

import pyodbc

from shipped_data import CATEGORY, CONTENT, Checks, read_csv


def main():
    connection_string, data_dir = sys.argv[1:3]
    header, rows = read_csv(data_dir, CONTENT)
    checks = Checks()
    checks.ran("pyodbc", "connect " + connection_string)
    connection = pyodbc.connect(connection_string, autocommit=True)
    cursor = connection.cursor()

    def catalog(call, *args, **kwargs):
        checks.ran("pyodbc", "cursor.%s(%s)" % (call, ", ".join(
            [repr(a) for a in args] + ["%s=%r" % kv for kv in kwargs.items()])))
        try:
            return [tuple(r) for r in getattr(cursor, call)(*args, **kwargs).fetchall()]
        except pyodbc.Error as e:
            checks.equal("no error", str(e), "")
            return None

    got = catalog("tables", tableType="TABLE")
    checks.equal("user tables", sorted(r[2] for r in got or []), sorted([CATEGORY, CONTENT]))
    got = catalog("tables", catalog="", schema="", table="", tableType="%")
    checks.equal("table types, each once", [r[3] for r in got or []], ["LINK", "SYSTEM TABLE", "TABLE", "VIEW"])
    got = catalog("columns", table=CONTENT)
    checks.equal("columns", [r[3] for r in got or []], header)
    for table in (CONTENT, CATEGORY):
        checks.equal("primary key of " + table, catalog("primaryKeys", table), [])
        got = catalog("statistics", table)
        checks.equal("indexes of " + table, [r for r in got or [None] if r is None or r[5]], [])
        checks.equal("foreign keys to " + table, catalog("foreignKeys", table=table), [])
        checks.equal("foreign keys from " + table, catalog("foreignKeys", foreignTable=table), [])
        checks.equal("row identifiers of " + table, catalog("rowIdColumns", table), [])
    checks.equal("procedures", catalog("procedures"), [])

    checks.ran("pyodbc", "SELECT * FROM " + CONTENT)
    cursor.execute("SELECT * FROM " + CONTENT)
    got = [["" if v is None else v for v in r] for r in cursor.fetchall()]
    checks.equal("every row, value for value", got, rows)
    cursor.close()
    connection.close()
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
