#include "program/Unit2.h"

#include "common/SysUtils.h"
#include "components/ClassicLook.h"
#include "components/QtText.h"
#include "program/Maker.h"
#include "program/ProgramIcon.h"
#include "program/pictures/close_button.xpm"

TForm2* Form2 = nullptr;

namespace {

AnsiString NoticeText() {
  using namespace herbal::program;
  const std::u16string text = std::u16string(u"本软件为免费软件，欢迎使用和传播。\r\n") + u"\r\n" +
                              u"开发商：" + kMakerName + u"\r\n" + u"电  话：" + kMakerTelephone +
                              u"\r\n" + u"网  址：" + kMakerWebAddress;
  return herbal::Utf16ToGb18030(text);
}

}  // namespace

TForm2::TForm2(TObject* Owner) : TForm(Owner) {
  SetBounds(0, 0, 392, 210);
  SetCaption(herbal::Utf16ToGb18030(u"关于"));
  SetIcon(herbal::program::ProgramIconXpm());

  Panel1 = new TPanel(this);
  Panel1->SetBevelOuter(bvRaised);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetAlign(alClient);

  Memo1 = new TMemo(Panel1);
  Memo1->SetBounds(56, 21, 273, 105);
  Memo1->setFont(SongFont(13));
  Memo1->SetReadOnly(false);
  Memo1->SetWordWrap(true);
  Memo1->SetScrollBars(ssNone);
  Memo1->SetText(NoticeText());
  Memo1->setAccessibleName(ToQString(herbal::Utf16ToGb18030(u"软件说明")));

  BitBtn1 = new TBitBtn(Panel1);
  BitBtn1->SetBounds(272, 136, 75, 25);
  BitBtn1->SetCaption(herbal::Utf16ToGb18030(u"关闭"));
  BitBtn1->SetGlyph(close_button_xpm);
  BitBtn1->OnClick = Bind(this, &TForm2::BitBtn1Click);

  OnCreate = Bind(this, &TForm2::FormCreate);
}

void TForm2::BitBtn1Click(TObject* /*Sender*/) { Close(); }

void TForm2::FormCreate(TObject* /*Sender*/) {
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetWindowState(wsNormal);
  SetPosition(poMainFormCenter);
  SetFormStyle(fsNormal);
}
