// Reading the definitions of saved queries: the rows of MSysQueries whose
// ObjectId is a query's catalog Id, grouped by query and ordered by their
// Attribute (rows of one attribute keep their stored order). Turning them
// back into SQL is the query engine's (driver/sql/engine/saved_query_sql.h).
#ifndef HERBAL_DRIVER_CORE_SAVED_QUERIES_H_
#define HERBAL_DRIVER_CORE_SAVED_QUERIES_H_

#include <vector>

#include "common/status.h"
#include "driver/core/catalog.h"
#include "driver/core/database.h"

namespace herbal::driver {

class Snapshot;

// The queries among `objects`, in their order, with their rows. A file
// without MSysQueries has queries without rows. Corruption when MSysQueries
// is damaged.
herbal::Status ReadSavedQueries(Snapshot* snapshot, const std::vector<CatalogObject>& objects,
                                std::vector<SavedQuery>* out);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_SAVED_QUERIES_H_
