#include "program/Unit1.h"

#include "common/SysUtils.h"
#include "components/ClassicLook.h"
#include "components/QtText.h"
#include "components/TApplication.h"
#include "herbal/version.h"
#include "program/Maker.h"
#include "program/ProgramIcon.h"
#include "program/Unit2.h"
#include "program/pictures/exit_door.xpm"
#include "program/pictures/folder.xpm"
#include "program/pictures/green_plus.xpm"
#include "program/pictures/list_page_plus.xpm"
#include "program/pictures/pencil_pad.xpm"
#include "program/pictures/question_bubble.xpm"
#include "program/pictures/test_tubes.xpm"

TForm1* Form1 = nullptr;

namespace {

using herbal::Utf16ToGb18030;

const std::u16string kCaption = u"Tavrel软件--Qorva大全";
const std::u16string kVersion = std::u16string(u"V") + herbal::kVersionUtf16;

TToolButton* NewButton(TToolBar* toolbar, const std::u16string& caption, int picture) {
  auto* button = new TToolButton(toolbar);
  button->SetCaption(Utf16ToGb18030(caption));
  button->SetImageIndex(picture);
  return button;
}

}  // namespace

TForm1::TForm1(TObject* Owner) : TForm(Owner), connection_(std::make_unique<TADOConnection>()) {
  SetBounds(132, 152, 749, 546);
  SetCaption(Utf16ToGb18030(kCaption));
  SetIcon(herbal::program::ProgramIconXpm());

  ImageList1 = new TImageList(this, 16, 16);
  for (const char* const* picture :
       {list_page_plus_xpm, pencil_pad_xpm, folder_xpm, question_bubble_xpm, green_plus_xpm,
        exit_door_xpm, test_tubes_xpm}) {
    ImageList1->Add(picture);
  }

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetBounds(0, 0, ClientWidth(), 38);
  ToolBar1->SetAlign(alTop);
  ToolBar1->SetButtonSize(73, 36);
  ToolBar1->SetImages(ImageList1);
  ToolBar1->setAccessibleName(ToQString(Utf16ToGb18030(u"工具栏")));
  ToolButton1 = NewButton(ToolBar1, u"查询", 3);
  ToolButton2 = NewButton(ToolBar1, u"维护", 4);
  ToolButton3 = NewButton(ToolBar1, u"    关于    ", 6);
  ToolButton3->SetAutoSize(true);
  ToolButton3->OnClick = Bind(this, &TForm1::ToolButton3Click);
  ToolButton5 = NewButton(ToolBar1, u"退出", 5);
  ToolButton5->OnClick = Bind(this, &TForm1::ToolButton5Click);
  ToolButton4 = NewButton(ToolBar1, u"产生目录树", 3);
  ToolButton4->SetVisible(false);
  ToolButton4->OnClick = Bind(this, &TForm1::ToolButton4Click);
  ToolButton6 = NewButton(ToolBar1, u"创建ACCESS", 4);
  ToolButton6->SetVisible(false);
  ToolButton6->OnClick = Bind(this, &TForm1::ToolButton6Click);
  Edit1 = new TEdit(ToolBar1);
  Edit1->SetBounds(0, 0, 66, 36);
  Edit1->SetText("Edit1");
  Edit1->SetVisible(false);
  Edit2 = new TEdit(ToolBar1);
  Edit2->SetBounds(0, 0, 72, 36);
  Edit2->SetText("Edit2");
  Edit2->SetVisible(false);

  StatusBar1 = new TStatusBar(this);
  StatusBar1->SetBounds(0, 0, ClientWidth(), 19);
  StatusBar1->SetAlign(alBottom);
  StatusBar1->AddPanel()->Width = 100;
  TStatusPanel* maker = StatusBar1->AddPanel();
  maker->Width = 600;
  maker->Alignment = taCenter;
  maker->BiDiMode = bdRightToLeft;
  maker->Text = Utf16ToGb18030(std::u16string(herbal::program::kMakerName) + u"  电话：" +
                               herbal::program::kMakerTelephone + u"  网址：" +
                               herbal::program::kMakerWebAddress);
  StatusBar1->AddPanel()->Width = 100;

  Panel1 = new TPanel(this);
  Panel1->SetBevelOuter(bvRaised);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetAlign(alClient);

  RzSplitter1 = new TRzSplitter(Panel1);
  RzSplitter1->SetPosition(204);
  RzSplitter1->SetAlign(alClient);

  TreeView1 = new TTreeView(RzSplitter1->UpperLeft());
  TreeView1->setFont(SongFont(13));
  TreeView1->SetImages(ImageList1);
  TreeView1->SetIndent(19);
  TreeView1->SetHideSelection(true);
  TreeView1->setAccessibleName(ToQString(Utf16ToGb18030(u"药物分类")));
  TreeView1->OnClick = Bind(this, &TForm1::TreeView1Click);
  TreeView1->OnGetImageIndex = Bind(this, &TForm1::TreeView1GetImageIndex);
  TreeView1->SetAlign(alClient);

  Memo1 = new TMemo(RzSplitter1->LowerRight());
  Memo1->setFont(SongFont(13));
  Memo1->SetReadOnly(true);
  Memo1->SetWordWrap(true);
  Memo1->SetScrollBars(ssNone);
  Memo1->SetText("Memo1");
  Memo1->setAccessibleName(ToQString(Utf16ToGb18030(u"药物详情")));
  Memo1->SetAlign(alClient);

  ADOConnection1 = connection_.get();
  ADOConnection1->Provider = u"MSDASQL.1";

  XPBarMenu1 = new TXPBarMenu(this);
  XPBarMenu1->Active = true;
  XPBarMenu1->AutoDetect = true;
  XPBarMenu1->SideBarCaption = Utf16ToGb18030(kCaption);
  XPMenu1 = new TXPMenu(this);
  XPMenu1->Active = false;

  OnCreate = Bind(this, &TForm1::FormCreate);
  OnShow = Bind(this, &TForm1::FormShow);
}

TForm1::~TForm1() = default;

void TForm1::ToolButton5Click(TObject* /*Sender*/) { Application->Terminate(); }

void TForm1::FormShow(TObject* /*Sender*/) {
  Memo1->Clear();
  ToolButton6->Click();
  ToolButton4->Click();
  SetCaption(Utf16ToGb18030(kCaption + kVersion));
}

void TForm1::FormCreate(TObject* /*Sender*/) {
  SetBorderStyle(bsSingle);
  SetWindowState(wsNormal);
  SetPosition(poMainFormCenter);
  SetFormStyle(fsNormal);
}

void TForm1::ToolButton3Click(TObject* /*Sender*/) {
  TFormPtr<TForm2> dialog = NewForm<TForm2>(Application, &Form2);
  dialog->SetCaption(Utf16ToGb18030(u"关于"));
  dialog->ShowModal();
}
