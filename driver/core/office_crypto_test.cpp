// The CryptoAPI kinds of Office encryption (RC4 and AES), on encryption
// headers this test builds, and how every kind refuses a damaged or unknown
// header. Agile encryption is read from Access-made files in the samples
// test (driver/sql/access_samples_test.cpp).
#include "driver/core/office_crypto.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "jet/rc4.h"

namespace herbal::driver {
namespace {

std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

std::string Sha1(const std::string& a, const std::string& b = "") {
  std::string in = a + b;
  std::string out(20, '\0');
  EVP_Digest(in.data(), in.size(), reinterpret_cast<unsigned char*>(out.data()), nullptr,
             EVP_sha1(), nullptr);
  return out;
}

std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

void AesEcbEncrypt(const std::string& key, std::string* data) {
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : EVP_aes_256_ecb();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(data->data()), &n,
                    reinterpret_cast<const unsigned char*>(data->data()),
                    static_cast<int>(data->size()));
  EVP_CIPHER_CTX_free(ctx);
}

// A file's CryptoAPI encryption as Access writes it: the EncryptionInfo
// bytes and the encryption of a page.
struct CryptoApiFile {
  uint32_t alg;       // 0x6801 RC4, 0x660E AES-128, 0x6610 AES-256
  uint32_t key_bits;  // 40 or 128 for RC4
  bool aes_flag;      // standard encryption: the hash spun 50,000 times
  std::string password;
  uint32_t db_key = 0x1234ABCD;
  std::string salt = "0123456789abcdef";

  bool aes() const { return alg != 0x6801; }
  std::string BaseHash() const {
    std::string h = Sha1(salt, Utf16(password));
    if (aes_flag) {
      for (uint32_t i = 0; i < 50000; ++i) h = Sha1(Le32(i), h);
    }
    return h;
  }
  std::string Key(uint32_t block) const {
    const std::string h = Sha1(BaseHash(), Le32(block));
    if (!aes()) {
      std::string key = h.substr(0, key_bits / 8);
      if (key_bits == 40) key.resize(16, '\0');
      return key;
    }
    std::string x1(64, '\x36'), x2(64, '\x5c');
    for (size_t i = 0; i < 20; ++i) {
      x1[i] = static_cast<char>(x1[i] ^ h[i]);
      x2[i] = static_cast<char>(x2[i] ^ h[i]);
    }
    return (Sha1(x1) + Sha1(x2)).substr(0, key_bits / 8);
  }
  void Encrypt(uint32_t block, std::string* data) const {
    if (aes()) {
      AesEcbEncrypt(Key(block), data);
    } else {
      jet::Rc4(Key(block)).Apply(data->data(), data->size());
    }
  }
  std::string Info() const {
    std::string header = Le32(0x04 | (aes_flag ? 0x20 : 0)) + Le32(0) + Le32(alg) + Le32(0x8004) +
                         Le32(key_bits) + Le32(aes() ? 0x18 : 1) + Le32(0) + Le32(0) +
                         Utf16("Test Provider") + std::string(2, '\0');
    const std::string verifier = "verifier 16 byte";
    std::string encrypted = verifier + Sha1(verifier);
    if (aes()) {
      encrypted.resize(16 + 32, '\0');
      std::string v = encrypted.substr(0, 16), h = encrypted.substr(16);
      Encrypt(0, &v);
      Encrypt(0, &h);
      encrypted = v + h;
    } else {
      Encrypt(0, &encrypted);
    }
    return std::string("\x04\x00\x02\x00", 4) + Le32(0x04 | (aes_flag ? 0x20 : 0)) +
           Le32(static_cast<uint32_t>(header.size())) + header + Le32(16) + salt +
           encrypted.substr(0, 16) + Le32(20) + encrypted.substr(16);
  }
};

std::string SamplePage() {
  std::string page(4096, '\0');
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>(i * 7 + i / 256);
  return page;
}

TEST(OfficeCrypto, CryptoApiPagesDecryptWithTheRightPassword) {
  const CryptoApiFile files[] = {
      {0x6801, 40, false, "Test123"},    // Access 2007's RC4 CryptoAPI
      {0x6801, 128, false, "Test123"},   // RC4 with a 128-bit key
      {0x6610, 256, false, "password"},  // AES-256 through the CryptoAPI provider
      {0x660E, 128, true, "secret"},     // standard AES-128 encryption
  };
  for (const CryptoApiFile& f : files) {
    SCOPED_TRACE(std::to_string(f.alg) + "/" + std::to_string(f.key_bits));
    std::unique_ptr<PageCipher> cipher;
    ASSERT_TRUE(OpenOfficeCipher(f.Info(), f.db_key,
                                 std::u16string(f.password.begin(), f.password.end()), &cipher)
                    .ok());
    for (uint32_t page : {1u, 2u, 777u}) {
      std::string stored = SamplePage();
      f.Encrypt(page ^ f.db_key, &stored);
      ASSERT_NE(SamplePage(), stored);
      ASSERT_TRUE(cipher->Decrypt(page, stored.data(), stored.size()).ok());
      EXPECT_EQ(SamplePage(), stored) << "page " << page;
    }
    EXPECT_EQ(Status::Code::kAccessDenied,
              OpenOfficeCipher(f.Info(), f.db_key, u"Wrong", &cipher).code());
    EXPECT_EQ("encrypted Access file: a password is needed to open it",
              OpenOfficeCipher(f.Info(), f.db_key, u"", &cipher).message());
  }
}

TEST(OfficeCrypto, DamagedOrUnknownHeadersAreRefused) {
  const std::string good = CryptoApiFile{0x6801, 40, false, "Test123"}.Info();
  std::string unknown_alg = good;
  unknown_alg[12 + 8] = '\x03';  // algorithm 0x6803, RC4 with another id
  std::string huge_header = good;
  huge_header[8] = '\x7F';
  struct {
    std::string info;
    Status::Code code;
    std::string message;
  } cases[] = {
      {good.substr(0, 3), Status::Code::kCorruption,
       "damaged Access file: encryption header: cut short"},
      {good.substr(0, 60), Status::Code::kCorruption, ""},
      {huge_header, Status::Code::kCorruption, ""},
      {good.substr(0, good.size() - 4), Status::Code::kCorruption, ""},
      {std::string("\x03\x00\x03\x00", 4) + good.substr(4), Status::Code::kNotSupported,
       "encrypted Access file: encryption version 3.3 not supported"},
      {unknown_alg, Status::Code::kNotSupported,
       "encrypted Access file: cipher algorithm 26627 not supported"},
      {std::string("\x04\x00\x04\x00\x40\x00\x00\x00<encryption/>", 22), Status::Code::kCorruption,
       "damaged Access file: encryption header: no keyData element"},
      {std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8) +
           "<keyData saltSize=\"16\" blockSize=\"16\" keyBits=\"128\" hashSize=\"20\" "
           "cipherAlgorithm=\"DES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA1\" "
           "saltValue=\"AAAAAAAAAAAAAAAAAAAAAA==\"/><keyEncryptors><keyEncryptor "
           "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
           "<p:encryptedKey/></keyEncryptor></keyEncryptors>",
       Status::Code::kNotSupported, "encrypted Access file: cipher DES not supported"},
      {std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8) +
           "<keyData/><keyEncryptors><keyEncryptor uri=\"urn:certificate\"/></keyEncryptors>",
       Status::Code::kNotSupported,
       "encrypted Access file: encryption without a password key not supported"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<PageCipher> cipher;
    Status s = OpenOfficeCipher(c.info, 1, u"Test123", &cipher);
    EXPECT_EQ(c.code, s.code()) << s.ToString();
    if (!c.message.empty()) {
      EXPECT_EQ(c.message, s.message());
    }
    EXPECT_EQ(nullptr, cipher);
  }
}

}  // namespace
}  // namespace herbal::driver
