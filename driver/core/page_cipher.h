// How the pages of an encoded or encrypted Access file become readable: a
// PageCipher turns page N as stored into page N as the format describes it,
// in memory, as each page is read (JetFile applies it; nothing decrypted is
// ever written anywhere). Page 0 is never encrypted.
//
// MakePageCipher picks the cipher page 0 asks for:
// - Jet 3 and Jet 4 files with a non-zero db_key: Jet's own RC4 encoding
//   (jet/page_encoding.h), no password needed;
// - ACE files with a non-zero db_key: Office's password encryption, from the
//   encryption information on page 0 (office_crypto.h);
// - db_key 0: none (*out stays null).
#ifndef HERBAL_DRIVER_CORE_PAGE_CIPHER_H_
#define HERBAL_DRIVER_CORE_PAGE_CIPHER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/status.h"
#include "jet/header.h"

namespace herbal::driver {

class PageCipher {
 public:
  virtual ~PageCipher() = default;
  // Decrypts page `page` in place: `size` bytes (one whole page) at `data`.
  // REQUIRES: page >= 1. IOError when the crypto library fails.
  virtual herbal::Status Decrypt(uint32_t page, char* data, size_t size) const = 0;
};

// The cipher of the file whose page 0 is `page0` (decoded into `header`),
// opened with `password` (empty = none given). Errors from office_crypto.h:
// AccessDenied for a missing or wrong password, NotSupported for an
// encryption this reader does not know, Corruption for a damaged
// encryption header.
herbal::Status MakePageCipher(std::string_view page0, const jet::JetHeader& header,
                              std::u16string_view password, std::unique_ptr<PageCipher>* out);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_PAGE_CIPHER_H_
