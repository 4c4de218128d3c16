// The main window: toolbar, category tree, detail pane and status bar; it
// owns the database connection for the whole run.
//
// Its handlers are attached by the constructor. FormShow runs the start-up
// steps before the window is on the screen; the handlers of the data source,
// the tree and the detail view are in Unit1Browsing.cpp. No handler catches:
// errors go to the application's default handler.
#ifndef HERBAL_PROGRAM_UNIT1_H_
#define HERBAL_PROGRAM_UNIT1_H_

#include <memory>

#include "components/TEdit.h"
#include "components/TForm.h"
#include "components/TImageList.h"
#include "components/TMemo.h"
#include "components/TPanel.h"
#include "components/TRzSplitter.h"
#include "components/TStatusBar.h"
#include "components/TToolBar.h"
#include "components/TToolButton.h"
#include "components/TTreeView.h"
#include "components/TXPBarMenu.h"
#include "components/TXPMenu.h"
#include "dataaccess/ADODB.h"

class TForm1 : public TForm {
 public:
  // Creates every component with its settings, then the connection. Throws
  // EOleSysError when the connection component cannot be created.
  explicit TForm1(TObject* Owner);
  ~TForm1() override;

  // Components, owned by the window.
  TToolBar* ToolBar1;
  TToolButton* ToolButton1;
  TToolButton* ToolButton2;
  TToolButton* ToolButton3;
  TToolButton* ToolButton5;
  TToolButton* ToolButton4;
  TToolButton* ToolButton6;
  TEdit* Edit1;
  TEdit* Edit2;
  TPanel* Panel1;
  TRzSplitter* RzSplitter1;
  TTreeView* TreeView1;
  TMemo* Memo1;
  TStatusBar* StatusBar1;
  TImageList* ImageList1;
  TADOConnection* ADOConnection1;
  TXPBarMenu* XPBarMenu1;
  TXPMenu* XPMenu1;

  // Event handlers.
  void ToolButton4Click(TObject* Sender);
  void ToolButton5Click(TObject* Sender);
  void TreeView1GetImageIndex(TObject* Sender, TTreeNode* Node);
  void TreeView1Click(TObject* Sender);
  void FormShow(TObject* Sender);
  void ToolButton6Click(TObject* Sender);
  void FormCreate(TObject* Sender);
  void ToolButton3Click(TObject* Sender);

 private:
  std::unique_ptr<TADOConnection> connection_;
};

// The main window, from the start of its construction to the end of the run.
extern TForm1* Form1;

#endif  // HERBAL_PROGRAM_UNIT1_H_
