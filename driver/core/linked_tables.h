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
    Database* database = nullptr;  // readable: the file it lives in (owned here)
    size_t index = 0;              // readable: its index in database->Tables()
    TableSchema schema;            // readable: named as the link
  };

  // Resolves the links among `objects` of the file `options` opened.
  void Resolve(const std::vector<CatalogObject>& objects, const OpenOptions& options);
  const std::vector<Link>& links() const { return links_; }

 private:
  std::vector<Link> links_;
  std::map<std::string, std::unique_ptr<Database>> opened_;  // by resolved path
};

// The connection string without the values of PWD and UID.
std::u16string WithoutSecrets(std::u16string_view connect);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_LINKED_TABLES_H_
