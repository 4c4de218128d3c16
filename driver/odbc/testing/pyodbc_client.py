"""Runs the program's three queries through pyodbc and prints each result row
as one compact JSON array (UTF-8), a line "--" after each query.

    pyodbc_client.py <connection string> <category> <herb>
"""
import json
import sys

import pyodbc

CATEGORY_QUERY = "Select TYPE From EH_QORVA_TYPE order by TYPE "
HERB_QUERY = "Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称"
ENTRY_QUERY = "Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?"


def main():
    connection_string, category, herb = sys.argv[1:4]
    out = open(sys.stdout.fileno(), "w", encoding="utf-8", closefd=False)
    connection = pyodbc.connect(connection_string, autocommit=True)
    cursor = connection.cursor()
    for sql, params in ((CATEGORY_QUERY, ()), (HERB_QUERY, (category,)),
                        (ENTRY_QUERY, (category, herb))):
        cursor.execute(sql, *params)
        for row in cursor.fetchall():
            out.write(json.dumps(list(row), ensure_ascii=False, separators=(",", ":")) + "\n")
        out.write("--\n")
    cursor.close()
    connection.close()


if __name__ == "__main__":
    main()
