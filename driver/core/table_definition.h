// Reading table definitions (TDEF pages) and the data pages a table owns.
// Checks every count and offset against the definition's own bytes, follows
// continuation pages without loops, and checks that the owned-pages and
// free-space maps exist: a file that passes can be handed to libmdb's table
// reader, which trusts these structures.
#ifndef HERBAL_DRIVER_CORE_TABLE_DEFINITION_H_
#define HERBAL_DRIVER_CORE_TABLE_DEFINITION_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "driver/core/jet_file.h"
#include "jet/format.h"
#include "jet/text_codec.h"

namespace herbal::driver {

// Reads the definition on page `tdef_page` into *out (name and system flag are
// left to the caller). Corruption "damaged Access file: ..." naming the page.
herbal::Status ReadTableDef(const JetFile& file, const jet::TextDecoder& text, uint32_t tdef_page,
                            jet::TableDef* out);

// Lists the pages the owned-pages map of `table` names, in ascending order,
// without reading them. Corruption "damaged Access file: ..." when the map
// names a page past the end of the file. A reader must check each page with
// CheckDataPage before it uses it.
herbal::Status ListMappedPages(const JetFile& file, const jet::TableDef& table,
                               std::vector<uint32_t>* pages);

// Corruption "damaged Access file: ..." naming the page unless `page` (page
// `page_no`) is a data page of `table`.
herbal::Status CheckDataPage(const jet::TableDef& table, uint32_t page_no, std::string_view page);

// Lists the data pages of `table` in ascending order, as its owned-pages map
// states them. Corruption "damaged Access file: ..." naming the page when the
// map names a page past the end of the file or one that is not a data page
// of this table (another kind of page, or another table's).
herbal::Status ListDataPages(const JetFile& file, const jet::TableDef& table,
                             std::vector<uint32_t>* pages);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_TABLE_DEFINITION_H_
