// The reference of the start-up benchmark: the least a Qt Widgets program
// does to put a window of the main window's outer size on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setGeometry(132, 152, 749, 546);
  window.show();
  return application.exec();
}
