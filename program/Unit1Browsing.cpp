// The main window's handlers of the data source, the category tree and the
// herb detail view. Nothing here catches an error: an exception ends the
// handler at the step that failed, and the query objects, held by
// unique_ptr, are released on every path.
#include <odbcinst.h>

#include <array>
#include <memory>
#include <vector>

#include "common/SysUtils.h"
#include "components/TreeOutlineLoader.h"
#include "dataaccess/ADODB.h"
#include "dataaccess/OdbcInstaller.h"
#include "program/Browsing.h"
#include "program/DataSource.h"
#include "program/Unit1.h"

using herbal::program::CategoryLines;
using herbal::program::DetailColumns;
using herbal::program::kDetailColumnCount;
using herbal::program::Trimmed;

namespace {

const AnsiString& HerbNameColumn() { return DetailColumns()[0]; }  // 药物名称

const AnsiString& HerbsOfCategorySql() {
  static const AnsiString sql = herbal::Utf16ToGb18030(
      u"Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称");
  return sql;
}

const AnsiString& HerbEntrySql() {
  static const AnsiString sql =
      herbal::Utf16ToGb18030(u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?");
  return sql;
}

}  // namespace

void TForm1::ToolButton6Click(TObject* /*Sender*/) {
  // The directory stays in the file system's bytes, so the driver opens the
  // folder the program lies in whatever the encoding of its name.
  std::string directory = herbal::program::DatabaseDirectory(herbal::program::ExecutablePath());
  auto attributes = herbal::program::DataSourceAttributes(
      directory, herbal::program::DatabasePassword(herbal::program::SettingsFile()));
  // Unattended: the parent-window value is neither null nor one of our
  // windows, and the result is not examined. A failure shows when the
  // connection opens.
  herbal::dataaccess::ConfigDataSource(reinterpret_cast<HWND>(1), ODBC_ADD_DSN,
                                       herbal::program::kAccessDriverName, attributes);
  ADOConnection1->ConnectionString = herbal::program::kConnectionString;
}

void TForm1::ToolButton4Click(TObject* /*Sender*/) {
  auto categories = std::make_unique<TADOQuery>(ADOConnection1);
  auto herbs = std::make_unique<TADOQuery>(ADOConnection1);
  TreeView1->Hide();
  categories->SQL = "Select TYPE From EH_QORVA_TYPE order by TYPE ";
  categories->Open();
  herbs->SQL = HerbsOfCategorySql();
  std::vector<CategoryLines> outline;
  for (; !categories->Eof(); categories->Next()) {
    CategoryLines category{Trimmed(categories->FieldByName("TYPE")->AsString), {}};
    herbs->Close();
    herbs->Parameters = {{category.category}};
    herbs->Open();
    for (; !herbs->Eof(); herbs->Next()) {
      category.herbs.push_back(Trimmed(herbs->FieldByName(HerbNameColumn())->AsString));
    }
    outline.push_back(std::move(category));
  }
  // Every row is read: only now do the nodes change.
  LoadTreeFromOutline(*TreeView1->Items(), herbal::program::OutlineText(outline));
  TreeView1->Show();
}

void TForm1::TreeView1GetImageIndex(TObject* /*Sender*/, TTreeNode* Node) {
  if (Node->HasChildren()) {
    Node->SetImageIndex(Node->Expanded() ? 1 : 0);
  } else {
    Node->SetImageIndex(2);
  }
}

void TForm1::TreeView1Click(TObject* /*Sender*/) {
  if (TreeView1->Items()->Count() == 0) return;
  TTreeNode* selected = TreeView1->Selected();
  if (selected == nullptr) return;
  TTreeNode* root = selected;
  while (root->Parent() != nullptr) root = root->Parent();
  Edit1->SetText(root->Text());
  Edit2->SetText(selected->Text());
  if (Edit1->Text() == Edit2->Text()) return;  // a category, or a herb named like it

  auto query = std::make_unique<TADOQuery>(ADOConnection1);
  query->SQL = HerbEntrySql();
  query->Parameters = {{Trimmed(Edit1->Text())}, {Trimmed(Edit2->Text())}};
  query->Open();
  std::array<AnsiString, kDetailColumnCount> values;
  for (size_t i = 0; i < kDetailColumnCount; ++i) {
    values[i] = Trimmed(query->FieldByName(DetailColumns()[i])->AsString);
  }
  Memo1->SetText(herbal::program::DetailText(values));
}
