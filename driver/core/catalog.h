// The catalog: the tables listed in MSysObjects. Reading it also checks what
// libmdb's catalog reader trusts (each row it will crack, each long value it
// will follow, each table definition an entry points at), so that a file that
// passes can be handed to libmdb.
#ifndef HERBAL_DRIVER_CORE_CATALOG_H_
#define HERBAL_DRIVER_CORE_CATALOG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "driver/core/jet_file.h"
#include "jet/format.h"
#include "jet/text_codec.h"

namespace herbal::driver {

// One table of the catalog with its checked definition.
struct CatalogTable {
  jet::TableDef def;  // def.name and def.system filled in
  uint32_t flags = 0;
};

// A catalog entry that is not a table of this file: a saved query, or a
// table linked from another Access file or from an ODBC data source.
struct CatalogObject {
  enum class Kind { kQuery, kAccessLink, kOdbcLink };
  Kind kind = Kind::kQuery;
  std::u16string name;
  uint32_t id = 0;  // MSysObjects.Id (MSysQueries.ObjectId of a query)
  uint32_t flags = 0;
  std::u16string database;      // a link: the file as the link names it
  std::u16string foreign_name;  // a link: the table's name there
  std::u16string connect;       // a link: its connection string (";DATABASE=..." or "ODBC;...")
};

// Reads the catalog. InvalidArgument "not an Access file: ..." when page 2 is
// no catalog; Corruption "damaged Access file: ..." naming the page otherwise.
// `objects` (optional) receives the queries and linked tables, in catalog
// order.
herbal::Status ReadCatalog(const JetFile& file, const jet::TextDecoder& text,
                           std::vector<CatalogTable>* tables,
                           std::vector<CatalogObject>* objects = nullptr);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_CATALOG_H_
