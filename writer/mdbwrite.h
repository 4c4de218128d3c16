// The mdbwrite command: builds a Jet 4 database from a schema description
// and its CSV files. Usage (also printed by --help):
//
//   mdbwrite [--password TEXT | --password-file FILE] [--sort-order 2052|1033]
//            [--creation-date DATE] SCHEMA OUTPUT.mdb
//
// Options override the schema's [database] settings. The output appears
// atomically, and only when everything succeeded.
#ifndef HERBAL_WRITER_MDBWRITE_H_
#define HERBAL_WRITER_MDBWRITE_H_

#include <string>
#include <vector>

#include "writer/output_file.h"

namespace herbal::writer {

// Runs the command with `args` (without the program name). Messages for the
// user go to *output (usage and errors alike). Returns the exit code: 0 on
// success, 1 when the database could not be written, 2 for bad usage.
int RunMdbWrite(const std::vector<std::string>& args, const OutputFileOpener& opener,
                std::string* output);

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_MDBWRITE_H_
