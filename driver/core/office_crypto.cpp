#include "driver/core/office_crypto.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "jet/coding.h"
#include "jet/rc4.h"

namespace herbal::driver {
namespace {

using jet::GetU16;
using jet::GetU32;

constexpr std::string_view kDamaged = "damaged Access file: encryption header: ";
constexpr std::string_view kUnsupported = "encrypted Access file: ";

Status Damaged(const std::string& what) { return Status::Corruption(std::string(kDamaged) + what); }
Status Unsupported(const std::string& what) {
  return Status::NotSupported(std::string(kUnsupported) + what + " not supported");
}
Status WrongPassword() { return Status::AccessDenied("wrong database password"); }
Status CryptoFailed() { return Status::IOError("the crypto library failed to decrypt a page"); }

std::string Le32(uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  return std::string(b, 4);
}

std::string PasswordBytes(std::u16string_view password) {
  std::string out;
  out.reserve(password.size() * 2);
  for (char16_t c : password) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The digest of the concatenated parts.
std::string Hash(const EVP_MD* md, std::initializer_list<std::string_view> parts) {
  std::string out(static_cast<size_t>(EVP_MD_get_size(md)), '\0');
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, md, nullptr) == 1;
  for (std::string_view p : parts) ok = ok && EVP_DigestUpdate(ctx, p.data(), p.size()) == 1;
  unsigned int size = 0;
  ok = ok && EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()), &size) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) out.clear();  // never equal to a stored hash
  return out;
}

// Decrypts `size` bytes (a multiple of the block size) in place, no padding.
bool AesDecrypt(const EVP_CIPHER* cipher, std::string_view key, std::string_view iv, char* data,
                size_t size) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return false;
  int got = 0, tail = 0;
  bool ok = EVP_DecryptInit_ex(
                ctx, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                iv.empty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.data())) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(data), &got,
                              reinterpret_cast<const unsigned char*>(data),
                              static_cast<int>(size)) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(data) + got, &tail) == 1 &&
            static_cast<size_t>(got + tail) == size;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

const EVP_CIPHER* AesCipher(size_t key_bytes, bool cbc) {
  switch (key_bytes) {
    case 16:
      return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24:
      return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32:
      return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

// ---- CryptoAPI: RC4 and AES (EncryptionInfo version x.2) -------------------

// EncryptionHeader.Flags and the algorithm ids ([MS-OFFCRYPTO] 2.3.2, 2.3.1).
constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagAes = 0x20;
constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kAlgAes128 = 0x660E;
constexpr uint32_t kAlgAes192 = 0x660F;
constexpr uint32_t kAlgAes256 = 0x6610;
constexpr uint32_t kAlgSha1 = 0x8004;
constexpr int kStandardSpinCount = 50000;

// CryptDeriveKey's expansion of a hash into `bytes` bytes of key.
std::string DeriveKey(const std::string& hash, size_t bytes) {
  std::string x1(64, '\x36'), x2(64, '\x5c');
  for (size_t i = 0; i < hash.size() && i < 64; ++i) {
    x1[i] = static_cast<char>(x1[i] ^ hash[i]);
    x2[i] = static_cast<char>(x2[i] ^ hash[i]);
  }
  std::string out = Hash(EVP_sha1(), {x1}) + Hash(EVP_sha1(), {x2});
  out.resize(bytes);
  return out;
}

class CryptoApiCipher : public PageCipher {
 public:
  CryptoApiCipher(std::string base_hash, uint32_t db_key, bool aes, size_t key_bytes)
      : base_hash_(std::move(base_hash)), db_key_(db_key), aes_(aes), key_bytes_(key_bytes) {}

  std::string BlockKey(uint32_t block) const {
    const std::string h = Hash(EVP_sha1(), {base_hash_, Le32(block)});
    if (aes_) return DeriveKey(h, key_bytes_);
    std::string key = h.substr(0, key_bytes_);
    // A 40-bit key is used as 128 bits, the last 88 of them zero.
    if (key_bytes_ == 5) key.resize(16, '\0');
    return key;
  }

  // Decrypts the verifier and its hash with block 0's key and compares.
  bool Verifies(std::string verifier, std::string verifier_hash, uint32_t hash_size) const {
    const std::string key = BlockKey(0);
    if (aes_) {
      const EVP_CIPHER* cipher = AesCipher(key_bytes_, false);
      if (!AesDecrypt(cipher, key, {}, verifier.data(), verifier.size()) ||
          !AesDecrypt(cipher, key, {}, verifier_hash.data(), verifier_hash.size())) {
        return false;
      }
    } else {
      jet::Rc4 rc4(key);
      rc4.Apply(verifier.data(), verifier.size());
      rc4.Apply(verifier_hash.data(), verifier_hash.size());
    }
    const std::string expected = Hash(EVP_sha1(), {verifier});
    return hash_size <= expected.size() && verifier_hash.size() >= hash_size &&
           std::memcmp(expected.data(), verifier_hash.data(), hash_size) == 0;
  }

  Status Decrypt(uint32_t page, char* data, size_t size) const override {
    const std::string key = BlockKey(page ^ db_key_);
    if (!aes_) {
      jet::Rc4(key).Apply(data, size);
      return Status::OK();
    }
    if (size % 16 != 0 || !AesDecrypt(AesCipher(key_bytes_, false), key, {}, data, size)) {
      return CryptoFailed();
    }
    return Status::OK();
  }

 private:
  std::string base_hash_;  // H0, after the spin for standard AES
  uint32_t db_key_;
  bool aes_;
  size_t key_bytes_;
};

Status OpenCryptoApi(std::string_view info, uint32_t db_key, std::u16string_view password,
                     std::unique_ptr<PageCipher>* out) {
  // Version (4 bytes), flags, header size, then the header and the verifier.
  if (info.size() < 12) return Damaged("cut short");
  const uint32_t header_size = GetU32(info.data() + 8);
  if (header_size < 32 || header_size > info.size() - 12) {
    return Damaged("header size " + std::to_string(header_size));
  }
  const char* h = info.data() + 12;
  const uint32_t flags = GetU32(h);
  uint32_t alg = GetU32(h + 8);
  const uint32_t alg_hash = GetU32(h + 12);
  uint32_t key_bits = GetU32(h + 16);
  if (alg == 0) alg = (flags & kFlagAes) != 0 ? kAlgAes128 : kAlgRc4;
  if (alg_hash != 0 && alg_hash != kAlgSha1) {
    return Unsupported("hash algorithm " + std::to_string(alg_hash));
  }
  bool aes = true;
  size_t key_bytes = 0;
  switch (alg) {
    case kAlgRc4:
      if (key_bits == 0) key_bits = 40;
      if (key_bits < 40 || key_bits > 128 || key_bits % 8 != 0) {
        return Damaged("RC4 key size " + std::to_string(key_bits));
      }
      aes = false;
      key_bytes = key_bits / 8;
      break;
    case kAlgAes128:
      key_bytes = 16;
      break;
    case kAlgAes192:
      key_bytes = 24;
      break;
    case kAlgAes256:
      key_bytes = 32;
      break;
    default:
      return Unsupported("cipher algorithm " + std::to_string(alg));
  }
  if (aes && key_bits != key_bytes * 8) return Damaged("AES key size " + std::to_string(key_bits));
  if ((flags & kFlagCryptoApi) == 0) return Unsupported("encryption without the CryptoAPI flag");

  // EncryptionVerifier: salt size, salt, verifier, hash size, hash.
  std::string_view v = info.substr(12 + header_size);
  const size_t hash_bytes = aes ? 32 : 20;
  if (v.size() < 4 + 16 + 16 + 4 + hash_bytes || GetU32(v.data()) != 16) {
    return Damaged("verifier cut short or salt not 16 bytes");
  }
  const std::string salt(v.substr(4, 16));
  const uint32_t hash_size = GetU32(v.data() + 36);
  if (hash_size != 20) return Damaged("verifier hash size " + std::to_string(hash_size));
  if (password.empty()) {
    return Status::AccessDenied("encrypted Access file: a password is needed to open it");
  }
  std::string base = Hash(EVP_sha1(), {salt, PasswordBytes(password)});
  if (aes && (flags & kFlagAes) != 0) {
    for (int i = 0; i < kStandardSpinCount; ++i) base = Hash(EVP_sha1(), {Le32(i), base});
  }
  auto cipher = std::make_unique<CryptoApiCipher>(base, db_key, aes, key_bytes);
  if (!cipher->Verifies(std::string(v.substr(20, 16)), std::string(v.substr(40, hash_bytes)),
                        hash_size)) {
    return WrongPassword();
  }
  *out = std::move(cipher);
  return Status::OK();
}

// ---- Agile encryption (EncryptionInfo version 4.4) -------------------------

// The start tag of the first element named `local` (any namespace prefix) at
// or after `from`: its attributes in *attrs, the position after it returned;
// npos when there is none.
size_t FindElement(std::string_view xml, std::string_view local, size_t from,
                   std::string_view* attrs) {
  for (size_t lt = xml.find('<', from); lt != std::string_view::npos; lt = xml.find('<', lt + 1)) {
    size_t name_end = lt + 1;
    while (name_end < xml.size() && xml[name_end] != ' ' && xml[name_end] != '/' &&
           xml[name_end] != '>' && xml[name_end] != '\r' && xml[name_end] != '\n' &&
           xml[name_end] != '\t') {
      ++name_end;
    }
    std::string_view name = xml.substr(lt + 1, name_end - lt - 1);
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name != local) continue;
    const size_t gt = xml.find('>', name_end);
    if (gt == std::string_view::npos) return std::string_view::npos;
    *attrs = xml.substr(name_end, gt - name_end);
    return gt + 1;
  }
  return std::string_view::npos;
}

// The value of attribute `name` in a start tag's attribute text; false when
// it is absent.
bool Attribute(std::string_view attrs, std::string_view name, std::string* value) {
  size_t p = 0;
  while (p < attrs.size()) {
    while (p < attrs.size() && (attrs[p] == ' ' || attrs[p] == '\t' || attrs[p] == '\r' ||
                                attrs[p] == '\n' || attrs[p] == '/')) {
      ++p;
    }
    const size_t eq = attrs.find('=', p);
    if (eq == std::string_view::npos || eq + 1 >= attrs.size()) return false;
    std::string_view key = attrs.substr(p, eq - p);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    const char quote = attrs[eq + 1];
    if (quote != '"' && quote != '\'') return false;
    const size_t close = attrs.find(quote, eq + 2);
    if (close == std::string_view::npos) return false;
    if (key == name) {
      *value = std::string(attrs.substr(eq + 2, close - eq - 2));
      return true;
    }
    p = close + 1;
  }
  return false;
}

bool Base64(const std::string& text, std::string* out) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean.push_back(c);
  }
  if (clean.empty() || clean.size() % 4 != 0) return false;
  std::string bytes(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (n < 0) return false;
  size_t pad = 0;
  while (pad < 2 && clean[clean.size() - 1 - pad] == '=') ++pad;
  bytes.resize(static_cast<size_t>(n) - pad);
  *out = std::move(bytes);
  return true;
}

const EVP_MD* HashNamed(const std::string& name) {
  if (name == "SHA1") return EVP_sha1();
  if (name == "SHA256") return EVP_sha256();
  if (name == "SHA384") return EVP_sha384();
  if (name == "SHA512") return EVP_sha512();
  if (name == "MD5") return EVP_md5();
  return nullptr;
}

// The parameters an agile keyData or encryptedKey element states.
struct AgileParams {
  const EVP_MD* md = nullptr;
  const EVP_CIPHER* cipher = nullptr;  // AES-CBC of the key size
  size_t key_bytes = 0;
  size_t block_size = 0;
  std::string salt;
};

Status ReadAgileParams(std::string_view attrs, const char* element, AgileParams* out) {
  std::string alg, chaining, hash, key_bits, block_size, salt;
  const std::string where = std::string(" of ") + element;
  if (!Attribute(attrs, "cipherAlgorithm", &alg) ||
      !Attribute(attrs, "cipherChaining", &chaining) || !Attribute(attrs, "hashAlgorithm", &hash) ||
      !Attribute(attrs, "keyBits", &key_bits) || !Attribute(attrs, "blockSize", &block_size) ||
      !Attribute(attrs, "saltValue", &salt)) {
    return Damaged("an attribute" + where + " is missing");
  }
  if (alg != "AES") return Unsupported("cipher " + alg);
  if (chaining != "ChainingModeCBC") return Unsupported("chaining " + chaining);
  out->md = HashNamed(hash);
  if (out->md == nullptr) return Unsupported("hash " + hash);
  out->key_bytes = static_cast<size_t>(std::atoi(key_bits.c_str())) / 8;
  out->cipher = AesCipher(out->key_bytes, true);
  if (out->cipher == nullptr) return Unsupported(key_bits + "-bit AES");
  out->block_size = static_cast<size_t>(std::atoi(block_size.c_str()));
  if (out->block_size != 16) return Damaged("block size " + block_size + where);
  if (!Base64(salt, &out->salt) || out->salt.empty()) return Damaged("salt" + where);
  return Status::OK();
}

// `bytes` cut or padded with `pad` to `size` bytes.
std::string Fit(std::string bytes, size_t size, char pad) {
  bytes.resize(size, pad);
  return bytes;
}

class AgileCipher : public PageCipher {
 public:
  AgileCipher(AgileParams data, std::string key, uint32_t db_key)
      : data_(std::move(data)), key_(std::move(key)), db_key_(db_key) {}

  Status Decrypt(uint32_t page, char* data, size_t size) const override {
    const std::string iv =
        Fit(Hash(data_.md, {data_.salt, Le32(page ^ db_key_)}), data_.block_size, '\x36');
    if (size % data_.block_size != 0 || !AesDecrypt(data_.cipher, key_, iv, data, size)) {
      return CryptoFailed();
    }
    return Status::OK();
  }

 private:
  AgileParams data_;
  std::string key_;
  uint32_t db_key_;
};

Status OpenAgile(std::string_view info, uint32_t db_key, std::u16string_view password,
                 std::unique_ptr<PageCipher>* out) {
  // Version (4 bytes), reserved u32 0x40, then the XML descriptor.
  if (info.size() < 8) return Damaged("cut short");
  const std::string_view xml = info.substr(8);
  std::string_view key_data_attrs, encryptor_attrs, key_attrs;
  if (FindElement(xml, "keyData", 0, &key_data_attrs) == std::string_view::npos) {
    return Damaged("no keyData element");
  }
  // The password key encryptor: the keyEncryptor whose uri ends in
  // "/password", and the encryptedKey element inside it.
  size_t at = 0;
  for (;;) {
    at = FindElement(xml, "keyEncryptor", at, &encryptor_attrs);
    if (at == std::string_view::npos) return Unsupported("encryption without a password key");
    std::string uri;
    if (Attribute(encryptor_attrs, "uri", &uri) && uri.size() >= 9 &&
        uri.compare(uri.size() - 9, 9, "/password") == 0) {
      break;
    }
  }
  if (FindElement(xml, "encryptedKey", at, &key_attrs) == std::string_view::npos) {
    return Damaged("no encryptedKey element");
  }
  AgileParams data, pwd;
  HERBAL_RETURN_IF_ERROR(ReadAgileParams(key_data_attrs, "keyData", &data));
  HERBAL_RETURN_IF_ERROR(ReadAgileParams(key_attrs, "encryptedKey", &pwd));
  std::string spin_text, input_b64, value_b64, key_b64;
  if (!Attribute(key_attrs, "spinCount", &spin_text) ||
      !Attribute(key_attrs, "encryptedVerifierHashInput", &input_b64) ||
      !Attribute(key_attrs, "encryptedVerifierHashValue", &value_b64) ||
      !Attribute(key_attrs, "encryptedKeyValue", &key_b64)) {
    return Damaged("an attribute of encryptedKey is missing");
  }
  const long spin = std::atol(spin_text.c_str());
  if (spin < 0 || spin > 10000000) return Damaged("spin count " + spin_text);
  std::string input, value, key;
  if (!Base64(input_b64, &input) || !Base64(value_b64, &value) || !Base64(key_b64, &key) ||
      input.size() % 16 != 0 || value.size() % 16 != 0 || key.size() % 16 != 0 ||
      key.size() < data.key_bytes) {
    return Damaged("the encrypted key values are not whole AES blocks");
  }
  if (password.empty()) {
    return Status::AccessDenied("encrypted Access file: a password is needed to open it");
  }
  std::string h = Hash(pwd.md, {pwd.salt, PasswordBytes(password)});
  for (long i = 0; i < spin; ++i) h = Hash(pwd.md, {Le32(static_cast<uint32_t>(i)), h});
  // The block keys of [MS-OFFCRYPTO] 2.3.4.13.
  auto key_for = [&](std::string_view block) {
    return Fit(Hash(pwd.md, {h, block}), pwd.key_bytes, '\x36');
  };
  const std::string iv = Fit(pwd.salt, pwd.block_size, '\x36');
  const bool ok = AesDecrypt(pwd.cipher, key_for("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79"), iv,
                             input.data(), input.size()) &&
                  AesDecrypt(pwd.cipher, key_for("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e"), iv,
                             value.data(), value.size()) &&
                  AesDecrypt(pwd.cipher, key_for("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6"), iv,
                             key.data(), key.size());
  if (!ok) return CryptoFailed();
  const std::string expected = Hash(pwd.md, {std::string_view(input).substr(0, pwd.salt.size())});
  if (expected.empty() || value.size() < expected.size() ||
      value.compare(0, expected.size(), expected) != 0) {
    return WrongPassword();
  }
  key.resize(data.key_bytes);
  *out = std::make_unique<AgileCipher>(std::move(data), std::move(key), db_key);
  return Status::OK();
}

}  // namespace

Status OpenOfficeCipher(std::string_view info, uint32_t db_key, std::u16string_view password,
                        std::unique_ptr<PageCipher>* out) {
  if (info.size() < 4) return Damaged("cut short");
  const uint16_t major = GetU16(info.data());
  const uint16_t minor = GetU16(info.data() + 2);
  if (major == 4 && minor == 4) return OpenAgile(info, db_key, password, out);
  if (major >= 2 && major <= 4 && minor == 2) return OpenCryptoApi(info, db_key, password, out);
  return Unsupported("encryption version " + std::to_string(major) + "." + std::to_string(minor));
}

}  // namespace herbal::driver
