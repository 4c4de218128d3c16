// A stand-in for the program's start, for the test of folder names in
// Unit1Browsing_test: placed in a folder (as a hard link) and run from there,
// it registers the data source and builds the tree as the main window's show
// handler does, in a private ODBC configuration, and writes the tree as
// "category{herb,...}|..." (or "error: " and the message) on the first line
// of the file its argument names, then the user's odbc.ini.
#include <fstream>
#include <string>

#include "common/SysUtils.h"
#include "components/TApplication.h"
#include "program/Unit1.h"
#include "testing/herbal_fixture.h"

namespace {

std::string Shape(TTreeView* tree) {
  std::string out;
  for (int i = 0; i < tree->Items()->RootCount(); ++i) {
    TTreeNode* root = tree->Items()->Root(i);
    out += (i ? "|" : "") + root->Text();
    if (root->HasChildren()) {
      out += "{";
      for (int k = 0; k < root->Count(); ++k) out += (k ? "," : "") + root->Item(k)->Text();
      out += "}";
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  herbal::testing::OdbcSandbox sandbox;
  herbal::testing::RegisterOurDriver(sandbox);
  Application->Initialize();
  std::string result;
  {
    TFormPtr<TForm1> form = NewForm<TForm1>(Application, &Form1);
    try {
      form->ToolButton6Click(nullptr);
      form->ToolButton4Click(nullptr);
      result = Shape(form->TreeView1);
    } catch (const Exception& e) {
      result = "error: " + e.Message;
    }
  }
  std::ofstream(argv[1], std::ios::binary) << result << "\n" << sandbox.UserIniText();
  return 0;
}
