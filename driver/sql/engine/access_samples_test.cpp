// Compares what the engine returns with mdb-export: for the Access-made files
// in the shared samples folder (where libmdb reads them right) and for a
// many-page file of our own writer.
#include "testing/access_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/unicode.h"
#include "driver/core/table_data.h"
#include "driver/core/value_decoder.h"
#include "driver/sql/engine/engine.h"
#include "driver/sql/engine/saved_query_sql.h"
#include "jet/page_encoding.h"
#include "testing/fixture_database.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace herbal::driver::sql {
namespace {

using herbal::testing::AccessSample;

std::unique_ptr<Engine> OpenSample(const std::string& name, std::u16string password = u"") {
  OpenOptions options;
  options.path = AccessSample(name).string();
  options.password = std::move(password);
  std::unique_ptr<Engine> db;
  Status s = Engine::Open(options, &db);
  EXPECT_TRUE(s.ok()) << name << ": " << s.ToString();
  return db;
}

std::unique_ptr<ResultSet> Query(Engine* db, const std::u16string& sql,
                                 std::vector<Parameter> params = {}) {
  std::unique_ptr<PreparedStatement> st;
  Status s = db->Prepare(sql, &st);
  EXPECT_TRUE(s.ok()) << Utf16ToUtf8(sql) << ": " << s.ToString();
  if (!s.ok()) return nullptr;
  std::unique_ptr<ResultSet> rs;
  s = st->Execute(params, {}, &rs);
  EXPECT_TRUE(s.ok()) << Utf16ToUtf8(sql) << ": " << s.ToString();
  return rs;
}

constexpr std::string_view kRowEnd = "<#>";
constexpr std::string_view kFieldEnd = "<|>";
constexpr std::string_view kNull = "<NULL>";

// Runs mdb-export with unambiguous delimiters; returns rows of fields.
std::vector<std::vector<std::string>> MdbExport(const std::string& file, const std::string& table) {
  const std::string out =
      herbal::testing::RunCommand({"mdb-export", "-H", "-Q", "-d", "<|>", "-R", "<#>", "-0",
                                   "<NULL>", "-T", "%Y-%m-%d %H:%M:%S", file, table})
          .out;
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find(kRowEnd, start);
    if (end == std::string::npos) end = out.size();
    std::vector<std::string> fields;
    std::string row = out.substr(start, end - start);
    size_t f = 0;
    for (;;) {
      size_t g = row.find(kFieldEnd, f);
      fields.push_back(row.substr(f, g == std::string::npos ? std::string::npos : g - f));
      if (g == std::string::npos) break;
      f = g + kFieldEnd.size();
    }
    rows.push_back(std::move(fields));
    start = end + kRowEnd.size();
  }
  return rows;
}

// The types whose text both readers render alike.
bool Comparable(ColumnType t) {
  switch (t) {
    case ColumnType::kText:
    case ColumnType::kMemo:
    case ColumnType::kLong:
    case ColumnType::kInteger:
    case ColumnType::kByte:
    case ColumnType::kBoolean:
    case ColumnType::kDateTime:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> Render(const ResultSet& rs, size_t row, const std::vector<size_t>& cols) {
  std::vector<std::string> out;
  for (size_t c : cols) {
    const Cell& cell = rs.cell(row, c);
    out.push_back(cell.is_null ? std::string(kNull) : Utf16ToUtf8(CellText(cell)));
  }
  return out;
}

struct SampleCase {
  const char* file;
  bool same_order;  // libmdb returns overflowed rows last; Access in place
};

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTest, MatchesMdbExport) {
  HERBAL_REQUIRE_ACCESS_SAMPLES(GetParam().file);
  const SampleCase& c = GetParam();
  auto db = OpenSample(c.file);
  ASSERT_TRUE(db);
  std::vector<TableInfo> tables;
  ASSERT_TRUE(db->file().ListTables(&tables).ok());
  int user_tables = 0;
  for (const TableInfo& t : tables) {
    if (t.system) continue;
    ++user_tables;
    auto rs = Query(db.get(), u"SELECT * FROM [" + t.name + u"]");
    ASSERT_TRUE(rs);
    std::vector<size_t> cols;
    for (size_t i = 0; i < rs->columns().size(); ++i) {
      if (Comparable(rs->columns()[i].type)) cols.push_back(i);
    }
    auto expected = MdbExport(AccessSample(c.file).string(), Utf16ToUtf8(t.name));
    ASSERT_EQ(expected.size(), rs->row_count()) << c.file << " " << Utf16ToUtf8(t.name);
    std::vector<std::vector<std::string>> got, want;
    for (size_t r = 0; r < rs->row_count(); ++r) {
      got.push_back(Render(*rs, r, cols));
      std::vector<std::string> w;
      for (size_t i : cols) w.push_back(i < expected[r].size() ? expected[r][i] : "?");
      want.push_back(std::move(w));
    }
    if (!c.same_order) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(want, got) << c.file << " " << Utf16ToUtf8(t.name);
  }
  EXPECT_GT(user_tables, 0);
  // Every table's map, the system tables' too, names only its own data
  // pages: the check that refuses a damaged page refuses no file of Access.
  std::vector<TableSchema> schemas;
  db->file().Tables(&schemas);
  for (size_t i = 0; i < schemas.size(); ++i) {
    TableData* rows = nullptr;
    Status s = db->file().Rows(i, &rows);
    if (s.ok()) s = rows->EnsureColumns({});  // reads the pages
    EXPECT_TRUE(s.ok()) << c.file << " " << Utf16ToUtf8(schemas[i].table.name) << ": "
                        << s.ToString();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SampleTest,
                         ::testing::Values(SampleCase{"testV2000.mdb", true},
                                           SampleCase{"testV1997.mdb", true},
                                           SampleCase{"indexTestV2000.mdb", true},
                                           SampleCase{"delTestV2000.mdb", true},
                                           SampleCase{"delColTestV2000.mdb", true},
                                           SampleCase{"overflowTestV2000.mdb", false},
                                           SampleCase{"overflowTestV1997.mdb", false},
                                           SampleCase{"testUnicodeCompV2003.mdb", true},
                                           SampleCase{"V2000_no-password.mdb", true}),
                         [](const ::testing::TestParamInfo<SampleCase>& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(WriterFixture, ManyPagesAndLongValuesMatchMdbExport) {
  std::string csv = "TYPE,药物名称,附注,N\n";
  for (int i = 0; i < 3000; ++i) {
    std::string memo;
    for (int k = 0; k < (i % 50) * (i % 7 == 0 ? 40 : 1); ++k)
      memo += "功能主治" + std::to_string(k);
    csv += "类" + std::to_string(i % 13) + ",药" + std::to_string(i) + "," +
           (i % 11 == 0 ? "" : "\"" + memo + "\"") + "," + std::to_string(i * 7 - 5000) + "\n";
  }
  herbal::testing::TempDir dir;
  const std::string path = dir.File("many.mdb");
  ASSERT_TRUE(herbal::testing::WriteFixtureDatabase(
                  path, {{"C", "TYPE Text(20); 药物名称 Text(50); 附注 Memo; N Long", csv}})
                  .ok());
  OpenOptions options;
  options.path = path;
  std::unique_ptr<Engine> db;
  ASSERT_TRUE(Engine::Open(options, &db).ok());
  auto rs = Query(db.get(), u"SELECT * FROM C");
  ASSERT_TRUE(rs);
  auto expected = MdbExport(path, "C");
  ASSERT_EQ(3000u, rs->row_count());
  ASSERT_EQ(expected.size(), rs->row_count());
  for (size_t r = 0; r < rs->row_count(); ++r) {
    std::vector<std::string> got = Render(*rs, r, {0, 1, 2, 3});
    // mdb-export prints an empty text as NULL; the engine keeps them apart.
    for (std::string& v : got) {
      if (v.empty()) v = kNull;
    }
    ASSERT_EQ(expected[r], got) << "row " << r;
  }
}

TEST(AccessSamples, OverflowedRowsComeInAccessOrder) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("overflowTestV2000.mdb");
  auto db = OpenSample("overflowTestV2000.mdb");
  ASSERT_TRUE(db);
  auto rs = Query(db.get(), u"SELECT * FROM Table1");
  ASSERT_TRUE(rs);
  ASSERT_EQ(7u, rs->row_count());
  // Rows 3 and 5 were moved to overflow pages; Access lists them in place.
  std::vector<std::string> firsts;
  for (size_t r = 0; r < 7; ++r) {
    for (size_t c = 0; c < rs->columns().size(); ++c) {
      const Cell& cell = rs->cell(r, c);
      if (!cell.is_null) {
        firsts.push_back(Utf16ToUtf8(CellText(cell)).substr(0, 4));
        break;
      }
    }
  }
  EXPECT_EQ((std::vector<std::string>{"row1", "row2", "row3", "row4", "row5", "row6", "row7"}),
            firsts);
}

TEST(AccessSamples, DeletedRowsAreSkipped) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("delTestV2000.mdb");
  auto db = OpenSample("delTestV2000.mdb");
  ASSERT_TRUE(db);
  auto rs = Query(db.get(), u"SELECT * FROM [Table]");
  ASSERT_TRUE(rs);
  EXPECT_EQ(2u, rs->row_count());
}

// Numeric (Decimal) columns as Access writes them: the precision in byte 11
// of the column descriptor, the scale in byte 12. mdb-export reads this
// file's six Numeric(18,0) values as 1, 0, 0, 4, -1, 1.
TEST(AccessSamples, NumericColumnsKeepTheirValuesPrecisionAndScale) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("fixedNumericTestV2000.mdb");
  const std::string file = AccessSample("fixedNumericTestV2000.mdb").string();
  auto db = OpenSample("fixedNumericTestV2000.mdb");
  ASSERT_TRUE(db);
  std::vector<ColumnInfo> columns;
  ASSERT_TRUE(db->file().ListColumns(u"test", &columns).ok());
  ASSERT_EQ(7u, columns.size());
  for (size_t i = 1; i < columns.size(); ++i) {
    EXPECT_EQ(ColumnType::kNumeric, columns[i].type) << i;
    EXPECT_EQ(18, columns[i].precision) << i;
    EXPECT_EQ(0, columns[i].scale) << i;
  }
  auto rs = Query(db.get(), u"SELECT col2, col3, col4, col5, col6, col7 FROM test");
  ASSERT_TRUE(rs);
  ASSERT_EQ(1u, rs->row_count());
  const std::vector<std::string> values = Render(*rs, 0, {0, 1, 2, 3, 4, 5});
  EXPECT_EQ((std::vector<std::string>{"1", "0", "0", "4", "-1", "1"}), values);
  const auto exported = MdbExport(file, "test");
  ASSERT_EQ(1u, exported.size());
  EXPECT_EQ(std::vector<std::string>(exported[0].begin() + 1, exported[0].end()), values);
  struct Case {
    std::u16string where;
    size_t rows;
  };
  const Case cases[] = {
      {u"col2 = ?", 1}, {u"col6 = ?", 0}, {u"col3 = ?", 0}, {u"col7 = ? AND col5 = 4", 1}};
  for (const Case& c : cases) {
    auto found =
        Query(db.get(), u"SELECT col1 FROM test WHERE " + c.where, {Parameter::Text(u"1")});
    ASSERT_TRUE(found);
    EXPECT_EQ(c.rows, found->row_count()) << Utf16ToUtf8(c.where);
  }
  auto minus_one =
      Query(db.get(), u"SELECT col1 FROM test WHERE col6 = ?", {Parameter::Text(u"-1")});
  ASSERT_TRUE(minus_one);
  EXPECT_EQ(1u, minus_one->row_count());
}

TEST(AccessSamples, Passwords) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("V2000_with-password.mdb", "V2003_with-password.mdb",
                                "V2000_no-password.mdb");
  struct {
    const char* file;
    std::u16string password;
    Status::Code code;
  } cases[] = {
      {"V2000_with-password.mdb", u"password", Status::Code::kOk},
      {"V2003_with-password.mdb", u"password", Status::Code::kOk},
      {"V2000_with-password.mdb", u"Password", Status::Code::kAccessDenied},
      {"V2003_with-password.mdb", u"", Status::Code::kAccessDenied},
      {"V2000_with-password.mdb", u"password2", Status::Code::kAccessDenied},
      // A file without a password opens whatever password is given.
      {"V2000_no-password.mdb", u"", Status::Code::kOk},
      {"V2000_no-password.mdb", u"anything", Status::Code::kOk},
  };
  for (const auto& c : cases) {
    OpenOptions options;
    options.path = AccessSample(c.file).string();
    options.password = c.password;
    std::unique_ptr<Engine> db;
    Status s = Engine::Open(options, &db);
    EXPECT_EQ(c.code, s.code()) << c.file << " " << Utf16ToUtf8(c.password) << ": " << s.ToString();
    if (!s.ok()) {
      EXPECT_EQ("wrong database password", s.message());
      continue;
    }
    auto rs = Query(db.get(), u"SELECT * FROM Table1");
    ASSERT_TRUE(rs);
    EXPECT_GT(rs->row_count(), 0u);
  }
}

TEST(AccessSamples, EveryColumnTypeRendered) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("testV2000.mdb");
  auto db = OpenSample("testV2000.mdb");
  ASSERT_TRUE(db);
  auto rs = Query(db.get(), u"SELECT * FROM Table1 ORDER BY A DESC");
  ASSERT_TRUE(rs);
  ASSERT_EQ(2u, rs->row_count());
  const ColumnType types[] = {ColumnType::kText,     ColumnType::kText,     ColumnType::kByte,
                              ColumnType::kInteger,  ColumnType::kLong,     ColumnType::kDouble,
                              ColumnType::kDateTime, ColumnType::kCurrency, ColumnType::kBoolean};
  ASSERT_EQ(std::size(types), rs->columns().size());
  for (size_t c = 0; c < std::size(types); ++c) EXPECT_EQ(types[c], rs->columns()[c].type) << c;
  EXPECT_FALSE(rs->columns()[8].nullable);
  EXPECT_EQ(50u, rs->columns()[0].size);
  EXPECT_EQ((std::vector<std::string>{"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                                      "1974-09-21 00:00:00", "3.5", "1"}),
            Render(*rs, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(
      (std::vector<std::string>{"a", "b", "0", "0", "0", "0", "1981-12-12 00:00:00", "0", "0"}),
      Render(*rs, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Jet 3 keeps text as bytes of the file's code page. A copy of an Access 97
// file whose "abcdefg" has its first three bytes changed to C0 C1 C2 reads
// them as the header's code page says (1252: ÀÁÂ) or, with the override, as
// Cyrillic (1251: АБВ); an unknown code page is refused.
TEST(AccessSamples, Jet3CodePage) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("testV1997.mdb");
  herbal::testing::TempDir dir;
  const std::string path = dir.File("cyrillic97.mdb");
  {
    std::ifstream in(AccessSample("testV1997.mdb"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("abcdefg");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find("abcdefg", at + 1), std::string::npos);
    bytes.replace(at, 3, "\xC0\xC1\xC2");
    std::ofstream(path, std::ios::binary) << bytes;
  }
  const struct {
    int code_page;
    std::string expected;
  } cases[] = {{0, "ÀÁÂdefg"}, {1252, "ÀÁÂdefg"}, {1251, "АБВdefg"}};
  for (const auto& c : cases) {
    OpenOptions options;
    options.path = path;
    options.code_page_override = c.code_page;
    std::unique_ptr<Engine> db;
    Status s = Engine::Open(options, &db);
    ASSERT_TRUE(s.ok()) << s.ToString();
    auto rs = Query(db.get(), u"SELECT A FROM Table1 WHERE B = 'hijklmnop'");
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->row_count(), 1u);
    EXPECT_EQ(Utf16ToUtf8(rs->cell(0, 0).text), c.expected) << "code page " << c.code_page;
  }
  OpenOptions unknown;
  unknown.path = path;
  unknown.code_page_override = 99999;
  std::unique_ptr<Engine> db;
  Status s = Engine::Open(unknown, &db);
  EXPECT_EQ(Status::Code::kNotSupported, s.code());
  EXPECT_EQ("Jet 3 text in unknown code page 99999: not supported", s.message());
}

TEST(AccessSamples, CompressedUnicodeText) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("testUnicodeCompV2003.mdb");
  auto db = OpenSample("testUnicodeCompV2003.mdb");
  ASSERT_TRUE(db);
  std::vector<ColumnInfo> columns;
  ASSERT_TRUE(db->file().ListColumns(u"Table", &columns).ok());
  auto rs = Query(db.get(), u"SELECT * FROM [Table]");
  ASSERT_TRUE(rs);
  bool cjk = false, cyrillic = false;
  for (size_t r = 0; r < rs->row_count(); ++r) {
    for (size_t c = 0; c < columns.size(); ++c) {
      for (char16_t ch : CellText(rs->cell(r, c))) {
        cjk |= ch >= 0x4E00 && ch <= 0x9FFF;
        cyrillic |= ch >= 0x0400 && ch <= 0x04FF;
      }
    }
  }
  EXPECT_TRUE(cjk);
  EXPECT_TRUE(cyrillic);
}

// Rows of `sql` rendered as text, NULL as <NULL>.
std::vector<std::vector<std::string>> Rows(Engine* db, const std::u16string& sql) {
  std::vector<std::vector<std::string>> out;
  auto rs = Query(db, sql);
  if (!rs) return out;
  std::vector<size_t> cols;
  for (size_t c = 0; c < rs->columns().size(); ++c) cols.push_back(c);
  for (size_t r = 0; r < rs->row_count(); ++r) out.push_back(Render(*rs, r, cols));
  return out;
}

// Jet's own encoding and Office's password encryption, with the values
// jackcessencrypt's tests assert for these files.
TEST(AccessSamples, EncryptedFilesReadWithTheirPasswords) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("db-enc.mdb", "db2007-enc.accdb", "db2013-enc.accdb");
  using Table = std::vector<std::vector<std::string>>;
  struct {
    const char* file;
    std::u16string password;
    std::u16string sql;
    Table rows;
  } cases[] = {
      // Jet 4 "encrypt database": no password needed, any given is ignored.
      {"db-enc.mdb",
       u"",
       u"SELECT ID, col1, col2 FROM Table1 ORDER BY ID",
       {{"1", "hello", "0"}, {"2", "world", "42"}}},
      {"db-enc.mdb", u"whatever", u"SELECT count(*) FROM Table1", {{"2"}}},
      // Agile AES-128 with SHA-1 (Access 2010).
      {"db2007-enc.accdb", u"Test123", u"SELECT ID, Field1 FROM Table1", {{"1", "foo"}}},
      // Agile AES-256 with SHA-512 (Access 2013).
      {"db2013-enc.accdb",
       u"1234",
       u"SELECT ID, Field1 FROM Customers ORDER BY ID",
       {{"1", "Test"},
        {"2", "Test2"},
        {"3", "a"},
        {"4", "<NULL>"},
        {"5", "c"},
        {"6", "d"},
        {"7", "f"}}},
  };
  for (const auto& c : cases) {
    auto db = OpenSample(c.file, c.password);
    ASSERT_TRUE(db) << c.file;
    EXPECT_EQ(c.rows, Rows(db.get(), c.sql)) << c.file << ": " << Utf16ToUtf8(c.sql);
  }
}

TEST(AccessSamples, EncryptedFilesRefuseMissingAndWrongPasswords) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("db2007-enc.accdb", "db2013-enc.accdb");
  struct {
    const char* file;
    std::u16string password;
    std::string message;
  } cases[] = {
      {"db2007-enc.accdb", u"", "encrypted Access file: a password is needed to open it"},
      {"db2007-enc.accdb", u"WrongPassword", "wrong database password"},
      {"db2007-enc.accdb", u"test123", "wrong database password"},
      {"db2013-enc.accdb", u"", "encrypted Access file: a password is needed to open it"},
      {"db2013-enc.accdb", u"12345", "wrong database password"},
  };
  for (const auto& c : cases) {
    OpenOptions options;
    options.path = AccessSample(c.file).string();
    options.password = c.password;
    std::unique_ptr<Engine> db;
    Status s = Engine::Open(options, &db);
    EXPECT_EQ(Status::Code::kAccessDenied, s.code()) << c.file << ": " << s.ToString();
    EXPECT_EQ(c.message, s.message()) << c.file;
  }
}

// Calculated columns read as their result types, with the values Jackcess'
// CalcFieldTest asserts (numbers without trailing zeros, Booleans as 1/0).
TEST(AccessSamples, CalculatedColumnsReadAsTheirResults) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("calcFieldTestV2010.accdb");
  auto db = OpenSample("calcFieldTestV2010.accdb");
  ASSERT_TRUE(db);
  std::vector<ColumnInfo> columns;
  ASSERT_TRUE(db->file().ListColumns(u"Table1", &columns).ok());
  const struct {
    const char16_t* name;
    ColumnType type;
  } types[] = {{u"LastFirst", ColumnType::kText},         {u"LastFirstLen", ColumnType::kLong},
               {u"MonthlySalary", ColumnType::kCurrency}, {u"IsRich", ColumnType::kBoolean},
               {u"AllNames", ColumnType::kMemo},          {u"WeeklySalary", ColumnType::kNumeric},
               {u"FloatTest", ColumnType::kSingle},       {u"BigNumTest", ColumnType::kNumeric}};
  for (const auto& t : types) {
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const ColumnInfo& c) { return c.name == t.name; });
    ASSERT_NE(columns.end(), it) << Utf16ToUtf8(t.name);
    EXPECT_EQ(t.type, it->type) << Utf16ToUtf8(t.name);
  }
  using Table = std::vector<std::vector<std::string>>;
  EXPECT_EQ(
      (Table{{"1", "Wayne, Bruce", "12", "83333.3333", "1", "Wayne, Bruce=Wayne, Bruce",
              "19230.7692307692", "1000000", "1", "50.325", "2583.2092",
              "56505085819.42479129657228018"},
             {"2", "Simpson, Bart", "13", "-0.0833", "0", "Simpson, Bart=Simpson, Bart",
              "-0.0192307692307692", "-1", "1", "-36.2222", "0.0035889593",
              "-0.0784734499180612994241100748"},
             {"3", "Doe, John", "9", "0", "0", "Doe, John=Doe, John", "0", "0", "1", "0.0123", "0",
              "0"},
             {"4", "User, Test", "10", "8.3333", "0", "User, Test=User, Test", "1.92307692307692",
              "100", "1", "102030405060.654321", "1.27413e-10", "0.000000278701928982421698083"}}),
      Rows(db.get(),
           u"SELECT ID, LastFirst, LastFirstLen, MonthlySalary, IsRich, AllNames, WeeklySalary, "
           u"SalaryTest, BoolTest, DecimalTest, FloatTest, BigNumTest FROM Table1 ORDER BY ID"));
  // Calculated values take part in queries as values of their types.
  EXPECT_EQ((Table{{"Wayne, Bruce"}}),
            Rows(db.get(), u"SELECT LastFirst FROM Table1 WHERE IsRich AND LastFirstLen = 12"));
}

// Extended Date/Time values, and a calculated Date/Time over them, compared
// with the text column beside them as Jackcess' ExtendedDateTest does.
TEST(AccessSamples, ExtendedDateTimeKeepsItsPrecision) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("extDateTestV2019.accdb");
  auto db = OpenSample("extDateTestV2019.accdb");
  ASSERT_TRUE(db);
  std::vector<ColumnInfo> columns;
  ASSERT_TRUE(db->file().ListColumns(u"Table1", &columns).ok());
  ASSERT_EQ(6u, columns.size());
  EXPECT_EQ(ColumnType::kDateTime, columns[2].type);
  EXPECT_EQ(7, columns[2].precision);
  EXPECT_EQ(ColumnType::kDateTime, columns[5].type);  // the calculated one
  EXPECT_EQ(0, columns[5].precision);
  auto rows = Rows(db.get(), u"SELECT DateExt, DateExtStr, DateNormalCalc FROM Table1 ORDER BY ID");
  ASSERT_EQ(9u, rows.size());
  for (const auto& r : rows) {
    if (r[1] == "<NULL>") {
      EXPECT_EQ("<NULL>", r[0]);
      continue;
    }
    // "YYYY-MM-DD hh:mm:ss[.f]" as Access's "M/d/yyyy" or "M/d/yyyy h:mm:ss.fffffff AM".
    int y, mo, d, h, mi, sec;
    ASSERT_EQ(6, std::sscanf(r[0].c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec))
        << r[0];
    std::string fraction = r[0].size() > 19 ? r[0].substr(20) : "";
    fraction.resize(7, '0');
    const std::string day = std::to_string(mo) + "/" + std::to_string(d) + "/" + std::to_string(y);
    char full[64];
    std::snprintf(full, sizeof full, "%s %d:%02d:%02d.%s %s", day.c_str(),
                  h % 12 == 0 ? 12 : h % 12, mi, sec, fraction.c_str(), h < 12 ? "AM" : "PM");
    EXPECT_TRUE(r[1] == day || r[1] == full) << r[0] << " vs " << r[1];
    EXPECT_EQ(r[0].substr(0, 19), r[2]);  // the calculated plain Date/Time
  }
  EXPECT_EQ("2021-06-14 22:45:12.3456789", rows[5][0]);
  EXPECT_EQ("0100-06-14 12:45:00.1234567", rows[7][0]);
}

// Complex columns read as their values joined with ";" (the values Jackcess'
// ComplexColumnTest asserts), and their hidden tables stay readable.
TEST(AccessSamples, ComplexColumnsReadAsTheirValues) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("complexDataTestV2007.accdb");
  auto db = OpenSample("complexDataTestV2007.accdb");
  ASSERT_TRUE(db);
  using Table = std::vector<std::vector<std::string>>;
  EXPECT_EQ((Table{{"row1", "", "", ""},
                   {"row2", "value1;value4", "test_data.txt;test_data2.txt", "row2-memo"},
                   {"row3", "value1;value2;value3;value4", "",
                    "row3-memo;row3-memo-revised;row3-memo-again"},
                   {"row4", "", "test_data2.txt", "row4-memo"}}),
            Rows(db.get(),
                 u"SELECT id, [multi-value-data], [attach-data], "
                 u"[VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880] FROM Table1 ORDER BY id"));
  EXPECT_EQ((Table{{"2", "test_data.txt", "txt"},
                   {"2", "test_data2.txt", "txt"},
                   {"4", "test_data2.txt", "txt"}}),
            Rows(db.get(),
                 u"SELECT [_attach-data], FileName, FileType FROM "
                 u"[f_3B07F994AD0A4B56A3A1E13B3A1D3B70_attach-data] ORDER BY 1, 2"));
}

// Every table of every Access-made file reads whole, system tables and the
// hidden tables of complex columns included.
TEST(AccessSamples, EveryTableOfEveryFileReads) {
  const struct {
    const char* file;
    std::u16string password;
  } files[] = {{"testV2007.accdb", u""},
               {"queryTestV2007.accdb", u""},
               {"linkerTestV2007.accdb", u""},
               {"linkeeTest.accdb", u""},
               {"calcFieldTestV2010.accdb", u""},
               {"extDateTestV2019.accdb", u""},
               {"complexDataTestV2007.accdb", u""},
               {"db-enc.mdb", u""},
               {"db2007-enc.accdb", u"Test123"},
               {"db2013-enc.accdb", u"1234"},
               {"V2000_with-password.mdb", u"password"},
               {"testV1997.mdb", u""}};
  for (const auto& f : files) {
    HERBAL_REQUIRE_ACCESS_SAMPLES(f.file);
    auto db = OpenSample(f.file, f.password);
    ASSERT_TRUE(db) << f.file;
    std::vector<TableInfo> tables;
    ASSERT_TRUE(db->file().ListTables(&tables).ok());
    for (const TableInfo& t : tables) {
      std::unique_ptr<PreparedStatement> st;
      std::unique_ptr<ResultSet> rs;
      Status s = db->Prepare(u"SELECT * FROM [" + t.name + u"]", &st);
      if (s.ok()) s = st->Execute({}, {}, &rs);
      EXPECT_TRUE(s.ok()) << f.file << " " << Utf16ToUtf8(t.name) << ": " << s.ToString();
    }
  }
}

// The saved queries' definitions read back as the SQL Jackcess' QueryTest
// expects of this file (its lines joined with Access's "\r\n"; parameter
// names bracketed where they hold a blank).
TEST(AccessSamples, SavedQueriesReadBackAsTheirSql) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("queryTestV2007.accdb");
  auto db = OpenSample("queryTestV2007.accdb");
  ASSERT_TRUE(db);
  auto lines = [](std::initializer_list<const char*> l) {
    std::string out;
    for (const char* s : l) out += (out.empty() ? "" : "\r\n") + std::string(s);
    return out;
  };
  std::map<std::string, std::string> expected = {
      {"SelectQuery",
       lines({"SELECT DISTINCT Table1.*, Table2.col1, Table2.col2, Table3.col3",
              "FROM (Table1 LEFT JOIN Table3 ON Table1.col1 = Table3.col1) INNER JOIN Table2 ON "
              "(Table3.col1 = Table2.col2) AND (Table3.col1 = Table2.col1)",
              "WHERE (((Table2.col2)=\"foo\" Or (Table2.col2) In (\"buzz\",\"bazz\")))",
              "ORDER BY Table2.col1;"})},
      {"DeleteQuery", lines({"DELETE Table1.col1, Table1.col2, Table1.col3", "FROM Table1",
                             "WHERE (((Table1.col1)>\"blah\"));"})},
      {"AppendQuery",
       lines({"INSERT INTO Table3 (col2, col2, col3)",
              "SELECT [Table1].[col2], [Table2].[col2], [Table2].[col3]",
              "FROM Table3, Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1];"})},
      {"UpdateQuery",
       lines({"PARAMETERS [User Name] Text;", "UPDATE Table1",
              "SET Table1.col1 = \"foo\", Table1.col2 = [Table2].[col3], [Table2].[col1] = [User "
              "Name]",
              "WHERE ((([Table2].[col1]) Is Not Null));"})},
      {"MakeTableQuery",
       lines({"SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2, Table3.col2 INTO Table4",
              "FROM (Table2 INNER JOIN Table1 ON Table2.col1 = Table1.col2) RIGHT JOIN Table3 ON "
              "Table1.col2 = Table3.col3",
              "GROUP BY Table2.col2, Table3.col2",
              "HAVING (((Max(Table2.col1))=\"buzz\") AND ((Table2.col2)<>\"blah\"));"})},
      {"CrosstabQuery",
       lines({"TRANSFORM Count([Table2].[col2]) AS CountOfcol2",
              "SELECT Table2_1.col1, [Table2].[col3], Avg(Table2_1.col2) AS AvgOfcol2",
              "FROM (Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1]) INNER JOIN "
              "Table2 AS Table2_1 ON [Table2].[col1]=Table2_1.col3",
              "WHERE ((([Table1].[col1])>\"10\") And ((Table2_1.col1) Is Not Null) And "
              "((Avg(Table2_1.col2))>\"10\"))",
              "GROUP BY Table2_1.col1, [Table2].[col3]", "ORDER BY [Table2].[col3]",
              "PIVOT [Table1].[col1];"})},
      {"UnionQuery",
       lines({"Select Table1.col1, Table1.col2", "where Table1.col1 = \"foo\"", "UNION",
              "Select Table2.col1, Table2.col2", "UNION ALL Select Table3.col1, Table3.col2",
              "where Table3.col3 > \"blah\";"})},
      {"PassthroughQuery", "ALTER TABLE Table4 DROP COLUMN col5;"},
      {"DataDefinitionQuery", "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);"},
  };
  std::vector<SavedQuery> queries;
  ASSERT_TRUE(db->file().Queries(&queries).ok());
  ASSERT_EQ(expected.size(), queries.size());
  for (const SavedQuery& q : queries) {
    QueryText text;
    ASSERT_TRUE(SavedQuerySql(q, &text).ok()) << Utf16ToUtf8(q.name);
    EXPECT_EQ(expected[Utf16ToUtf8(q.name)], Utf16ToUtf8(text.sql)) << Utf16ToUtf8(q.name);
  }
}

// Saved queries run as Access runs them: select and union queries read as
// tables, queries on them too; action queries never run; a crosstab and an
// unknown query are refused by name.
TEST(AccessSamples, SavedQueriesRunAsViewsAndCalls) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("queryTestV2007.accdb");
  auto db = OpenSample("queryTestV2007.accdb");
  ASSERT_TRUE(db);
  using Table = std::vector<std::vector<std::string>>;
  const struct {
    std::u16string sql;
    Table rows;
  } reads[] = {
      {u"SELECT count(*) FROM [SelectQuery]", {{"0"}}},
      {u"SELECT count(*) FROM (SELECT * FROM SelectQuery) AS q", {{"0"}}},
      {u"WITH t AS (SELECT 1 AS n) SELECT n FROM t WHERE n NOT IN (SELECT col1 FROM SelectQuery)",
       {{"1"}}},
      {u"{call SelectQuery}", {}},
  };
  for (const auto& r : reads) EXPECT_EQ(r.rows, Rows(db.get(), r.sql)) << Utf16ToUtf8(r.sql);
  auto rs = Query(db.get(), u"SELECT * FROM SelectQuery");
  ASSERT_TRUE(rs);
  EXPECT_EQ(6u, rs->columns().size());  // Table1.*, then three columns of the other tables
  const struct {
    std::u16string sql;
    Status::Code code;
    std::string message;
  } refused[] = {
      {u"SELECT * FROM DeleteQuery", Status::Code::kReadOnly,
       "the database is read-only: DeleteQuery is a delete query"},
      {u"{call AppendQuery}", Status::Code::kReadOnly,
       "the database is read-only: AppendQuery is an append query"},
      {u"{call UpdateQuery(?)}", Status::Code::kReadOnly,
       "the database is read-only: UpdateQuery is an update query"},
      {u"SELECT * FROM CrosstabQuery", Status::Code::kNotSupported,
       "saved query CrosstabQuery: crosstab queries (TRANSFORM ... PIVOT) are not supported by "
       "this driver"},
      {u"{call NoSuchQuery(1)}", Status::Code::kUnknownTable, "no such query: NoSuchQuery"},
      {u"{call SelectQuery(1)}", Status::Code::kInvalidArgument,
       "saved query SelectQuery takes 0 parameters, 1 given"},
  };
  for (const auto& r : refused) {
    std::unique_ptr<PreparedStatement> st;
    Status s = db->Prepare(r.sql, &st);
    EXPECT_EQ(r.code, s.code()) << Utf16ToUtf8(r.sql) << ": " << s.ToString();
    EXPECT_EQ(r.message, s.message()) << Utf16ToUtf8(r.sql);
  }
}

// A table linked from another Access file reads through the link (found by
// its file name beside the linking file: the link names a Windows path);
// without that file the link is refused naming the places looked at.
TEST(AccessSamples, LinkedTablesReadFromTheirFiles) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("linkerTestV2007.accdb", "linkeeTest.accdb");
  auto db = OpenSample("linkerTestV2007.accdb");
  ASSERT_TRUE(db);
  using Table = std::vector<std::vector<std::string>>;
  EXPECT_EQ((Table{{"1", "bar"}}), Rows(db.get(), u"SELECT ID, Field1 FROM Table2"));
  EXPECT_EQ((Table{{"1", "bar", "1"}}),
            Rows(db.get(),
                 u"SELECT t2.ID, t2.Field1, count(*) FROM Table2 AS t2 "
                 u"LEFT JOIN Table1 ON Table1.ID = t2.ID GROUP BY t2.ID, t2.Field1"));
  herbal::testing::TempDir dir;
  const std::string lone = dir.File("linker.accdb");
  std::filesystem::copy_file(AccessSample("linkerTestV2007.accdb"), lone);
  OpenOptions options;
  options.path = lone;
  std::unique_ptr<Engine> alone;
  ASSERT_TRUE(Engine::Open(options, &alone).ok());
  std::unique_ptr<PreparedStatement> st;
  Status s = alone->Prepare(u"SELECT * FROM Table2", &st);
  EXPECT_EQ(Status::Code::kNotFound, s.code()) << s.ToString();
  EXPECT_EQ(
      "linked table Table2: its file Z:\\jackcess_test\\linkeeTest.accdb was not found "
      "(looked for Z:/jackcess_test/linkeeTest.accdb and " +
          dir.path().string() + "/linkeeTest.accdb)",
      s.message());
  std::vector<LinkInfo> links;
  alone->file().Links(&links);
  ASSERT_EQ(1u, links.size());
  EXPECT_FALSE(links[0].readable);
  EXPECT_EQ(u"Table1", links[0].foreign_name);

  // Beside it the linked file appears, and is later replaced: each
  // statement reads the linked file as it is then.
  std::filesystem::copy_file(AccessSample("linkeeTest.accdb"), dir.File("linkeeTest.accdb"));
  std::unique_ptr<Engine> both;
  ASSERT_TRUE(Engine::Open(options, &both).ok());
  EXPECT_EQ((Table{{"1", "bar"}}), Rows(both.get(), u"SELECT ID, Field1 FROM Table2"));
  const std::string next = dir.File("next.accdb");
  ASSERT_TRUE(herbal::testing::WriteFixtureDatabase(
                  next, {{"Table1", "ID Long; Field1 Text(50)", "ID,Field1\n7,changed\n"}})
                  .ok());
  std::filesystem::rename(next, dir.File("linkeeTest.accdb"));
  EXPECT_EQ((Table{{"7", "changed"}}), Rows(both.get(), u"SELECT ID, Field1 FROM Table2"));
}

// Jet's own encoding of a Jet 3 file (Access 97's "encrypt database"): the
// sample's pages encoded here as Access encodes them (db97-enc.mdb of
// jackcessencrypt reads the same way) read back as the plain file does.
TEST(AccessSamples, Jet3EncodedPagesReadAsThePlainFile) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("testV1997.mdb");
  std::ifstream in(AccessSample("testV1997.mdb"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr uint32_t kKey = 0xA7E0C0FE;
  constexpr size_t kPage = 2048;
  ASSERT_EQ(0u, bytes.size() % kPage);
  for (uint32_t p = 1; p < bytes.size() / kPage; ++p) {
    jet::ApplyJetPageEncoding(kKey, p, bytes.data() + size_t{p} * kPage, kPage);
  }
  // db_key lies in page 0's masked block, which was 0: XOR the key over it.
  for (int i = 0; i < 4; ++i)
    bytes[0x3E + i] = static_cast<char>(bytes[0x3E + i] ^ (kKey >> (8 * i)));
  herbal::testing::TempDir dir;
  const std::string encoded = dir.File("encoded.mdb");
  std::ofstream(encoded, std::ios::binary) << bytes;
  OpenOptions options;
  options.path = encoded;
  std::unique_ptr<Engine> db;
  ASSERT_TRUE(Engine::Open(options, &db).ok());
  auto plain = OpenSample("testV1997.mdb");
  ASSERT_TRUE(plain);
  std::vector<TableInfo> tables;
  ASSERT_TRUE(plain->file().ListTables(&tables).ok());
  for (const TableInfo& t : tables) {
    const std::u16string sql = u"SELECT * FROM [" + t.name + u"]";
    EXPECT_EQ(Rows(plain.get(), sql), Rows(db.get(), sql)) << Utf16ToUtf8(t.name);
  }
}

}  // namespace
}  // namespace herbal::driver::sql
