"""LibreOffice Base (Debian's libreoffice-base-nogui, driven through
python3-uno) on the shipped database through its ODBC connector: a Base
document for the data source, the tables and their columns, a table opened as
Base opens it (its names quoted with the identifier quote the driver
reports), a count and a parameterised query written in Base's SQL, each
compared with the CSV source.

    libreoffice_base_client.py <data source name> <data folder> <work folder>

LibreOffice runs headless with a profile of its own in the work folder and
is stopped however the checks end; a watchdog ends the whole run if
LibreOffice stops answering.
"""
import os
import signal
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

from shipped_data import CATEGORY, CONTENT, Checks, read_csv

START_SECONDS = 120  # LibreOffice's first start with a new profile
RUN_SECONDS = 300  # the whole run
TABLE, COMMAND = 0, 2  # com.sun.star.sdb.CommandType


class Office:
    def __init__(self, work_dir):
        self.pipe = "herbal_base_%d" % os.getpid()
        profile = os.path.join(work_dir, "profile")
        os.makedirs(profile, exist_ok=True)
        self.log = open(os.path.join(work_dir, "soffice.log"), "wb")
        self.process = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
             "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
             "--accept=pipe,name=%s;urp;" % self.pipe],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + START_SECONDS
        while True:
            try:
                self.context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                break
            except NoConnectException:
                if self.process.poll() is not None:
                    raise RuntimeError("soffice exited with code %d before it answered (see %s)"
                                       % (self.process.returncode, self.log.name))
                if time.monotonic() > deadline:
                    raise RuntimeError("soffice did not answer within %d s" % START_SECONDS)
                time.sleep(0.25)
        self.manager = self.context.ServiceManager

    def create(self, service):
        return self.manager.createInstanceWithContext(service, self.context)

    def stop(self):
        try:
            self.create("com.sun.star.frame.Desktop").terminate()
        except Exception:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def rows_of(result_set, count):
    rows = []
    while result_set.next():
        row = []
        for i in range(1, count + 1):
            value = result_set.getString(i)
            row.append("" if result_set.wasNull() else value)
        rows.append(row)
    return rows


def main():
    dsn, data_dir, work_dir = sys.argv[1:4]
    header, rows = read_csv(data_dir, CONTENT)
    _, category_rows = read_csv(data_dir, CATEGORY)
    col = {name: i for i, name in enumerate(header)}
    checks = Checks()

    office = None

    def watchdog(signum, frame):
        checks.say("FAIL LibreOffice did not finish within %d s" % RUN_SECONDS)
        if office:
            os.killpg(office.process.pid, signal.SIGKILL)
        os._exit(1)

    signal.signal(signal.SIGALRM, watchdog)
    signal.alarm(RUN_SECONDS)
    office = Office(work_dir)
    try:
        # As Base's "connect to an existing database: ODBC" does: a Base
        # document whose data source is sdbc:odbc:<DSN>, stored and opened.
        databases = office.create("com.sun.star.sdb.DatabaseContext")
        source = databases.createInstance()
        source.URL = "sdbc:odbc:" + dsn
        # The driver's 8-bit calls carry UTF-8 whatever the locale; Base
        # takes the locale's character set unless the data source names one
        # (Advanced Settings: Unicode (UTF-8)), and this runs in the C locale.
        source.Info = (PropertyValue("CharSet", 0, "UTF-8", 0),)
        document = uno.systemPathToFileUrl(os.path.join(work_dir, "herbs.odb"))
        source.DatabaseDocument.storeAsURL(document, ())
        checks.ran("LibreOffice", "open Base document with URL sdbc:odbc:" + dsn)
        connection = databases.getByName(document).getConnection("", "")

        meta = connection.getMetaData()
        checks.equal("identifier quote", meta.getIdentifierQuoteString(), "`")
        tables = connection.getTables()
        checks.ran("LibreOffice", "Tables of the connection")
        checks.equal("tables", sorted(tables.getElementNames()), sorted([CATEGORY, CONTENT]))
        columns = tables.getByName(CONTENT).getColumns()
        checks.equal("columns of " + CONTENT, list(columns.getElementNames()), header)

        def run(command_type, command, params=()):
            row_set = office.create("com.sun.star.sdb.RowSet")
            row_set.ActiveConnection = connection
            row_set.CommandType = command_type
            row_set.Command = command
            for i, value in enumerate(params, start=1):
                row_set.setString(i, value)
            row_set.execute()
            checks.ran("LibreOffice", command, params)
            checks.say("  the driver ran: " + row_set.ActiveCommand)
            count = row_set.getMetaData().getColumnCount()
            result = rows_of(row_set, count)
            row_set.dispose()
            return result

        # A table opened from Base's table list.
        got = run(TABLE, CONTENT)
        checks.equal("every value of the opened table", sorted(got), sorted(rows))
        got = run(TABLE, CATEGORY)
        checks.equal("categories", sorted(got), sorted(category_rows))

        got = run(COMMAND, 'SELECT COUNT(*) AS "n" FROM "EH_QORVA_CONTENT"')
        checks.equal("count", got, [[str(len(rows))]])

        got = run(COMMAND, 'SELECT "药物名称", "类别" FROM "EH_QORVA_CONTENT" '
                  'WHERE "TYPE" = ? AND "类别" = ?', ("解表药", "发散风热药"))
        checks.equal("parameterised query", sorted(got),
                     sorted([r[col["药物名称"]], r[col["类别"]]] for r in rows
                            if r[col["TYPE"]] == "解表药" and r[col["类别"]] == "发散风热药"))

        got = run(COMMAND, 'SELECT "TYPE", COUNT(*) FROM "EH_QORVA_CONTENT" '
                  'WHERE "药物名称" LIKE ? GROUP BY "TYPE"', ("白%",))
        whites = {}
        for r in rows:
            if r[col["药物名称"]].startswith("白"):
                whites[r[col["TYPE"]]] = whites.get(r[col["TYPE"]], 0) + 1
        checks.equal("count by group with a parameter", sorted(got),
                     sorted([t, str(n)] for t, n in whites.items()))
        connection.close()
    finally:
        office.stop()
        signal.alarm(0)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
