// The program: start-up, the main window's run, the end.
#include "components/TApplication.h"
#include "program/Unit1.h"

int main() {
  Application->Initialize();
  Application->CreateForm<TForm1>(&Form1);
  Application->Run();
  return 0;
}
