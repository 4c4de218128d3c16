#include "jet/page_encoding.h"

#include <string_view>

#include "jet/rc4.h"

namespace herbal::jet {

void ApplyJetPageEncoding(uint32_t db_key, uint32_t page, char* data, size_t size) {
  const uint32_t key = db_key ^ page;
  const char bytes[4] = {static_cast<char>(key), static_cast<char>(key >> 8),
                         static_cast<char>(key >> 16), static_cast<char>(key >> 24)};
  Rc4(std::string_view(bytes, sizeof bytes)).Apply(data, size);
}

}  // namespace herbal::jet
