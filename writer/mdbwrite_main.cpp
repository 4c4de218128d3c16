// Entry point of the mdbwrite tool; the work is in mdbwrite.cpp.
#include <cstdio>

#include "writer/atomic_file.h"
#include "writer/mdbwrite.h"

int main(int argc, char** argv) {
  // Interrupted (Ctrl+C, kill), the tool leaves no temporary file behind.
  herbal::writer::RemoveTemporaryFilesOnSignals();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string output;
  int code = herbal::writer::RunMdbWrite(args, herbal::writer::AtomicFile::Open, &output);
  std::fputs(output.c_str(), code == 0 ? stdout : stderr);
  return code;
}
