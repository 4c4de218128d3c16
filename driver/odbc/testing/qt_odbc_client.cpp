// Runs the program's three queries through Qt's ODBC SQL driver (QODBC) and
// prints each result row as one compact JSON array (UTF-8), a line "--"
// after each query. Exit code 1 with Qt's error text on failure.
//
//   qt_odbc_client <data source name or connection string> <category> <herb>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cstdio>

namespace {

bool Run(QSqlDatabase& db, const QString& sql, const QStringList& params) {
  // Left scrollable, as Qt's default is: Qt asks for a static cursor.
  QSqlQuery query(db);
  if (!query.prepare(sql)) {
    std::fprintf(stderr, "prepare: %s\n", query.lastError().text().toUtf8().constData());
    return false;
  }
  for (const QString& p : params) query.addBindValue(p);
  if (!query.exec()) {
    std::fprintf(stderr, "exec: %s\n", query.lastError().text().toUtf8().constData());
    return false;
  }
  while (query.next()) {
    QJsonArray row;
    for (int i = 0; i < query.record().count(); ++i) {
      QVariant v = query.value(i);
      row.append(v.isNull() ? QJsonValue() : QJsonValue(v.toString()));
    }
    std::fputs(QJsonDocument(row).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
  }
  std::fputs("--\n", stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: qt_odbc_client <connection string> <category> <herb>\n");
    return 2;
  }
  const QString category = QString::fromUtf8(argv[2]);
  const QString herb = QString::fromUtf8(argv[3]);
  int rc = 0;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QODBC");
    db.setDatabaseName(QString::fromUtf8(argv[1]));
    if (!db.open()) {
      std::fprintf(stderr, "open: %s\n", db.lastError().text().toUtf8().constData());
      return 1;
    }
    if (!Run(db, QStringLiteral("Select TYPE From EH_QORVA_TYPE order by TYPE "), {}) ||
        !Run(db,
             QStringLiteral(
                 "Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称"),
             {category}) ||
        !Run(db, QStringLiteral("Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?"),
             {category, herb})) {
      rc = 1;
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
  return rc;
}
