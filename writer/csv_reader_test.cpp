#include "writer/csv_reader.h"

#include <gtest/gtest.h>

namespace herbal::writer {
namespace {

// Records as text: fields joined by '|', NULL as <null>.
std::vector<std::string> ReadAll(std::string_view text, Status* status) {
  CsvReader reader(text);
  std::vector<std::string> out;
  CsvRecord record;
  bool done = false;
  while ((*status = reader.Next(&record, &done)).ok() && !done) {
    std::string line;
    for (size_t i = 0; i < record.size(); ++i) {
      if (i > 0) line += '|';
      line += record[i] ? *record[i] : std::string("<null>");
    }
    out.push_back(line);
  }
  return out;
}

TEST(CsvReaderTest, ReadsRfc4180) {
  struct Case {
    std::string text;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"", {}},
      {"a,b\n", {"a|b"}},
      {"a,b", {"a|b"}},  // no final line end
      {"a,b\r\nc,d\r\n", {"a|b", "c|d"}},
      {",\"\",x\n", {"<null>||x"}},  // NULL, empty, text
      {"\n", {"<null>"}},            // a blank line is one NULL
      {"\"a,b\",\"say \"\"hi\"\"\"\n", {"a,b|say \"hi\""}},
      {"\"line\nbreak\",\"cr\r\nlf\"\n", {"line\nbreak|cr\r\nlf"}},
      {" a ,\tb\t\n", {" a |\tb\t"}},  // blanks are kept
      {"药,\"草\"\n", {"药|草"}},
  };
  for (const Case& c : cases) {
    Status s;
    EXPECT_EQ(ReadAll(c.text, &s), c.records) << c.text;
    EXPECT_TRUE(s.ok()) << c.text << ": " << s.ToString();
  }
}

TEST(CsvReaderTest, PointsAtTheError) {
  struct Case {
    std::string text;
    size_t line, field;
    std::string message;
  };
  const Case cases[] = {
      {"a\n\"b\nc", 2, 1, "quoted field is not closed"},
      {"a,b\"c\n", 1, 2, "quote inside a field that does not start with a quote"},
      {"a\nb,\"c\"d\n", 2, 2, "unexpected character after the closing quote"},
      {"a,\"x\ny\"\nb\rc\n", 3, 1, "carriage return without a line feed outside quotes"},
  };
  for (const Case& c : cases) {
    CsvReader reader(c.text);
    CsvRecord record;
    bool done = false;
    Status s;
    while ((s = reader.Next(&record, &done)).ok() && !done) {
    }
    EXPECT_EQ(s.message(), c.message) << c.text;
    EXPECT_EQ(reader.error_line(), c.line) << c.text;
    EXPECT_EQ(reader.error_field(), c.field) << c.text;
  }
}

TEST(CsvReaderTest, FieldLinesFollowQuotedBreaks) {
  CsvReader reader("h\n\"a\nb\nc\",d\ne\n");
  CsvRecord record;
  bool done = false;
  ASSERT_TRUE(reader.Next(&record, &done).ok());
  ASSERT_TRUE(reader.Next(&record, &done).ok());
  EXPECT_EQ(reader.record_line(), 2u);
  EXPECT_EQ(reader.field_line(0), 2u);
  EXPECT_EQ(reader.field_line(1), 4u);
  ASSERT_TRUE(reader.Next(&record, &done).ok());
  EXPECT_EQ(reader.record_line(), 5u);
}

}  // namespace
}  // namespace herbal::writer
