// The program: start-up, the main window's run, the end.
#include <sys/prctl.h>

#include "components/TApplication.h"
#include "program/Unit1.h"

int main() {
  // The process holds the database password: read from the settings, on its
  // way to the installer, and in the buffers of the driver manager and the
  // driver, out of the program's reach. A core dump would write all of that
  // to disk for whoever reads the dump, so none is made (this also keeps
  // other processes of the user from attaching to it).
  prctl(PR_SET_DUMPABLE, 0);
  Application->Initialize();
  Application->CreateForm<TForm1>(&Form1);
  Application->Run();
  return 0;
}
