// One state of an open Access file: the file, its decoders and collation,
// its checked catalog, libmdb's handle on it, and the tables read so far.
// A new snapshot is made when the file changes on disk.
#ifndef HERBAL_DRIVER_CORE_SNAPSHOT_H_
#define HERBAL_DRIVER_CORE_SNAPSHOT_H_

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/core/catalog.h"
#include "driver/core/collation.h"
#include "driver/core/complex_columns.h"
#include "driver/core/database.h"
#include "driver/core/jet_file.h"
#include "driver/core/table_data.h"
#include "driver/core/value_decoder.h"
#include "jet/text_codec.h"

namespace herbal::driver {

class Snapshot {
 public:
  // Opens options.path once, checks it, reads its catalog and hands that same
  // open file to libmdb; checks the password (an unprotected file opens
  // whatever password is given). Errors as Database::Open states, and IOError
  // with *changed_while_read set when the opened file was rewritten in place
  // while it was read (its size or modification time changed): then what
  // was read proves nothing either way, and the caller may load again.
  static herbal::Status Load(const OpenOptions& options, std::unique_ptr<Snapshot>* out,
                             bool* changed_while_read);
  ~Snapshot();

  const JetFile& file() const { return *file_; }
  const Collation& collation() const { return *collation_; }
  const std::vector<CatalogTable>& catalog() const { return catalog_; }
  // The catalog's saved queries and linked tables.
  const std::vector<CatalogObject>& objects() const { return objects_; }

  // The catalog index of the table named `name` (without regard to case), or
  // UnknownTable "no such table: NAME".
  herbal::Status FindTable(std::u16string_view name, size_t* index) const;
  // The rows of catalog table `index`, read on first use and kept.
  herbal::Status Table(size_t index, TableData** out);

 private:
  Snapshot() = default;
  herbal::Status LoadOpenFile(const OpenOptions& options);
  // Whether libmdb finds the table and reads the same columns.
  herbal::Status CheckWithLibmdb(const jet::TableDef& def);

  std::unique_ptr<JetFile> file_;
  std::unique_ptr<jet::TextDecoder> text_;
  std::unique_ptr<Collation> collation_;
  std::unique_ptr<ValueDecoder> values_;
  std::unique_ptr<ComplexColumns> complex_;
  std::vector<CatalogTable> catalog_;
  std::vector<CatalogObject> objects_;
  struct Libmdb;  // libmdb's handle on the file
  std::unique_ptr<Libmdb> mdb_;
  std::map<size_t, std::unique_ptr<TableData>> tables_;
};

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_SNAPSHOT_H_
