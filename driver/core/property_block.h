// Checks a property block (the "MR2"/"KKD" bytes of a catalog row's LvProp)
// before libmdb parses it. libmdb 1.0.0 trusts every length in the block: a
// zero record length loops for ever, a long one reads past the buffer, an
// unknown value type or a repeated property name leaks.
#ifndef HERBAL_DRIVER_CORE_PROPERTY_BLOCK_H_
#define HERBAL_DRIVER_CORE_PROPERTY_BLOCK_H_

#include <map>
#include <string>
#include <string_view>

#include "common/status.h"

namespace herbal::driver {

// OK for a well-formed block; otherwise Corruption "damaged Access file:
// property block of table "NAME": ...".
herbal::Status CheckPropertyBlock(std::string_view block, const std::string& table);

// The values of property `property` in a block that CheckPropertyBlock
// accepted: for each record that has it, the record's name (a column's name;
// empty for the table's own record) -> the value's bytes. Names compare
// exactly, as stored.
std::map<std::u16string, std::string> PropertyValues(std::string_view block,
                                                     std::u16string_view property);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_PROPERTY_BLOCK_H_
