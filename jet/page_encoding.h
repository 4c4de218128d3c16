// Jet's own encoding of pages ("encrypt database" in Access 97 to 2003): every
// page but page 0 is XORed with the RC4 key stream of the 4 little-endian
// bytes of (db_key XOR page number), db_key being the u32 at kHeaderDbKey of
// page 0. It needs no password. Jet 3 and Jet 4 files encode pages alike;
// ACE files with a non-zero db_key use Office's password encryption instead,
// whose codec lives with the driver core (driver/core/office_crypto.h).
#ifndef HERBAL_JET_PAGE_ENCODING_H_
#define HERBAL_JET_PAGE_ENCODING_H_

#include <cstddef>
#include <cstdint>

namespace herbal::jet {

// Decodes (or, the same operation, encodes) page `page` in place: `size`
// bytes at `data`. REQUIRES: page >= 1 (page 0 is never encoded).
void ApplyJetPageEncoding(uint32_t db_key, uint32_t page, char* data, size_t size);

}  // namespace herbal::jet

#endif  // HERBAL_JET_PAGE_ENCODING_H_
