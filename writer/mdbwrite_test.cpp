#include "writer/mdbwrite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jet/header.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"
#include "writer/atomic_file.h"
#include "writer/schema_file.h"

namespace herbal::writer {
namespace {

using herbal::testing::CommandResult;
using herbal::testing::RunCommand;
using herbal::testing::TempDir;
using jet::JetHeader;
using jet::ReadJetHeader;

class MdbWriteTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, const std::string& contents) {
    std::ofstream(dir_.File(name), std::ios::binary) << contents;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_.File(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Run(std::vector<std::string> args, const OutputFileOpener& opener = AtomicFile::Open) {
    output_.clear();
    return RunMdbWrite(args, opener, &output_);
  }
  void PutValidSchema(const std::string& database_section = "") {
    Put("herbs.csv", "TYPE,药物名称\n解表药,麻黄\n");
    Put("db.schema", "# comment\n[database]\n" + database_section +
                         "\n[table EH_QORVA_CONTENT]\ncsv = herbs.csv\n"
                         "column = TYPE Text(50)\ncolumn = 药物名称 Text(50)\n");
  }
  TempDir dir_;
  std::string output_;
};

TEST_F(MdbWriteTest, OptionsOverrideTheSchema) {
  PutValidSchema("password = from-schema\nsort-order = 1033\ncreation-date = 2020-01-01\n");
  ASSERT_EQ(Run({dir_.File("db.schema"), dir_.File("a.mdb")}), 0) << output_;
  JetHeader header;
  ASSERT_TRUE(ReadJetHeader(Get("a.mdb"), &header).ok());
  EXPECT_EQ(header.password, u"from-schema");
  EXPECT_EQ(header.sort_order, 1033);
  EXPECT_EQ(header.creation_date, 43831.0);

  ASSERT_EQ(Run({"--password", "秘密", "--sort-order=2052", "--creation-date", "2021-06-01 12:00",
                 dir_.File("db.schema"), dir_.File("b.mdb")}),
            0)
      << output_;
  ASSERT_TRUE(ReadJetHeader(Get("b.mdb"), &header).ok());
  EXPECT_EQ(header.password, u"秘密");
  EXPECT_EQ(header.sort_order, 2052);
  EXPECT_EQ(header.creation_date, 44348.5);

  Put("pw", "031-47273916\n");
  ASSERT_EQ(Run({"--password-file", dir_.File("pw"), dir_.File("db.schema"), dir_.File("c.mdb")}),
            0)
      << output_;
  ASSERT_TRUE(ReadJetHeader(Get("c.mdb"), &header).ok());
  EXPECT_EQ(header.password, u"031-47273916");
}

TEST_F(MdbWriteTest, DefaultsWithoutDatabaseSection) {
  Put("t.csv", "V\nx\n");
  Put("db.schema", "[table T]\ncsv=t.csv\ncolumn=V Text(1)\n");
  ASSERT_EQ(Run({dir_.File("db.schema"), dir_.File("a.mdb")}), 0) << output_;
  JetHeader header;
  ASSERT_TRUE(ReadJetHeader(Get("a.mdb"), &header).ok());
  EXPECT_EQ(header.password, u"");
  EXPECT_EQ(header.sort_order, 2052);
  EXPECT_EQ(header.creation_date, 45292.0);
}

TEST_F(MdbWriteTest, SchemaErrorsNameFileAndLine) {
  struct Case {
    std::string schema, message;
  };
  const Case cases[] = {
      {"[table T]\ncsv = t.csv\ncolumn = A Txt(5)\n",
       ":3: unknown column type \"Txt(5)\" (Text(n) with n from 1 to 255, Memo, Byte, Integer, "
       "Long, Single, Double, Currency, Date/Time or Yes/No)"},
      {"[table T]\ncsv = t.csv\ncolumn = A Memo\ncolumn = a Long\n",
       ":4: duplicate column name \"a\" (column 1 is \"A\")"},
      {"[table T]\ncolumn = A Memo\n", ":1: table \"T\" has no csv file"},
      {"[table T]\ncsv = t.csv\n", ":1: table \"T\" has no column"},
      {"[database]\nsort-order = 1041\n",
       ":2: sort order \"1041\" is not supported (2052 Chinese PRC or 1033 General)"},
      {"[database]\ncreation-date = 2024-02-30\n",
       ":2: creation date \"2024-02-30\" is not YYYY-MM-DD, YYYY-MM-DD HH:MM or "
       "YYYY-MM-DD HH:MM:SS"},
      {"[database]\ncolour = red\n",
       ":2: unknown database key \"colour\" (password, sort-order, creation-date)"},
      {"csv = t.csv\n", ":1: key outside a section"},
      {"[tables T]\n", ":1: unknown section [tables T] ([database] or [table NAME])"},
      {"[table T]\nthis line\n", ":2: expected key = value"},
      {"[table T]\n[table t]\n", ":2: duplicate table name \"t\" (line 1 is \"T\")"},
      {"# nothing\n", ":1: no table"},
      {"[table T]\ncsv = missing.csv\ncolumn = A Memo\n", ""},  // messages checked below
      {"[table T]\ncsv = .\ncolumn = A Memo\n", ""},
  };
  for (const Case& c : cases) {
    Put("db.schema", c.schema);
    EXPECT_EQ(Run({dir_.File("db.schema"), dir_.File("out.mdb")}), 1) << c.schema;
    if (!c.message.empty()) {
      EXPECT_EQ(output_, "mdbwrite: " + dir_.File("db.schema") + c.message + "\n") << c.schema;
    } else if (c.schema.find("missing") != std::string::npos) {
      EXPECT_EQ(output_, "mdbwrite: cannot read " + dir_.File("missing.csv") +
                             ": No such file or directory\n");
    } else {
      EXPECT_EQ(output_, "mdbwrite: cannot read " + dir_.File(".") + ": Is a directory\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("out.mdb"))) << c.schema;
  }
}

TEST_F(MdbWriteTest, UsageErrors) {
  PutValidSchema();
  const std::vector<std::string> cases[] = {
      {},
      {dir_.File("db.schema")},
      {"--colour", "red", dir_.File("db.schema"), "x.mdb"},
      {dir_.File("db.schema"), "x.mdb", "--password"},
      {"--password", "a", "--password-file", "f", dir_.File("db.schema"), "x.mdb"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(output_.find("usage: mdbwrite"), std::string::npos) << output_;
  }
  EXPECT_EQ(Run({"--sort-order", "9", dir_.File("db.schema"), dir_.File("x.mdb")}), 1);
  EXPECT_EQ(output_,
            "mdbwrite: --sort-order: sort order \"9\" is not supported (2052 Chinese PRC or 1033 "
            "General)\n");
  EXPECT_EQ(Run({"--help"}), 0);
}

TEST_F(MdbWriteTest, FailedWriteLeavesNoFile) {
  PutValidSchema();
  class RefusingFile : public OutputFile {
   public:
    Status WriteAt(uint64_t, std::string_view) override { return Status::IOError("no space"); }
    Status Commit() override { return Status::IOError("unreachable"); }
  };
  auto opener = [](const std::string&, std::unique_ptr<OutputFile>* file) {
    *file = std::make_unique<RefusingFile>();
    return Status::OK();
  };
  EXPECT_EQ(Run({dir_.File("db.schema"), dir_.File("out.mdb")}, opener), 1);
  EXPECT_EQ(output_, "mdbwrite: no space\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.mdb")));
}

TEST_F(MdbWriteTest, ARewrittenDatabaseKeepsItsMode) {
  PutValidSchema();
  struct Case {
    int before;  // -1: no file yet
    mode_t after;
  };
  const Case cases[] = {{-1, 0644}, {0600, 0600}, {0640, 0640}, {0644, 0644}};
  for (const Case& c : cases) {
    const std::string out = dir_.File("out.mdb");
    std::filesystem::remove(out);
    if (c.before >= 0) {
      Put("out.mdb", "old");
      ::chmod(out.c_str(), static_cast<mode_t>(c.before));
    }
    ASSERT_EQ(Run({dir_.File("db.schema"), out}), 0) << output_;
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after) << c.before;
  }
}

TEST_F(MdbWriteTest, InterruptedToolLeavesNoTemporaryFile) {
  const char* bin = std::getenv("HERBAL_BIN_DIR");
  if (!bin) GTEST_SKIP() << "HERBAL_BIN_DIR not set";
  // Enough rows that the tool is still writing when the signal comes.
  std::string csv = "TYPE,药物名称\n";
  for (int i = 0; i < 400000; ++i) csv += "解表药,麻黄" + std::to_string(i) + "\n";
  Put("herbs.csv", csv);
  Put("db.schema",
      "[table EH_QORVA_CONTENT]\ncsv = herbs.csv\ncolumn = TYPE Text(50)\n"
      "column = 药物名称 Text(50)\n");
  const std::string program = std::string(bin) + "/mdbwrite";
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    Put("out.mdb", "old");
    const std::string schema = dir_.File("db.schema"), out = dir_.File("out.mdb");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), schema.c_str(), out.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    auto temporary_files = [&] {
      int n = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        n += e.path().filename().string().find(".tmp-") != std::string::npos;
      }
      return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (temporary_files() == 0 && std::chrono::steady_clock::now() < deadline) {
      usleep(200);
    }
    ASSERT_EQ(temporary_files(), 1) << "the tool never started writing";
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the tool ended before the signal; give it more rows";
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(temporary_files(), 0);
    EXPECT_EQ(Get("out.mdb"), "old");
  }
}

TEST_F(MdbWriteTest, TheToolReportsOnStderr) {
  const char* bin = std::getenv("HERBAL_BIN_DIR");
  if (!bin) GTEST_SKIP() << "HERBAL_BIN_DIR not set";
  Put("t.csv", "V\ntoo long\n");
  Put("db.schema", "[table T]\ncsv=t.csv\ncolumn=V Text(3)\n");
  CommandResult r =
      RunCommand({std::string(bin) + "/mdbwrite", dir_.File("db.schema"), dir_.File("out.mdb")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "mdbwrite: " + dir_.File("t.csv") +
                       ":2: column 1 (V): value has 8 characters, more than the 3 of Text(3)\n");
}

}  // namespace
}  // namespace herbal::writer
