// The fair reference of the start-up benchmark: a window of the main
// window's outer size that shows one line of Chinese in the window font and
// one in the Song face, as the program does, with the same typefaces and
// font rules, done the plain way (no work moved to other threads).
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "components/ClassicLook.h"

int main(int argc, char** argv) {
  PrepareClassicFonts();
  QApplication application(argc, argv);
  QWidget window;
  window.setGeometry(132, 152, 749, 546);
  auto* caption = new QLabel(QString::fromUtf8("查询  维护  关于  退出"), &window);
  caption->setFont(WindowFont());
  caption->move(8, 8);
  auto* text = new QLabel(QString::fromUtf8("【药物名称】：磁石  【类  别】：重镇安神药"), &window);
  text->setFont(SongFont(13));
  text->move(8, 40);
  window.show();
  return application.exec();
}
