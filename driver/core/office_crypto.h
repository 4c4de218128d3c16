// Office's password encryption of ACE (.accdb) files, as Microsoft's
// [MS-OFFCRYPTO] describes the EncryptionInfo structure that page 0 holds at
// kHeaderAceEncryptionInfo. Three kinds, the hashes and ciphers from
// OpenSSL's libcrypto:
// - RC4 CryptoAPI (version 2.2, 3.2 or 4.2 without the AES flag, RC4): the
//   key of block B is H(H(salt + password) + LE32(B)), cut to the key size
//   (40-bit keys padded with zeros to 128 bits);
// - CryptoAPI with AES (version x.2, an AES algorithm id): the key of block B
//   is derived from the same hash as CryptDeriveKey does (the AES flag set:
//   after 50,000 rounds of hashing, as standard encryption specifies),
//   pages in AES-ECB;
// - agile encryption (version 4.4, XML): the password key encryptor's
//   spin-count hash opens the file's secret key; page B is AES-CBC with the
//   IV H(keyData salt + LE32(B)).
// Access numbers the block of page P as P XOR db_key (db_key: the u32 at
// kHeaderDbKey of page 0); the verifier is checked with block 0.
// The password is the UTF-16LE text given, at most 255 code units.
#ifndef HERBAL_DRIVER_CORE_OFFICE_CRYPTO_H_
#define HERBAL_DRIVER_CORE_OFFICE_CRYPTO_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/status.h"
#include "driver/core/page_cipher.h"

namespace herbal::driver {

// Reads `info` (the EncryptionInfo bytes, without their u16 length), checks
// `password` against its verifier and makes the page cipher. Errors:
// AccessDenied "encrypted Access file: a password is needed to open it" when
// `password` is empty, "wrong database password" when the verifier refuses
// it; NotSupported "encrypted Access file: ... not supported" naming the
// version, algorithm or hash; Corruption "damaged Access file: ..." when
// the structure contradicts itself. No message holds the password.
herbal::Status OpenOfficeCipher(std::string_view info, uint32_t db_key,
                                std::u16string_view password, std::unique_ptr<PageCipher>* out);

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_OFFICE_CRYPTO_H_
