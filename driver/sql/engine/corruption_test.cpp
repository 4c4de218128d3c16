// Damaged files: a database written by our writer is truncated, has bytes
// flipped or structures pointed elsewhere, and every open and query must end
// in a clean error (or a correct result), never a crash, hang or leak.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "driver/sql/engine/engine.h"
#include "jet/coding.h"
#include "jet/layout.h"
#include "testing/access_samples.h"
#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

namespace herbal::driver::sql {
namespace {

constexpr size_t kPage = 4096;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool CleanError(const Status& s) {
  if (s.ok()) return true;
  switch (s.code()) {
    case Status::Code::kCorruption:
      return s.message().rfind("damaged Access file: ", 0) == 0;
    case Status::Code::kInvalidArgument:
      return s.message().rfind("not an Access file: ", 0) == 0;
    case Status::Code::kNotSupported:
    case Status::Code::kNotFound:
    case Status::Code::kUnknownTable:
    case Status::Code::kUnknownColumn:
    case Status::Code::kAccessDenied:
      return !s.message().empty();
    default:
      return false;
  }
}

// Opens `path` and runs a full read of table T; returns the first error.
Status OpenAndRead(const std::string& path) {
  OpenOptions options;
  options.path = path;
  std::unique_ptr<Engine> db;
  HERBAL_RETURN_IF_ERROR(Engine::Open(options, &db));
  for (const std::u16string& sql :
       {std::u16string(u"SELECT * FROM T ORDER BY A DESC"),
        std::u16string(u"SELECT B FROM T WHERE A = ?"), std::u16string(u"SELECT * FROM T")}) {
    std::unique_ptr<PreparedStatement> st;
    HERBAL_RETURN_IF_ERROR(db->Prepare(sql, &st));
    std::vector<Parameter> params(st->parameter_count(), Parameter::Text(u"a1"));
    std::unique_ptr<ResultSet> rs;
    HERBAL_RETURN_IF_ERROR(st->Execute(params, {}, &rs));
  }
  return Status::OK();
}

class CorruptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string csv = "A,B\n";
    for (int i = 0; i < 40; ++i) {
      csv.append(1, 'a').append(std::to_string(i)).append(1, ',');
      csv.append(i == 7 ? 10000 : 30 + i, 'x').append(1, '\n');
    }
    ASSERT_TRUE(
        herbal::testing::WriteFixtureDatabase(good_, {{"T", "A Text(50); B Memo", csv}}).ok());
    bytes_ = ReadAll(good_);
    ASSERT_EQ(0u, bytes_.size() % kPage);
    ASSERT_TRUE(OpenAndRead(good_).ok());
  }

  Status Try(const std::string& bytes) {
    WriteAll(bad_, bytes);
    return OpenAndRead(bad_);
  }

  // Page numbers whose first byte is `type` (and, for data pages, whose owner
  // is `owner` when given).
  std::vector<uint32_t> Pages(uint8_t type, uint32_t owner = 0) const {
    std::vector<uint32_t> out;
    for (uint32_t p = 1; p < bytes_.size() / kPage; ++p) {
      const char* page = bytes_.data() + p * kPage;
      if (static_cast<uint8_t>(page[0]) != type) continue;
      if (owner != 0 && jet::GetU32(page + 4) != owner) continue;
      out.push_back(p);
    }
    return out;
  }

  herbal::testing::TempDir dir_;
  std::string good_ = dir_.File("good.mdb");
  std::string bad_ = dir_.File("bad.mdb");
  std::string bytes_;
};

TEST_F(CorruptionTest, TruncatedFiles) {
  struct {
    size_t size;
    Status::Code code;
    std::string message;
  } cases[] = {
      {0, Status::Code::kInvalidArgument,
       "not an Access file: page 0 has 0 bytes, at least 160 expected"},
      {100, Status::Code::kInvalidArgument,
       "not an Access file: page 0 has 100 bytes, at least 160 expected"},
      {kPage - 1, Status::Code::kCorruption,
       "damaged Access file: its size of 4095 bytes is not a multiple of the page size 4096"},
      {kPage * 2, Status::Code::kCorruption, "damaged Access file: only 2 pages"},
  };
  for (const auto& c : cases) {
    Status s = Try(bytes_.substr(0, c.size));
    EXPECT_EQ(c.code, s.code()) << c.size << ": " << s.ToString();
    EXPECT_EQ(c.message, s.message()) << c.size;
  }
  // Cut at any page boundary, the file lacks a page that its catalog or its
  // table needs: never a valid, emptier database.
  for (size_t pages = 3; pages < bytes_.size() / kPage; ++pages) {
    Status s = Try(bytes_.substr(0, pages * kPage));
    EXPECT_FALSE(s.ok()) << pages << " pages read as a valid database";
    EXPECT_TRUE(CleanError(s)) << pages << " pages: " << s.ToString();
  }
}

// A data page of a table damaged: the table's rows are refused, naming the
// page, instead of coming back without that page's rows. (A file cut short
// loses the catalog, which the writer puts last: see the test below.)
TEST_F(CorruptionTest, DamagedOrMissingDataPagesAreNamed) {
  const std::vector<uint32_t> tdefs = Pages(jet::kPageTypeTableDef);
  const uint32_t table = tdefs.back();  // T's definition (MSysObjects' is page 2)
  const std::vector<uint32_t> data = Pages(jet::kPageTypeData, table);
  ASSERT_FALSE(data.empty());
  const uint32_t page = data.front();
  const std::string prefix = "damaged Access file: table definition on page " +
                             std::to_string(table) + ": its owned-pages map names page ";
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
    std::string message;
  };
  const Case cases[] = {
      {"zeroed", [&](std::string b) { return b.replace(page * kPage, kPage, kPage, '\0'); },
       prefix + std::to_string(page) + ", which is not one of its data pages (page type 0)"},
      {"another page type",
       [&](std::string b) {
         b[page * kPage] = 0x04;
         return b;
       },
       prefix + std::to_string(page) + ", which is not one of its data pages (page type 4)"},
      {"another owner",
       [&](std::string b) {
         jet::PutU32(b.data() + page * kPage + 4, 999);
         return b;
       },
       prefix + std::to_string(page) +
           ", which is not one of its data pages (page type 1, owner 999)"},
  };
  for (const Case& c : cases) {
    Status s = Try(c.damage(bytes_));
    EXPECT_EQ(Status::Code::kCorruption, s.code()) << c.what << ": " << s.ToString();
    EXPECT_EQ(c.message, s.message()) << c.what;
  }
}

// The catalog's own rows on a page cut off: refused at open, naming it,
// instead of a database without tables.
TEST_F(CorruptionTest, ACatalogCutShortIsRefusedAtOpen) {
  const std::vector<uint32_t> catalog = Pages(jet::kPageTypeData, 2);
  ASSERT_FALSE(catalog.empty());
  const uint32_t last = catalog.back();
  OpenOptions options;
  options.path = bad_;
  WriteAll(bad_, bytes_.substr(0, last * kPage));
  std::unique_ptr<Database> db;
  Status s = Database::Open(options, &db);
  EXPECT_EQ(Status::Code::kCorruption, s.code()) << s.ToString();
  EXPECT_EQ("damaged Access file: table definition on page 2: its owned-pages map names page " +
                std::to_string(last) + ", past the end of the file (" + std::to_string(last) +
                " pages)",
            s.message());
}

TEST_F(CorruptionTest, FlippedBytesGiveCleanErrors) {
  int errors = 0;
  for (size_t i = 0; i < bytes_.size(); i += 29) {
    std::string bytes = bytes_;
    bytes[i] = static_cast<char>(bytes[i] ^ (i % 3 == 0 ? 0xFF : 0x10));
    Status s = Try(bytes);
    EXPECT_TRUE(CleanError(s)) << "byte " << i << ": " << s.ToString();
    errors += s.ok() ? 0 : 1;
  }
  EXPECT_GT(errors, 0);
}

TEST_F(CorruptionTest, StructuresThatCrashLibmdbAreRefusedFirst) {
  const std::vector<uint32_t> tdefs = Pages(0x02);
  ASSERT_GE(tdefs.size(), 2u);
  const uint32_t table_page = tdefs.back();  // T's definition (MSysObjects' is page 2)
  ASSERT_NE(2u, table_page);
  {
    // The owned-pages map names a row that does not exist (CVE-2021-45927).
    std::string bytes = bytes_;
    const size_t at = table_page * kPage + 55;
    jet::PutU32(bytes.data() + at, (jet::GetU32(bytes.data() + at) & ~0xFFu) | 200);
    Status s = Try(bytes);
    EXPECT_EQ(Status::Code::kCorruption, s.code()) << s.ToString();
    EXPECT_NE(std::string::npos, s.message().find("owned-pages map row 200")) << s.message();
  }
  {
    // The catalog's entry for T points at a data page instead of a definition.
    std::string bytes = bytes_;
    bytes[table_page * kPage] = 0x01;
    Status s = Try(bytes);
    EXPECT_EQ(Status::Code::kCorruption, s.code()) << s.ToString();
    EXPECT_NE(std::string::npos, s.message().find("catalog entry \"T\"")) << s.message();
    EXPECT_NE(std::string::npos, s.message().find("not a table definition page")) << s.message();
  }
  {
    // A column descriptor count far beyond the definition.
    std::string bytes = bytes_;
    jet::PutU16(bytes.data() + table_page * kPage + 45, 0xFFFF);
    Status s = Try(bytes);
    EXPECT_EQ(Status::Code::kCorruption, s.code()) << s.ToString();
    EXPECT_NE(std::string::npos, s.message().find("do not fit the definition")) << s.message();
  }
  {
    // The catalog's owned-pages map starts at page 2^31: libmdb reads its
    // pages as negative numbers and falls back to taking every page of the
    // file for the catalog's.
    std::string bytes = bytes_;
    const uint32_t map_row = jet::GetU32(bytes.data() + 2 * kPage + 55);
    const char* map_page = bytes.data() + (map_row >> 8) * kPage;
    const size_t row_at = jet::GetU16(map_page + 14 + 2 * (map_row & 0xFF)) & 0x1FFF;
    ASSERT_EQ(0, map_page[row_at]);  // an inline map: [0][u32 first page][bitmap]
    jet::PutU32(bytes.data() + (map_row >> 8) * kPage + row_at + 1, 0x80000000u);
    Status s = Try(bytes);
    EXPECT_EQ(Status::Code::kInvalidArgument, s.code()) << s.ToString();
    EXPECT_NE(std::string::npos, s.message().find("owned-pages map starts at page 2147483648"))
        << s.message();
  }
  {
    // The catalog definition on page 2 is gone.
    std::string bytes = bytes_;
    bytes[2 * kPage] = 0x01;
    Status s = Try(bytes);
    EXPECT_EQ(Status::Code::kInvalidArgument, s.code()) << s.ToString();
    EXPECT_NE(std::string::npos, s.message().find("no catalog on page 2")) << s.message();
  }
}

TEST_F(CorruptionTest, LongValueChainThatLoops) {
  // The 10,000-byte memo is a chain of three long-value rows; point the first
  // row's next pointer at itself.
  const std::vector<uint32_t> lval = Pages(0x01, 0x4C41564C);
  ASSERT_FALSE(lval.empty());
  bool looped = false;
  for (uint32_t p : lval) {
    const char* page = bytes_.data() + p * kPage;
    const uint16_t rows = jet::GetU16(page + 12);
    for (uint16_t r = 0; r < rows && !looped; ++r) {
      const uint16_t start = jet::GetU16(page + 14 + 2 * r) & 0x1FFF;
      const uint32_t next = jet::GetU32(page + start);
      if (next == 0 || next >> 8 >= bytes_.size() / kPage) continue;
      std::string bytes = bytes_;
      jet::PutU32(bytes.data() + p * kPage + start, (p << 8) | r);
      Status s = Try(bytes);
      EXPECT_EQ(Status::Code::kCorruption, s.code()) << s.ToString();
      EXPECT_NE(std::string::npos, s.message().find("long value chain")) << s.message();
      looped = true;
    }
  }
  EXPECT_TRUE(looped);
}

TEST_F(CorruptionTest, HeaderDamage) {
  std::string bytes = bytes_;
  bytes[4] = 'X';
  Status s = Try(bytes);
  EXPECT_EQ(Status::Code::kInvalidArgument, s.code());
  EXPECT_EQ("not an Access file: bad page 0 signature", s.message());

  bytes = bytes_;
  // A non-zero db_key makes the plain pages read as if Jet had encoded them:
  // the catalog then reads as noise, and the file is refused.
  bytes[0x3E] = static_cast<char>(bytes[0x3E] ^ 0x5A);
  s = Try(bytes);
  EXPECT_EQ(Status::Code::kInvalidArgument, s.code());
  EXPECT_EQ(0u, s.message().find("not an Access file: no catalog on page 2 ")) << s.message();
}

// Inputs the fuzzer found, rebuilt from the Access sample they were mutated
// from as (offset, new byte) edits; the samples stay outside the repository.
TEST(FuzzRegression, DamagedSamplesAreRefusedBeforeLibmdbLeaks) {
  const struct {
    const char* sample;
    std::vector<std::pair<size_t, uint8_t>> edits;
    const char* message;
  } cases[] = {
      // A catalog row's property block with a repeated property and values
      // of unknown types.
      {"testV1997.mdb",
       {{25241, 0x60},
        {32176, 0x28},
        {71279, 0x57},
        {71280, 0x0A},
        {71281, 0x00},
        {71282, 0x32},
        {92746, 0xFF},
        {92747, 0x03},
        {96485, 0x00},
        {96486, 0x02},
        {96487, 0x08}},
       "property block of table"},
      // The catalog's Type column numbered beyond every row: we read the type
      // as NULL, libmdb reads a null-mask bit past the mask and takes the rows
      // for tables, then leaks on a block that repeats "ColumnOrder".
      {"delColTestV2000.mdb",
       {{8685, 0x02}, {96850, 0x4F}, {96852, 0x72}, {96856, 0x65}, {96858, 0x72}},
       "property given twice"},
  };
  herbal::testing::TempDir dir;
  for (const auto& c : cases) {
    HERBAL_REQUIRE_ACCESS_SAMPLES(c.sample);
    std::string bytes = ReadAll(herbal::testing::AccessSample(c.sample).string());
    for (const auto& [at, value] : c.edits) bytes[at] = static_cast<char>(value);
    const std::string path = dir.File(c.sample);
    WriteAll(path, bytes);
    OpenOptions options;
    options.path = path;
    std::unique_ptr<Engine> db;
    Status s = Engine::Open(options, &db);
    EXPECT_EQ(Status::Code::kCorruption, s.code()) << c.sample << ": " << s.ToString();
    EXPECT_NE(std::string::npos, s.message().find(c.message)) << c.sample << ": " << s.message();
  }
}

// Index descriptors that name a real index the table does not have: the
// index listing says the file is damaged, the rows read as ever, and the
// other tables' indexes are still listed.
TEST(DamagedIndexes, RowsStillReadAndTheListingIsRefused) {
  HERBAL_REQUIRE_ACCESS_SAMPLES("indexTestV2000.mdb");
  std::string bytes = ReadAll(herbal::testing::AccessSample("indexTestV2000.mdb").string());
  // Table1's definition (page 24): its logical index 1 ("PrimaryKey") uses
  // real index 1; make it name real index 99.
  const std::string logical("\x59\x06\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 12);
  const size_t at = bytes.find(logical, 24 * kPage);
  ASSERT_LT(at, 25 * kPage);
  bytes[at + 8] = 99;
  herbal::testing::TempDir dir;
  const std::string path = dir.File("indexes.mdb");
  WriteAll(path, bytes);
  OpenOptions options;
  options.path = path;
  std::unique_ptr<Engine> db;
  ASSERT_TRUE(Engine::Open(options, &db).ok());
  std::vector<IndexInfo> indexes;
  Status s = db->file().ListIndexes(u"Table1", &indexes);
  EXPECT_EQ(s.code(), Status::Code::kCorruption) << s.ToString();
  EXPECT_EQ(s.message().rfind("damaged Access file: the index definitions of table Table1", 0), 0u)
      << s.message();
  ASSERT_TRUE(db->file().ListIndexes(u"table2", &indexes).ok());
  ASSERT_EQ(indexes.size(), 3u);
  EXPECT_EQ(indexes[2].name, u"PrimaryKey");
  EXPECT_TRUE(indexes[2].primary_key && indexes[2].unique);
  EXPECT_EQ(indexes[2].keys, (std::vector<IndexInfo::Key>{{u"id", true}}));
  EXPECT_TRUE(indexes[0].foreign_key);  // kept for Table2Table1
  std::unique_ptr<PreparedStatement> st;
  ASSERT_TRUE(db->Prepare(u"SELECT * FROM Table1", &st).ok());
  std::unique_ptr<ResultSet> rs;
  ASSERT_TRUE(st->Execute({}, {}, &rs).ok());
  EXPECT_GT(rs->row_count(), 0u);
}

}  // namespace
}  // namespace herbal::driver::sql
