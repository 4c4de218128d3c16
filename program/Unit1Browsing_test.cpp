// The browsing handlers end to end: the main window's handlers, through the
// data-access layer, the real driver manager and our driver, on databases our
// writer puts beside this test executable (where the program looks for its
// database). The process runs in the C locale (see the test's ENV).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/SysUtils.h"
#include "common/unicode.h"
#include "components/TApplication.h"
#include "components/TreeOutlineLoader.h"
#include "herbal/shipped_password.h"
#include "program/Browsing.h"
#include "program/DataSource.h"
#include "program/Unit1.h"
#include "testing/herbal_fixture.h"

namespace herbal::testing {
namespace {

using program::DetailLabels;

AnsiString Gbk(std::u16string_view text) { return Utf16ToGb18030(text); }
AnsiString GbkFromUtf8(const std::string& text) { return Utf16ToGb18030(*Utf8ToUtf16(text)); }

// The tree as "text{children}" items, so that a test reads like the tree.
std::string Shape(TTreeNode* node) {
  std::string out = node->Text();
  if (node->HasChildren()) {
    out += "{";
    for (int i = 0; i < node->Count(); ++i) out += (i ? "," : "") + Shape(node->Item(i));
    out += "}";
  }
  return out;
}
std::string Shape(TTreeView* tree) {
  std::string out;
  for (int i = 0; i < tree->Items()->RootCount(); ++i) {
    if (i > 0) out += '|';
    out += Shape(tree->Items()->Root(i));
  }
  return out;
}

class BrowsingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application->Initialize(); }

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(OurDriverLibrary())) << OurDriverLibrary();
    RegisterOurDriver(sandbox_);
    directory_ = std::filesystem::path(program::ExecutablePath()).parent_path();
    database_ = directory_ / "TR_QORVA.mdb";
    settings_ = directory_ / "Project1.ini";
    std::filesystem::remove(settings_);
    std::filesystem::remove(database_);
  }

  void TearDown() override {
    form_.reset();
    std::filesystem::remove(settings_);
    std::filesystem::remove(database_);
  }

  // A new main window, its data source registered, on a database with these
  // tables (with the shipped password unless told otherwise).
  void Start(const std::vector<testing::FixtureTable>& tables,
             const std::string& password = kShippedDatabasePassword) {
    form_.reset();
    WriteHerbalDatabase(database_, tables, password);
    form_ = NewForm<TForm1>(Application, &Form1);
    form_->ToolButton6Click(nullptr);
  }

  TTreeView* Tree() { return form_->TreeView1; }

  // Selects the node at `path` (root index, then child indices) and clicks.
  void Click(std::initializer_list<int> path) {
    TTreeNode* node = nullptr;
    for (int index : path) node = node ? node->Item(index) : Tree()->Items()->Root(index);
    ASSERT_NE(node, nullptr);
    Tree()->SetSelected(node);
    form_->TreeView1Click(nullptr);
  }

  std::string Build() {
    try {
      form_->ToolButton4Click(nullptr);
    } catch (const Exception& e) {
      return "error: " + e.Message;
    }
    return Shape(Tree());
  }

  OdbcSandbox sandbox_;
  std::filesystem::path directory_, database_, settings_;
  TFormPtr<TForm1> form_;
};

HerbRow Herb(const std::string& type, const std::string& name) { return {type, name, {}}; }

TEST_F(BrowsingTest, RegistrationWritesTheDataSourceAndTheConnectionString) {
  Start({CategoryTable({"a"})});
  EXPECT_EQ(form_->ADOConnection1->ConnectionString,
            u"Provider=MSDASQL.1;Persist Security Info=False;Data Source=TRQORVA");
  EXPECT_FALSE(form_->ADOConnection1->Connected());
  std::string ini = sandbox_.UserIniText();
  EXPECT_NE(ini.find("[TRQORVA]"), std::string::npos) << ini;
  EXPECT_NE(ini.find(database_.string()), std::string::npos) << ini;
}

TEST_F(BrowsingTest, TreeHoldsCategoriesAndHerbsInDatabaseOrder) {
  Start({CategoryTable({"乙", "甲", " \t空\r\n", "乙"}),
         ContentTable({Herb("甲", "b草"), Herb("甲", "a草 \t"), Herb("乙", "丙"),
                       Herb("无", "stray"), Herb("空", "x")})});
  // 甲 (BC D7) sorts before 乙 (D2 D2); " \t空\r\n" before both; 乙 twice.
  EXPECT_EQ(Build(), GbkFromUtf8("空{x}|甲{a草,b草}|乙{丙}|乙{丙}"));
  EXPECT_TRUE(Tree()->Visible());
  EXPECT_TRUE(form_->ADOConnection1->Connected());
  for (int i = 0; i < Tree()->Items()->Count(); ++i) {
    EXPECT_FALSE(Tree()->Items()->Item(i)->Expanded());
  }
}

TEST_F(BrowsingTest, EmptyTablesAndCategoriesWithoutHerbs) {
  Start({CategoryTable({}), ContentTable({Herb("a", "x")})});
  LoadTreeFromOutline(*Tree()->Items(), "old");
  EXPECT_EQ(Build(), "");
  EXPECT_TRUE(Tree()->Visible());

  // A NULL category is a root with an empty text; NULL and blank herb names
  // are children with empty texts.
  Start({CategoryTable({"a", std::nullopt}),
         ContentTable({{"a", std::nullopt, {}}, Herb("a", " ")})});
  EXPECT_EQ(Build(), "|a{,}");
}

TEST_F(BrowsingTest, LineBreaksInsideNamesSplitTheirLines) {
  Start({CategoryTable({"A\r\nB"}), ContentTable({Herb("A\r\nB", "x\ny"), Herb("A\r\nB", "z")})});
  EXPECT_EQ(Build(), "A|B{x}|y{z}");

  Start({CategoryTable({"A\n\t\tB", "C"}), ContentTable({Herb("C", "c")})});
  LoadTreeFromOutline(*Tree()->Items(), "old");
  EXPECT_EQ(Build(), "error: Invalid level (2) for item \"B\"");
  EXPECT_EQ(Shape(Tree()), "A");  // the nodes before the failing line stay
  EXPECT_FALSE(Tree()->Visible());
}

TEST_F(BrowsingTest, ImageIndexFollowsChildrenAndExpansion) {
  Start({CategoryTable({"a", "b"}), ContentTable({Herb("a", "x")})});
  Build();
  TTreeNode* a = Tree()->Items()->Root(0);
  TTreeNode* b = Tree()->Items()->Root(1);
  auto image = [&](TTreeNode* node) {
    form_->TreeView1GetImageIndex(Tree(), node);
    return node->ImageIndex();
  };
  EXPECT_EQ(image(a), 0);
  EXPECT_EQ(image(b), 2);
  EXPECT_EQ(image(a->Item(0)), 2);
  a->SetExpanded(true);
  EXPECT_EQ(image(a), 1);
  a->SetExpanded(false);
  EXPECT_EQ(image(a), 0);
  EXPECT_EQ(a->SelectedIndex(), 0);
}

TEST_F(BrowsingTest, ReadFailuresLeaveTheTreeHiddenAndUnchanged) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& database,
                       const std::filesystem::path& settings)>
        arrange;
    std::string expected;  // the message the error shows
  };
  const Case cases[] = {
      // The driver's messages in Chinese, as the window is (the data-access
      // layer asks the driver for them), in the program's code page.
      {"missing file", [](auto& database, auto&) { std::filesystem::remove(database); },
       GbkFromUtf8("[Herbal][Access Driver]找不到数据库文件：" + database_.string())},
      {"wrong password",
       [](auto&, auto& settings) { std::ofstream(settings) << "[Database]\nPassword=nope\n"; },
       GbkFromUtf8("[Herbal][Access Driver]数据库密码错误")},
      {"not an Access file",
       [](auto& database, auto&) { std::ofstream(database) << "just some text\n"; },
       GbkFromUtf8(
           "[Herbal][Access Driver]不是 Access 文件：第 0 页只有 15 字节，至少应有 160 字节")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_.reset();
    WriteHerbalDatabase(database_, {CategoryTable({"a"}), ContentTable({})},
                        kShippedDatabasePassword);
    c.arrange(database_, settings_);
    form_.reset();
    form_ = NewForm<TForm1>(Application, &Form1);
    form_->ToolButton6Click(nullptr);
    LoadTreeFromOutline(*Tree()->Items(), "old\r\n\tnode");
    std::string result = Build();
    EXPECT_EQ(result, "error: " + c.expected);
    EXPECT_EQ(result.find("nope"), std::string::npos) << result;
    if (*kShippedDatabasePassword != '\0') {
      EXPECT_EQ(result.find(program::DefaultDatabasePassword()), std::string::npos) << result;
    }
    EXPECT_EQ(Shape(Tree()), "old{node}");
    EXPECT_FALSE(Tree()->Visible());
    EXPECT_FALSE(form_->ADOConnection1->Connected());
    std::filesystem::remove(settings_);
  }
}

TEST_F(BrowsingTest, MissingHerbTableFailsAfterTheCategoriesWithNothingChanged) {
  Start({CategoryTable({"a"})});
  LoadTreeFromOutline(*Tree()->Items(), "old");
  EXPECT_EQ(Build().rfind("error: ", 0), 0u);
  EXPECT_EQ(Shape(Tree()), "old");
  EXPECT_FALSE(Tree()->Visible());
}

// The Detail text a herb shows, with `values` (UTF-8) in section order and
// section 6 given as one value.
AnsiString Detail(const std::vector<std::string>& sections) {
  AnsiString text;
  for (size_t i = 0; i < 12; ++i) {
    if (i > 0) text += "\r\n\r\n";
    text += DetailLabels()[i] + GbkFromUtf8(sections[i]);
  }
  return text;
}

TEST_F(BrowsingTest, ClickOnAHerbShowsItsEntry) {
  HerbRow full{"it's", "say \"𠀀\"", {}};
  const char* details[12] = {" 类\t",  "Radix", "别", "来",     "形1 ", "\r\n形2",
                             "长\n地", "采",    "化", "　性　", "功",   "注\r\n"};
  for (size_t i = 0; i < 12; ++i) full.details[i] = details[i];
  HerbRow nulls{"it's", "nulls", {}};
  nulls.details[5] = "only-second";
  HerbRow padded{"it's", "padded ", {}};  // stored with a blank: no row matches it
  Start({CategoryTable({"it's"}), ContentTable({full, nulls, padded})});
  ASSERT_EQ(Build(), GbkFromUtf8("it's{nulls,padded,say \"𠀀\"}"));

  Click({0, 2});
  EXPECT_EQ(form_->Edit1->Text(), "it's");
  EXPECT_EQ(form_->Edit2->Text(), GbkFromUtf8("say \"𠀀\""));
  EXPECT_EQ(form_->Memo1->Text(), Detail({"say \"𠀀\"", "类", "Radix", "别", "来", "形1形2",
                                          "长\n地", "采", "化", "　性　", "功", "注"}));

  Click({0, 0});
  EXPECT_EQ(form_->Memo1->Text(),
            Detail({"nulls", "", "", "", "", "only-second", "", "", "", "", "", ""}));

  Click({0, 1});
  EXPECT_EQ(form_->Memo1->Text().size(), 212u);
  EXPECT_EQ(form_->Memo1->Text(), Detail(std::vector<std::string>(12)));
}

TEST_F(BrowsingTest, ClicksThatReadNothing) {
  Start({CategoryTable({"Case", "Same"}),
         ContentTable({Herb("Same", "Same"), Herb("Case", "CASE")})});
  ASSERT_EQ(Build(), "Case{CASE}|Same{Same}");
  form_->Memo1->SetText("before");
  form_->TreeView1Click(nullptr);  // nothing selected
  EXPECT_EQ(form_->Edit1->Text(), "Edit1");
  Click({1});  // a category
  EXPECT_EQ(form_->Edit1->Text(), "Same");
  EXPECT_EQ(form_->Edit2->Text(), "Same");
  Click({1, 0});  // the herb named like its category
  EXPECT_EQ(form_->Edit2->Text(), "Same");
  EXPECT_EQ(form_->Memo1->Text(), "before");
  Click({0, 0});  // differs in letter case only: read and shown
  EXPECT_EQ(form_->Memo1->Text().substr(14, 4), "CASE");
}

TEST_F(BrowsingTest, MissingColumnStopsTheReadAndKeepsThePane) {
  std::vector<std::string> columns = ContentColumnNames();
  columns.erase(columns.begin() + 8);   // 生长地
  columns.erase(columns.begin() + 12);  // 附注, after it: the first missing one is named
  Start({CategoryTable({"a"}), ContentTable({Herb("a", "x")}, columns)});
  Build();
  form_->Memo1->SetText("before");
  try {
    Click({0, 0});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Field '" + Gbk(u"生长地") + "' not found");
  }
  EXPECT_EQ(form_->Memo1->Text(), "before");
  EXPECT_EQ(form_->Edit2->Text(), "x");
}

// The program in folders of awkward names, made on disk: a stand-in for its
// start (program/testing/start_in_folder.cpp) is linked into each folder,
// with a database beside it, and run from there.
TEST(FolderNamesTest, TheProgramUsesTheFolderItRunsFromOrRefusesIt) {
  const std::filesystem::path helper =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "start_in_folder";
  ASSERT_TRUE(std::filesystem::exists(helper)) << helper;
  const std::filesystem::path base = helper.parent_path() / ("folders." + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  // A database in the parent folder, which a folder name must never lead to.
  WriteHerbalDatabase(base / "TR_QORVA.mdb", {CategoryTable({"parent"}), ContentTable({})},
                      kShippedDatabasePassword);
  const std::string refused =
      "error: " + Gbk(u"程序所在文件夹的名称含有换行符或分号（;），无法登记数据源 TRQORVA。"
                      u"请把程序放到名称中没有这两种字符的文件夹里再启动");
  struct Case {
    const char* what;
    std::string folder;
    std::string tree;
  };
  const Case cases[] = {
      {"UTF-8", "草药", "own{x}"},
      {"GBK bytes, as unpacked from a Chinese Windows archive", "\xB2\xDD\xD2\xA9", "own{x}"},
      {"Latin-1 café", "caf\xE9", "own{x}"},
      {"a lead byte before the separator", "x\x81", "own{x}"},
      {"line break", "a\n[Evil]\nDriver=/tmp/evil.so", refused},
      {"semicolon", "a;PWD=1", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = base / c.folder;
    std::filesystem::create_directories(folder);
    std::filesystem::create_hard_link(helper, folder / "Project1");
    WriteHerbalDatabase(folder / "TR_QORVA.mdb",
                        {CategoryTable({"own"}), ContentTable({Herb("own", "x")})},
                        kShippedDatabasePassword);
    const std::string result_file = (base / "result.txt").string();
    const std::string program = (folder / "Project1").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), result_file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(result_file, std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tree = ini.substr(0, ini.find('\n'));
    ini.erase(0, tree.size() + 1);
    EXPECT_EQ(tree, c.tree);
    if (c.tree == refused) {
      EXPECT_EQ(ini, "");  // nothing registered
    } else {
      EXPECT_NE(ini.find("DBQ=" + folder.string() + "/TR_QORVA.mdb\n"), std::string::npos) << ini;
    }
    std::filesystem::remove(result_file);
  }
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace herbal::testing
