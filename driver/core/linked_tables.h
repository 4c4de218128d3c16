// The tables a file links from other Access files, opened read-only through
// this same reader. A link names the other file as it lay where the link was
// made (often a Windows path, "Z:\dir\other.accdb"): it is looked for at that
// path, then with '\' read as '/', then by its file name in the folder of the
// linking file. Its password is the PWD of the link's connection string, if
// any. Links of the opened files are followed to a depth of 3 (a file
// linking back to its linker is not opened again without end). Tables
// linked from ODBC sources are listed and refused: NotSupported naming the
// source, whose connection string is shown without its PWD and UID values.
#ifndef HERBAL_DRIVER_CORE_LINKED_TABLES_H_
#define HERBAL_DRIVER_CORE_LINKED_TABLES_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/status.h"
#include "driver/core/catalog.h"
#include "driver/core/database.h"

namespace herbal::driver {

class LinkedTables {
 public:
  struct Link {
    LinkInfo info;
    herbal::Status why;            // OK when readable
    Database* database = nullptr;  // the file it lives in (owned here), once opened
    std::string path;              // that file's path
    size_t index = 0;              // readable: its index in database->Tables()
    TableSchema schema;            // readable: named as the link
  };

  // Resolves the links among `objects` of the file `options` opened.
  void Resolve(const std::vector<CatalogObject>& objects, const OpenOptions& options);
  // Reads each linked file anew that changed on disk (Database::Refresh) and
  // finds its links' tables again; true when one did, so that what the links
  // show changed. A linked file that became unreadable makes its links so.
  bool Refresh();
  const std::vector<Link>& links() const { return links_; }

 private:
  // Points `link` at its table in `database` (its state now), or says why not.
  void Find(Database* database, const std::string& path, Link* link) const;

  std::vector<Link> links_;
  struct Opened {
    std::unique_ptr<Database> database;
    uint64_t generation = 0;
  };
  std::map<std::string, Opened> opened_;  // by resolved path
};

// The connection string without the values of PWD and UID.
std::u16string WithoutSecrets(std::u16string_view connect);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_LINKED_TABLES_H_
