// Round trips: databases written by our writer, read back by Debian's
// mdbtools (its command-line tools and libmdb itself).
#include "writer/database_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "jet/coding.h"
#include "jet/header.h"
#include "jet/layout.h"
#include "testing/csv_compare.h"
#include "testing/fixture_database.h"
#include "testing/libmdb_reader.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"
#include "writer/csv_reader.h"
#include "writer/database_builder.h"
#include "writer/memory_file.h"

namespace herbal::writer {
namespace {

using herbal::testing::CommandResult;
using herbal::testing::CsvRows;
using herbal::testing::FixtureOptions;
using herbal::testing::FixtureTable;
using herbal::testing::ReadTable;
using herbal::testing::ReadTableWithLibmdb;
using herbal::testing::RunCommand;
using herbal::testing::Slurp;
using herbal::testing::TempDir;
using herbal::testing::WriteFixtureDatabase;
using jet::GetU16;
using jet::GetU32;
using jet::JetHeader;
using jet::ReadJetHeader;

// Output of an mdbtools command that must succeed silently on stderr.
std::string Mdb(const std::vector<std::string>& argv) {
  CommandResult r = RunCommand(argv);
  EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.err;
  EXPECT_EQ(r.err, "") << argv[0];
  return r.out;
}

// mdb-export's CSV parsed back; NULL (printed as the unquoted word) and empty
// text both come back as "", since mdb-export prints both the same way.
std::vector<std::vector<std::string>> Export(const std::string& path, const std::string& table) {
  std::string error;
  auto rows = CsvRows(Mdb({"mdb-export", "-0", "NULL", path, table}), true, &error);
  EXPECT_EQ(error, "");
  return rows;
}

std::string CsvQuote(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// n characters of CJK text, varied so that chunks of a chain differ.
std::string Cjk(size_t n) {
  std::u16string units;
  for (size_t i = 0; i < n; ++i) units.push_back(static_cast<char16_t>(0x4E01 + i % 5000));
  std::string utf8;
  for (char16_t u : units) {
    utf8 += static_cast<char>(0xE0 | (u >> 12));
    utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (u & 0x3F));
  }
  return utf8;
}

class RoundTripTest : public ::testing::Test {
 protected:
  std::string Write(const std::vector<FixtureTable>& tables, const FixtureOptions& options = {}) {
    std::string path = dir_.File("db.mdb");
    Status s = WriteFixtureDatabase(path, tables, options);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return path;
  }
  TempDir dir_;
};

TEST_F(RoundTripTest, MdbtoolsSeeTablesSchemaAndTexts) {
  const std::vector<std::string> texts = {
      "解表药",   "It's an apostrophe", "line\nbreak",      "crlf\r\nbreak",       "  blanks  ",
      "\ttabs\t", "say \"hi\", then",   "草药，中文标点。", std::string(255, 'x'),
  };
  std::string csv = "K,V,M\n";
  for (size_t i = 0; i < texts.size(); ++i) {
    csv += std::to_string(i) + "," + CsvQuote(texts[i]) + "," + CsvQuote(texts[i]) + "\n";
  }
  std::string path = Write({{"草药表", "K Long; V Text(255); M Memo", csv},
                            {"EH_QORVA_TYPE", "TYPE Text(50)", "TYPE\n解表药\n"}});

  EXPECT_EQ(Mdb({"mdb-ver", path}), "JET4\n");
  EXPECT_EQ(Mdb({"mdb-tables", "-1", path}), "草药表\nEH_QORVA_TYPE\n");
  EXPECT_EQ(Mdb({"mdb-tables", "-1", "-S", path}), "MSysObjects\n草药表\nEH_QORVA_TYPE\n");
  EXPECT_EQ(Mdb({"mdb-count", path, "草药表"}), std::to_string(texts.size()) + "\n");
  // mdb-prop reads the 12-byte header of LvProp from its bind buffer even
  // when the value is NULL, where only the first byte is set; zero-filled
  // allocations make what it reads deterministic.
  EXPECT_EQ(Mdb({"env", "MALLOC_PERTURB_=255", "mdb-prop", path, "草药表"}), "No properties.\n");
  std::string schema = Mdb({"mdb-schema", path});
  EXPECT_NE(schema.find("[K]\t\t\tLong Integer"), std::string::npos) << schema;
  EXPECT_NE(schema.find("[V]\t\t\tText (255)"), std::string::npos) << schema;
  EXPECT_NE(schema.find("[M]\t\t\tMemo/Hyperlink"), std::string::npos) << schema;

  auto rows = Export(path, "草药表");
  ASSERT_EQ(rows.size(), texts.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"K", "V", "M"}));
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(rows[i + 1], (std::vector<std::string>{std::to_string(i), texts[i], texts[i]}));
  }
  EXPECT_EQ(Mdb({"mdb-json", path, "EH_QORVA_TYPE"}), "{\"TYPE\":\"解表药\"}\n");
}

// Every column type, as mdb-schema names it and mdb-export prints its values
// (dates inside libmdb's range: 1900-01-01 up to about the year 4637; NULL
// comes back as "").
TEST_F(RoundTripTest, MdbtoolsReadEveryColumnType) {
  const struct {
    std::string name, type;  // as the schema gives them
    const char* schema;      // the type as mdb-schema shows it
    std::vector<std::string> csv, exported;
  } columns[] = {
      {"B", "Byte", "Byte", {"0", "255", "", "7"}, {"0", "255", "", "7"}},
      {"I", "Integer", "Integer", {"-32768", "32767", "", "+5"}, {"-32768", "32767", "", "5"}},
      {"L",
       "Long",
       "Long Integer",
       {"-2147483648", "2147483647", "", "0"},
       {"-2147483648", "2147483647", "", "0"}},
      {"S",
       "Single",
       "Single",
       {"-1.5", "3.4028235E38", "", "0.1"},
       {"-1.5", "3.4028235e+38", "", "0.1"}},
      {"D", "Double", "Double", {"0.1", "1e300", "", "2.5E-3"}, {"0.1", "1e+300", "", "0.0025"}},
      {"C",
       "Currency",
       "Currency",
       {"-922337203685477.5808", "922337203685477.5807", "", "12.34"},
       {"-922337203685477.5808", "922337203685477.5807", "", "12.3400"}},
      {"DT",
       "Date/Time",
       "DateTime",
       {"1900-01-01", "2024-02-29 23:59:59", "", "4000-12-31 12:30"},
       {"1900-01-01 00:00:00", "2024-02-29 23:59:59", "", "4000-12-31 12:30:00"}},
      {"YN", "Yes/No", "Boolean NOT NULL", {"Yes", "No", "true", "0"}, {"1", "0", "1", "0"}},
  };
  std::string list, csv;
  for (const auto& c : columns) {
    list += (list.empty() ? "" : "; ") + c.name + " " + c.type;
    csv += (csv.empty() ? "" : ",") + c.name;
  }
  for (size_t r = 0; r < 4; ++r) {
    csv += "\n";
    for (size_t i = 0; i < std::size(columns); ++i) csv += (i ? "," : "") + columns[i].csv[r];
  }
  std::string path = Write({{"T", list, csv + "\n"}});

  std::string schema = Mdb({"mdb-schema", path});
  for (const auto& c : columns) {
    EXPECT_NE(schema.find("[" + c.name + "]\t\t\t" + c.schema), std::string::npos) << c.name << "\n"
                                                                                   << schema;
  }
  std::string error;
  auto rows = CsvRows(Mdb({"mdb-export", "-0", "NULL", "-T", "%Y-%m-%d %H:%M:%S", path, "T"}), true,
                      &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(rows.size(), 5u);
  for (size_t r = 0; r < 4; ++r) {
    for (size_t i = 0; i < std::size(columns); ++i) {
      EXPECT_EQ(columns[i].exported[r], rows[r + 1][i]) << columns[i].name << " row " << r;
    }
  }
}

TEST_F(RoundTripTest, NullAndEmptyTextAreDistinct) {
  std::string path = Write({{"T", "K Long; V Text(10); M Memo",
                             "K,V,M\n"
                             "1,,\n"
                             "2,\"\",\"\"\n"
                             ",a,b\n"}});
  ReadTable table;
  ASSERT_TRUE(ReadTableWithLibmdb(path, "T", &table).ok());
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_FALSE(table.rows[0][0].is_null);
  EXPECT_TRUE(table.rows[0][1].is_null);
  EXPECT_TRUE(table.rows[0][2].is_null);
  EXPECT_FALSE(table.rows[1][1].is_null);
  EXPECT_FALSE(table.rows[1][2].is_null);
  EXPECT_EQ(table.rows[1][1].text, "");
  EXPECT_EQ(table.rows[1][2].text, "");
  EXPECT_TRUE(table.rows[2][0].is_null);
  EXPECT_EQ(table.rows[2][1].text, "a");
  EXPECT_EQ(table.rows[2][2].text, "b");
}

// Memos inline (up to 64 bytes), in one long-value row (up to 4076 bytes)
// and in chains, around each boundary and up to 1 MB of UTF-16.
TEST_F(RoundTripTest, MemosOfEverySize) {
  const size_t sizes[] = {1, 32, 33, 2036, 2038, 2039, 4072, 4073, 50000, 524288};
  std::string csv = "N,M,S\n";
  for (size_t n : sizes) csv += std::to_string(n) + "," + Cjk(n) + "," + Cjk(n % 40) + "\n";
  std::string path = Write({{"T", "N Long; M Memo; S Memo", csv}});
  ReadTable table;
  ASSERT_TRUE(ReadTableWithLibmdb(path, "T", &table).ok());
  ASSERT_EQ(table.rows.size(), std::size(sizes));
  for (size_t i = 0; i < std::size(sizes); ++i) {
    EXPECT_EQ(table.rows[i][1].text, Cjk(sizes[i])) << sizes[i] << " characters";
    EXPECT_EQ(table.rows[i][2].text, Cjk(sizes[i] % 40)) << sizes[i] << " characters";
  }
  EXPECT_EQ(Mdb({"mdb-count", path, "T"}), std::to_string(std::size(sizes)) + "\n");
}

// Characters outside the Basic Multilingual Plane are stored as surrogate
// pairs (libmdb itself prints them as "??", so look at the stored bytes).
TEST_F(RoundTripTest, NonBmpCharactersAreSurrogatePairs) {
  std::string path = Write({{"T", "V Text(4)", "V\n\xF0\xA0\x80\x80草\n"}});  // U+20000 U+8349
  ReadTable table;
  ASSERT_TRUE(ReadTableWithLibmdb(path, "T", &table).ok());
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0][0].raw, std::string("\x40\xD8\x00\xDC\x49\x83", 6));
}

// A value that starts with U+FEFF would read as compressed text if stored
// plainly; it must come back as it went in.
TEST_F(RoundTripTest, LeadingByteOrderMarkSurvives) {
  const std::string bom = "\xEF\xBB\xBF";
  std::string path = Write({{"T", "V Text(10); M Memo", "V,M\n" + bom + "药," + bom + "注\n"}});
  ReadTable table;
  ASSERT_TRUE(ReadTableWithLibmdb(path, "T", &table).ok());
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0][0].text, bom + "药");
  EXPECT_EQ(table.rows[0][1].text, bom + "注");
}

TEST_F(RoundTripTest, TwoHundredThousandRows) {
  constexpr int kRows = 200000;
  std::string csv = "N,T\n";
  for (int i = 0; i < kRows; ++i) csv += std::to_string(i) + ",药" + std::to_string(i) + "\n";
  std::string path = Write({{"T", "N Long; T Text(20)", csv}});
  EXPECT_EQ(Mdb({"mdb-count", path, "T"}), "200000\n");
  auto rows = Export(path, "T");
  ASSERT_EQ(rows.size(), kRows + 1u);
  for (int i = 0; i < kRows; ++i) {
    ASSERT_EQ(rows[i + 1], (std::vector<std::string>{std::to_string(i), "药" + std::to_string(i)}))
        << "row " << i;
  }
  // More than 512 data pages: the owned-pages map must be a type-1 map.
  std::string file = Slurp(path);
  const char* tdef = file.data() + 3 * jet::jet4::kPageSize;
  uint32_t map = GetU32(tdef + jet::jet4::kTdefOwnedMap);
  const char* map_page = file.data() + (map >> 8) * jet::jet4::kPageSize;
  uint16_t offset = GetU16(map_page + jet::jet4::kDataRowOffsets + 2 * (map & 0xFF));
  EXPECT_EQ(map_page[offset], 0x01);
}

// Rows small enough for more than 255 on a page: the row number is one byte.
TEST_F(RoundTripTest, AtMost255RowsPerPage) {
  std::string csv = "N\n";
  for (int i = 0; i < 1000; ++i) csv += std::to_string(i - 500) + "\n";
  std::string path = Write({{"T", "N Long", csv}});
  auto rows = Export(path, "T");
  ASSERT_EQ(rows.size(), 1001u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(rows[i + 1][0], std::to_string(i - 500));
  std::string file = Slurp(path);
  for (size_t page = 1; page < file.size() / jet::jet4::kPageSize; ++page) {
    const char* p = file.data() + page * jet::jet4::kPageSize;
    if (p[0] == jet::kPageTypeData) {
      EXPECT_LE(GetU16(p + jet::jet4::kDataRowCount), 255) << page;
    }
  }
}

// Enough tables, with long names, for several usage-map pages and several
// catalog pages.
TEST_F(RoundTripTest, ManyTables) {
  std::vector<FixtureTable> tables;
  std::string expected_list;
  for (int i = 0; i < 60; ++i) {
    std::string name = std::string(60, 'T') + std::to_string(1000 + i);
    tables.push_back({name, "V Text(10)", "V\n表" + std::to_string(i) + "\n"});
    expected_list += name + "\n";
  }
  std::string path = Write(tables);
  EXPECT_EQ(Mdb({"mdb-tables", "-1", path}), expected_list);
  for (int i : {0, 27, 28, 59}) {
    EXPECT_EQ(Mdb({"mdb-export", path, tables[i].name}), "V\n\"表" + std::to_string(i) + "\"\n");
  }
}

TEST_F(RoundTripTest, EmptyTableReads) {
  std::string path = Write({{"T", "V Text(5)", "V\n"}});
  EXPECT_EQ(Mdb({"mdb-count", path, "T"}), "0\n");
  EXPECT_EQ(Mdb({"mdb-export", path, "T"}), "V\n");
}

TEST_F(RoundTripTest, PasswordAndSortOrderAreInPageZero) {
  struct Case {
    const char* password;
    uint16_t sort_order;
    std::u16string stored_password;
  };
  const Case cases[] = {
      {"031-47273916", 2052, u"031-47273916"},
      {"", 1033, u""},
      {"草药\xF0\x9F\x98\x80", 2052, u"草药\U0001F600"},
  };
  for (const Case& c : cases) {
    std::string path =
        Write({{"T", "V Text(5)", "V\nx\n"}}, FixtureOptions{c.password, c.sort_order});
    JetHeader header;
    ASSERT_TRUE(ReadJetHeader(Slurp(path), &header).ok());
    EXPECT_EQ(header.password, c.stored_password);
    EXPECT_EQ(header.sort_order, c.sort_order);
    EXPECT_EQ(header.creation_date, kDefaultCreationDate);
    EXPECT_EQ(Mdb({"mdb-export", path, "T"}), "V\n\"x\"\n");
  }
}

TEST_F(RoundTripTest, SameInputSameBytes) {
  std::vector<FixtureTable> tables = {
      {"EH_QORVA_CONTENT", "TYPE Text(50); 药物名称 Text(50); 附注 Memo",
       "TYPE,药物名称,附注\n解表药,麻黄," + Cjk(3000) + "\n清热药,石膏,短\n"}};
  ASSERT_TRUE(WriteFixtureDatabase(dir_.File("a.mdb"), tables).ok());
  ASSERT_TRUE(WriteFixtureDatabase(dir_.File("b.mdb"), tables).ok());
  std::string a = Slurp(dir_.File("a.mdb"));
  EXPECT_EQ(a.size() % jet::jet4::kPageSize, 0u);
  EXPECT_EQ(a, Slurp(dir_.File("b.mdb")));
}

// A file that refuses the n-th write.
class FailingFile : public OutputFile {
 public:
  // fail_at 0: never fail. *writes counts the calls.
  FailingFile(int fail_at, bool* committed, int* writes)
      : fail_at_(fail_at), committed_(committed), writes_(writes) {}
  Status WriteAt(uint64_t, std::string_view) override {
    return ++*writes_ == fail_at_ ? Status::IOError("disk full") : Status::OK();
  }
  Status Commit() override {
    *committed_ = true;
    return Status::OK();
  }

 private:
  int fail_at_;
  bool* committed_;
  int* writes_;
};

TEST(BuildDatabaseTest, FailedWriteCommitsNothing) {
  CsvTable table;
  table.definition.name = "T";
  ASSERT_TRUE(ParseColumnList("N Long; M Memo", &table.definition).ok());
  table.label = "T.csv";
  table.csv = "N,M\n1," + Cjk(10000) + "\n2,x\n";
  bool committed = false;
  int writes = 0;
  int fail_at = 0;
  auto opener = [&](const std::string&, std::unique_ptr<OutputFile>* file) {
    *file = std::make_unique<FailingFile>(fail_at, &committed, &writes);
    return Status::OK();
  };
  ASSERT_TRUE(BuildDatabase({table}, DatabaseOptions{}, "unused.mdb", opener).ok());
  ASSERT_TRUE(committed);
  const int total = writes;
  ASSERT_GT(total, 8);
  // Whichever write fails, the file is not committed.
  for (fail_at = 1; fail_at <= total; ++fail_at) {
    committed = false;
    writes = 0;
    Status s = BuildDatabase({table}, DatabaseOptions{}, "unused.mdb", opener);
    EXPECT_EQ(s.code(), Status::Code::kIOError) << "fail at write " << fail_at;
    EXPECT_EQ(s.message(), "disk full");
    EXPECT_FALSE(committed) << "fail at write " << fail_at;
  }
}

TEST(BuildDatabaseTest, ExistingFileSurvivesAFailedBuild) {
  TempDir dir;
  std::string path = dir.File("db.mdb");
  { std::ofstream(path) << "previous"; }
  Status s = WriteFixtureDatabase(path, {{"T", "V Text(2)", "V\nabc\n"}});
  EXPECT_EQ(s.message(),
            "T.csv:2: column 1 (V): value has 3 characters, more than the 2 of Text(2)");
  EXPECT_EQ(Slurp(path), "previous");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST(BuildDatabaseTest, UnwritableDirectoryIsAnIOError) {
  Status s = WriteFixtureDatabase("/nonexistent-dir/db.mdb", {{"T", "V Text(2)", "V\na\n"}});
  EXPECT_EQ(s.code(), Status::Code::kIOError);
  EXPECT_EQ(s.message(), "cannot create /nonexistent-dir/db.mdb: No such file or directory");
}

TEST(DatabaseWriterTest, MemoLimit) {
  MemoryFile file;
  std::unique_ptr<DatabaseWriter> writer;
  TableDefinition definition;
  definition.name = "T";
  ASSERT_TRUE(ParseColumnList("M Memo", &definition).ok());
  ASSERT_TRUE(DatabaseWriter::Create({definition}, DatabaseOptions{}, &file, &writer).ok());
  const std::string too_long(8 * 1024 * 1024, 'a');  // 16 MiB of UTF-16
  EXPECT_EQ(writer->AddRow(0, {too_long}).message(),
            "column 1 (M): value takes 16777216 bytes, more than the 16777215 a memo holds");
  EXPECT_TRUE(writer->AddRow(0, {std::string_view(too_long).substr(1)}).ok());
}

TEST(DatabaseWriterTest, WritesStraightToMemory) {
  MemoryFile file;
  std::unique_ptr<DatabaseWriter> writer;
  TableDefinition definition;
  definition.name = "T";
  ASSERT_TRUE(ParseColumnList("N Long; V Text(5)", &definition).ok());
  ASSERT_TRUE(DatabaseWriter::Create({definition}, DatabaseOptions{}, &file, &writer).ok());
  ASSERT_TRUE(writer->AddRow(0, {"7", "abc"}).ok());
  // A bad row is refused and leaves the table as it was.
  EXPECT_EQ(writer->AddRow(0, {"x", "abc"}).message(),
            "column 1 (N): \"x\" is not a Long Integer (-2147483648 to 2147483647)");
  EXPECT_EQ(writer->AddRow(0, {"1"}).message(), "row has 1 values, 2 expected");
  EXPECT_EQ(writer->row_count(0), 1u);
  ASSERT_TRUE(writer->Finish().ok());
  EXPECT_EQ(writer->AddRow(0, {"1", "a"}).message(), "the database is already finished");
  EXPECT_FALSE(file.committed());
  EXPECT_EQ(file.contents().size() % jet::jet4::kPageSize, 0u);
  JetHeader header;
  EXPECT_TRUE(ReadJetHeader(file.contents(), &header).ok());
}

}  // namespace
}  // namespace herbal::writer
