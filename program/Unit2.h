// The About dialog: a notice that the program is free software and the
// maker's name, telephone and web address, and a close button. A new dialog
// is created for every opening (TForm1::ToolButton3Click) and destroyed
// when it closes.
#ifndef HERBAL_PROGRAM_UNIT2_H_
#define HERBAL_PROGRAM_UNIT2_H_

#include "components/TBitBtn.h"
#include "components/TForm.h"
#include "components/TMemo.h"
#include "components/TPanel.h"

class TForm2 : public TForm {
 public:
  explicit TForm2(TObject* Owner);

  TPanel* Panel1;
  TMemo* Memo1;
  TBitBtn* BitBtn1;

  void BitBtn1Click(TObject* Sender);
  void FormCreate(TObject* Sender);
};

// The open About dialog, or null while none is open.
extern TForm2* Form2;

#endif  // HERBAL_PROGRAM_UNIT2_H_
