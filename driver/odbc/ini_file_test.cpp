#include "driver/odbc/ini_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace herbal::odbc {
namespace {

std::vector<KeywordValue> Pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
  std::vector<KeywordValue> pairs;
  for (const auto& [k, v] : list) pairs.push_back({k, v});
  return pairs;
}

TEST(IniTextTest, EditsOneSectionAndKeepsEveryOtherLine) {
  const std::string file =
      "# written by hand\n"
      "[Other]\n"
      "Driver=x\n"
      "; the program's source\n"
      "[trqorva]\n"
      "  Driver = old\n"
      "# keep me\n"
      "DBQ=/old.mdb\n"
      "\n"
      "[Last]\n"
      "Key=1";  // no line end at the end of the file
  struct Case {
    const char* what;
    std::function<void(IniText*)> edit;
    std::string expected;
  };
  const Case cases[] = {
      {"replace in place, name without regard to case",
       [](IniText* ini) {
         ini->ReplaceSection("TRQORVA", Pairs({{"Driver", "d"}, {"PWD", "p"}}));
       },
       "# written by hand\n[Other]\nDriver=x\n; the program's source\n[trqorva]\nDriver=d\nPWD=p\n"
       "# keep me\n\n[Last]\nKey=1"},
      {"add at the end, after a blank line",
       [](IniText* ini) {
         ini->ReplaceSection("New", Pairs({{"Driver", "d"}}));
       },
       file + "\n\n[New]\nDriver=d\n"},
      {"change one key, add another after the last key",
       [](IniText* ini) {
         ini->SetKeys("TRQORVA", Pairs({{"dbq", "/new.mdb"}, {"PWD", "p"}}));
       },
       "# written by hand\n[Other]\nDriver=x\n; the program's source\n[trqorva]\n  Driver = old\n"
       "# keep me\ndbq=/new.mdb\nPWD=p\n\n[Last]\nKey=1"},
      {"a key added to the last section, which has no line end",
       [](IniText* ini) {
         ini->SetKeys("Last", Pairs({{"Two", "2"}}));
       },
       file + "\nTwo=2\n"},
      {"remove: header, keys and the comments between them",
       [](IniText* ini) { ini->RemoveSection("TRQORVA"); },
       "# written by hand\n[Other]\nDriver=x\n; the program's source\n\n[Last]\nKey=1"},
  };
  for (const Case& c : cases) {
    IniText ini(file);
    c.edit(&ini);
    EXPECT_EQ(ini.text(), c.expected) << c.what;
  }
}

TEST(IniTextTest, ReplaceDropsLaterSectionsOfTheSameName) {
  IniText ini("[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n[C]\n");
  EXPECT_TRUE(ini.HasSection("a"));
  EXPECT_FALSE(ini.HasSection("D"));
  ini.ReplaceSection("A", Pairs({{"k", "4"}}));
  EXPECT_EQ(ini.text(), "[A]\nk=4\n[B]\nk=2\n[C]\n");
}

TEST(IniTextTest, PairsThatWouldNotReadBackAreRefused) {
  struct Case {
    KeywordValue pair;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {{"DBQ", "/opt/" + std::string(980, 'a') + "/x"}, ""},
      {{"DBQ", "/opt/" + std::string(990, 'a') + "/x"},
       "the value of DBQ is too long for odbc.ini (a line of 1002 bytes; at most 999)"},
      {{"DBQ", "/opt/a\n[Evil]\nDriver=/tmp/x.so"},
       "the value of DBQ holds a line break, which odbc.ini cannot keep"},
      {{"PWD", "a\rb"}, "the value of PWD holds a line break, which odbc.ini cannot keep"},
      {{"K\nX", "v"}, "a keyword holds a line break, which odbc.ini cannot keep"},
  };
  for (const Case& c : cases) {
    herbal::Status s = CheckIniPair(c.pair);
    EXPECT_EQ(s.message(), c.message) << c.pair.value.size();
    EXPECT_EQ(s.message().find("Evil"), std::string::npos);
  }
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "herbal-ini-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "odbc.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t Mode(const std::filesystem::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(IniFileTest, ModeIsForcedOrKept) {
  auto add = [](IniText* ini) {
    ini->ReplaceSection("S", {{"PWD", "p"}});
    return herbal::Status::OK();
  };
  ASSERT_TRUE(UpdateIniFile(path_, false, 0, 1000, add).ok());
  EXPECT_EQ(Mode(path_), 0644u);  // a new file not forced
  ::chmod(path_.c_str(), 0640);
  ASSERT_TRUE(UpdateIniFile(path_, false, 0, 1000, add).ok());
  EXPECT_EQ(Mode(path_), 0640u);
  ASSERT_TRUE(UpdateIniFile(path_, true, 0600, 1000, add).ok());
  EXPECT_EQ(Mode(path_), 0600u);
  EXPECT_EQ(Read(path_), "[S]\nPWD=p\n");
  // Only the file remains: no lock file, no temporary file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"odbc.ini"}));
}

// The lock is the file's own, and a writer renames a new file over it: those
// waiting for the old one take the lock again on the new one, so that
// writers at once keep each other's sections. A failed edit of a missing
// file leaves no file behind.
TEST_F(IniFileTest, WritersAtOnceKeepEachOthersSectionsAndLeaveNoLockFile) {
  herbal::Status refused = UpdateIniFile(
      path_, true, 0600, 1000, [](IniText*) { return herbal::Status::InvalidArgument("no"); });
  EXPECT_EQ(refused.message(), "no");
  EXPECT_TRUE(Names().empty());

  constexpr int kWriters = 8, kSectionsEach = 15;
  auto SectionName = [](int writer, int i) {
    std::string name(1, 'W');
    name.append(std::to_string(writer)).append(1, '_').append(std::to_string(i));
    return name;
  };
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kSectionsEach; ++i) {
        const std::string name = SectionName(w, i);
        herbal::Status s = UpdateIniFile(path_, true, 0600, 10000, [&](IniText* ini) {
          ini->ReplaceSection(name, {{"k", "v"}});
          return herbal::Status::OK();
        });
        if (!s.ok()) ++failures;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string text = Read(path_);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kSectionsEach; ++i) {
      const std::string header = '[' + SectionName(w, i) + "]\n";
      EXPECT_NE(text.find(header), std::string::npos) << header;
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"odbc.ini"}));
}

TEST_F(IniFileTest, ALinkStaysALinkAndAFailedEditChangesNothing) {
  const auto real = dir_ / "dotfiles-odbc.ini";
  std::ofstream(real) << "[Keep]\nk=1\n";
  std::filesystem::create_symlink(real, path_);
  ASSERT_TRUE(UpdateIniFile(path_, true, 0600, 1000, [](IniText* ini) {
                ini->ReplaceSection("S", {{"k", "2"}});
                return herbal::Status::OK();
              }).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(Read(real), "[Keep]\nk=1\n\n[S]\nk=2\n");

  herbal::Status refused = UpdateIniFile(path_, true, 0600, 1000, [](IniText* ini) {
    ini->RemoveSection("Keep");
    return herbal::Status::InvalidArgument("no");
  });
  EXPECT_EQ(refused.message(), "no");
  EXPECT_EQ(Read(real), "[Keep]\nk=1\n\n[S]\nk=2\n");
}

TEST_F(IniFileTest, AHeldLockIsWaitedForThenReported) {
  std::ofstream(path_) << "[Keep]\nk=1\n";
  int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // flock locks belong to the open file, so another open in this process
  // waits as another process would.
  herbal::Status s = UpdateIniFile(path_, true, 0600, 50, [](IniText*) {
    ADD_FAILURE() << "edited without the lock";
    return herbal::Status::OK();
  });
  EXPECT_EQ(s.code(), herbal::Status::Code::kIOError);
  EXPECT_NE(s.message().find("another program is changing"), std::string::npos) << s.message();
  ::close(fd);
  EXPECT_TRUE(
      UpdateIniFile(path_, true, 0600, 50, [](IniText*) { return herbal::Status::OK(); }).ok());
}

}  // namespace
}  // namespace herbal::odbc
