// A small Qt 6 program on Qt's ODBC SQL driver (QODBC), doing what Qt
// applications do with a database: QSqlDatabase::tables, record and
// primaryIndex, a QSqlTableModel over the herb table, scrolling a QSqlQuery
// (first, last, seek), and prepared QSqlQuery statements with bound QStrings
// (which Qt 6.4 passes with their terminating NUL counted), each compared
// with the CSV sources value for value. Prints every check; exit code 1 when
// one failed. The password, when given, comes in QT_CLIENT_PASSWORD (never on
// the command line) and is set with setPassword. A warning from Qt counts as
// a failed check.
//
//   qt_catalog_client <data source> <data folder>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <cstdlib>

namespace {

using Rows = QList<QStringList>;

int failures = 0;

void Say(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

QString Show(const QStringList& values) {
  QString text = "[\"" + values.join("\",\"") + "\"]";
  return text.size() < 300 ? text : text.left(300) + "...";
}

void Check(const QString& what, const Rows& actual, const Rows& expected) {
  if (actual == expected) {
    Say("  ok   " + what);
    return;
  }
  ++failures;
  Say("  FAIL " + what);
  Say(QString("       got %1 rows, expected %2").arg(actual.size()).arg(expected.size()));
  for (qsizetype i = 0; i < qMax(actual.size(), expected.size()); ++i) {
    const QStringList a = i < actual.size() ? actual[i] : QStringList();
    const QStringList e = i < expected.size() ? expected[i] : QStringList();
    if (a == e) continue;
    Say(QString("       row %1: got      ").arg(i) + Show(a));
    Say("               expected " + Show(e));
    break;
  }
}

void Check(const QString& what, const QStringList& actual, const QStringList& expected) {
  Check(what, Rows{actual}, Rows{expected});
}

void Ran(const QString& what) { Say("qt QODBC: " + what); }

// RFC 4180; an empty unquoted field (NULL) reads as "".
Rows ReadCsv(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(file.readAll());
  Rows rows;
  QStringList row;
  QString field;
  qsizetype i = 0;
  while (i < text.size()) {
    field.clear();
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        field += text[i++];
      }
    }
    row << field;
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    rows << row;
    row.clear();
  }
  return rows;
}

QStringList Strings(const QSqlRecord& record) {
  QStringList out;
  for (int i = 0; i < record.count(); ++i) out << record.value(i).toString();
  return out;
}

QStringList Names(const QSqlRecord& record) {
  QStringList out;
  for (int i = 0; i < record.count(); ++i) out << record.fieldName(i);
  return out;
}

// Every warning QODBC prints (a catalog call that failed, say) fails a check.
void OnMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  ++failures;
  Say("  FAIL Qt says: " + message);
}

// Access counts text in UTF-16 units, as QString does.
QString Units(const QString& text) { return QString::number(text.size()); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qInstallMessageHandler(OnMessage);
  if (argc != 3) {
    std::fprintf(stderr, "usage: qt_catalog_client <data source> <data folder>\n");
    return 2;
  }
  const QString dsn = QString::fromUtf8(argv[1]);
  const QString data = QString::fromUtf8(argv[2]);
  Rows rows = ReadCsv(data + "/EH_QORVA_CONTENT.csv");
  Rows types = ReadCsv(data + "/EH_QORVA_TYPE.csv");
  if (rows.isEmpty() || types.isEmpty()) {
    std::fprintf(stderr, "cannot read the CSV sources in %s\n", argv[2]);
    return 2;
  }
  const QStringList header = rows.takeFirst();
  types.removeFirst();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC");
    db.setDatabaseName(dsn);
    const char* password = std::getenv("QT_CLIENT_PASSWORD");
    Ran(QString("open %1%2").arg(dsn, password ? " with setPassword" : ""));
    if (password) db.setPassword(QString::fromUtf8(password));
    if (!db.open()) {
      Say("  FAIL open: " + db.lastError().text());
      return 1;
    }
    Ran("tables()");
    QStringList tables = db.tables(QSql::Tables);
    tables.sort();
    Check("user tables", tables, {"EH_QORVA_CONTENT", "EH_QORVA_TYPE"});
    Ran("record(EH_QORVA_CONTENT)");
    Check("columns", Names(db.record("EH_QORVA_CONTENT")), header);
    Ran("primaryIndex(EH_QORVA_CONTENT)");
    Check("no primary key in the file", Names(db.primaryIndex("EH_QORVA_CONTENT")), {});

    Ran("QSqlTableModel EH_QORVA_CONTENT select()");
    {
      QSqlTableModel model(nullptr, db);
      model.setTable("EH_QORVA_CONTENT");
      if (!model.select()) Say("  FAIL select: " + model.lastError().text());
      while (model.canFetchMore()) model.fetchMore();
      Rows got;
      for (int r = 0; r < model.rowCount(); ++r) got << Strings(model.record(r));
      Check("every row, value for value", got, rows);
    }
    Ran("QSqlTableModel EH_QORVA_TYPE select()");
    {
      QSqlTableModel model(nullptr, db);
      model.setTable("EH_QORVA_TYPE");
      model.select();
      while (model.canFetchMore()) model.fetchMore();
      Rows got;
      for (int r = 0; r < model.rowCount(); ++r) got << Strings(model.record(r));
      Check("categories", got, types);
    }

    Ran("SELECT * FROM EH_QORVA_CONTENT: last(), first(), seek(i) backwards");
    {
      QSqlQuery query(db);
      query.exec("SELECT * FROM EH_QORVA_CONTENT");
      Rows got;
      if (query.last()) got << Strings(query.record());
      if (query.first()) got << Strings(query.record());
      for (int i = static_cast<int>(rows.size()) - 1; i >= 0; i -= 7) {
        if (query.seek(i)) got << Strings(query.record());
      }
      Rows expected{rows.last(), rows.first()};
      for (int i = static_cast<int>(rows.size()) - 1; i >= 0; i -= 7) expected << rows[i];
      Check("rows reached by scrolling", got, expected);
    }

    Ran("SELECT * FROM EH_QORVA_CONTENT WHERE TYPE = ? AND 药物名称 = ? (each row, bound "
        "QStrings)");
    {
      QSqlQuery query(db);
      query.prepare("SELECT * FROM EH_QORVA_CONTENT WHERE TYPE = ? AND 药物名称 = ?");
      Rows got;
      for (const QStringList& entry : rows) {
        query.addBindValue(entry[0]);
        query.addBindValue(entry[1]);
        if (!query.exec()) got << QStringList{query.lastError().text()};
        while (query.next()) got << Strings(query.record());
      }
      Check("each row by its two parameters", got, rows);
    }
    const QString name = rows.last()[1];
    const QString piece = name.left(name[0].isHighSurrogate() ? 2 : 1);  // its first character
    qsizetype holding = 0;
    for (const QStringList& entry : rows) holding += entry[1].contains(piece) ? 1 : 0;
    Ran("SELECT COUNT(*) ... WHERE 药物名称 LIKE ?, LEN(?), ? with bound QStrings");
    {
      QSqlQuery query(db);
      query.prepare("SELECT COUNT(*) FROM EH_QORVA_CONTENT WHERE 药物名称 LIKE ?");
      query.addBindValue("%" + piece + "%");
      QStringList got;
      if (query.exec() && query.next()) got << query.value(0).toString();
      query.prepare("SELECT LEN(?), ?");
      query.addBindValue(name);
      query.addBindValue(name);
      if (query.exec() && query.next())
        got << query.value(0).toString() << query.value(1).toString();
      Check("LIKE, Len and a value through parameters", got,
            {QString::number(holding), Units(name), name});
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
  Say(QString("%1 failed check(s)").arg(failures));
  return failures ? 1 : 0;
}
