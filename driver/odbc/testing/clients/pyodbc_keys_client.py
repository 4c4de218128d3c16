"""pyodbc's key and index calls (Debian's python3-pyodbc) on indexTestV2000.mdb,
a file Access wrote with primary keys, indexes and two relationships:
primaryKeys, statistics, foreignKeys both ways and rowIdColumns, compared
with what the file holds (the relationships' columns and cascade rules as
Jackcess's tests of the same file state them).

    pyodbc_keys_client.py <path of indexTestV2000.mdb>
"""
import sys

import pyodbc

from shipped_data import Checks

SQL_CASCADE, SQL_NO_ACTION = 0, 3  # the ODBC rule codes, which pyodbc does not name


def main():
    path = sys.argv[1]
    checks = Checks()
    connection_string = "DRIVER={Microsoft Access Driver (*.mdb)};DBQ=" + path
    checks.ran("pyodbc", "connect " + connection_string)
    cursor = pyodbc.connect(connection_string, autocommit=True).cursor()

    def rows(call, *args, **kwargs):
        checks.ran("pyodbc", "cursor.%s(%s)" % (call, ", ".join(
            [repr(a) for a in args] + ["%s=%r" % kv for kv in kwargs.items()])))
        return [tuple(r) for r in getattr(cursor, call)(*args, **kwargs).fetchall()]

    for table in ("Table1", "Table2", "Table3"):
        checks.equal("primary key of " + table,
                     [(r[2], r[3], r[4], r[5]) for r in rows("primaryKeys", table)],
                     [(table, "id", 1, "PrimaryKey")])
        checks.equal("indexes of " + table,
                     [(r[3], r[5], r[7], r[8], r[9]) for r in rows("statistics", table) if r[5]],
                     [(False, "PrimaryKey", 1, "id", "A"), (True, "id", 1, "id", "A")])
        checks.equal("unique indexes of " + table,
                     [r[5] for r in rows("statistics", table, unique=True) if r[5]],
                     ["PrimaryKey"])
        checks.equal("row identifier of " + table,
                     [(r[0], r[1]) for r in rows("rowIdColumns", table)],
                     [(pyodbc.SQL_SCOPE_SESSION, "id")])
    # (primary table, column, foreign table, column, update rule, delete rule, name)
    to_table2 = ("Table2", "id", "Table1", "otherfk1", SQL_NO_ACTION, SQL_CASCADE,
                 "Table2Table1")
    to_table3 = ("Table3", "id", "Table1", "otherfk2", SQL_CASCADE, SQL_NO_ACTION,
                 "Table3Table1")

    def keys(**kwargs):
        return [(r[2], r[3], r[6], r[7], r[9], r[10], r[11]) for r in rows("foreignKeys", **kwargs)]

    checks.equal("foreign keys of Table1", keys(foreignTable="Table1"), [to_table2, to_table3])
    checks.equal("foreign keys to Table2", keys(table="Table2"), [to_table2])
    checks.equal("foreign keys between Table3 and Table1",
                 keys(table="Table3", foreignTable="Table1"), [to_table3])
    checks.equal("foreign keys of Table2", keys(foreignTable="Table2"), [])
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
