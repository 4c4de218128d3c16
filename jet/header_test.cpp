#include "jet/header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "jet/coding.h"
#include "jet/layout.h"
#include "testing/access_samples.h"
#include "testing/hex.h"

namespace herbal::jet {
namespace {

using herbal::testing::Hex;

namespace fs = std::filesystem;

// Undoes the fixed RC4 mask by encoding a header whose masked block is all
// zero: its bytes are then exactly the key stream.
std::string KeyStream() {
  JetHeader zero;
  zero.sort_order = 0;
  zero.code_page = 0;
  std::string page;
  EXPECT_TRUE(EncodeJetHeader(zero, &page).ok());
  std::string stream = page.substr(kHeaderMaskedStart, kHeaderMaskedSize);
  // The constant bytes at 0x18 are not zero: take them out.
  const uint8_t unknown[24] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0,
                               3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
  for (int i = 0; i < 24; ++i) stream[i] = static_cast<char>(stream[i] ^ unknown[i]);
  return stream;
}

std::string Unmasked(const std::string& page) {
  std::string stream = KeyStream();
  std::string plain = page;
  for (size_t i = 0; i < stream.size(); ++i) plain[kHeaderMaskedStart + i] ^= stream[i];
  return plain;
}

double DateFromBytes(const char (&bytes)[8]) { return GetF64(bytes); }

TEST(JetHeaderTest, KeyStreamStartsAsDocumented) {
  EXPECT_EQ(Hex(KeyStream().substr(0, 16)), "b56f03626108c255eba96772433f009c");
}

TEST(JetHeaderTest, PasswordFieldMatchesAccessVector) {
  const char date[8] = {'\x9b', '\xbf', '\x57', '\xa9', '\x15', '\xc3', '\xe5', '\x40'};
  JetHeader header;
  header.creation_date = DateFromBytes(date);
  header.password = u"password";
  std::string page;
  ASSERT_TRUE(EncodeJetHeader(header, &page).ok());
  ASSERT_EQ(page.size(), 4096u);
  std::string field = Unmasked(page).substr(kHeaderPassword, kHeaderPasswordSize);
  EXPECT_EQ(Hex(field),
            "68ae61006bae73006fae6f006aae6400"
            "18ae000018ae000018ae000018ae000018ae000018ae0000");
}

TEST(JetHeaderTest, BlankPasswordIsTheBareMask) {
  JetHeader header;
  header.creation_date = 38143.55;
  std::string page;
  ASSERT_TRUE(EncodeJetHeader(header, &page).ok());
  std::string field = Unmasked(page).substr(kHeaderPassword, kHeaderPasswordSize);
  std::string expected;
  for (int i = 0; i < 10; ++i) expected += "ff940000";
  EXPECT_EQ(Hex(field), expected);
}

TEST(JetHeaderTest, RoundTripsEveryField) {
  struct Case {
    std::u16string password;
    uint16_t sort_order;
    double date;
  };
  const Case cases[] = {
      {u"", 2052, 45000.25},
      {u"031-47273916", 2052, 45000.25},
      {u"密码\U0001F600x", 1033, 36526.0},
      {u"12345678901234567890", 1033, -1.5},  // 20 units, a negative date
  };
  for (const Case& c : cases) {
    JetHeader header;
    header.password = c.password;
    header.sort_order = c.sort_order;
    header.creation_date = c.date;
    std::string page;
    ASSERT_TRUE(EncodeJetHeader(header, &page).ok());
    JetHeader back;
    ASSERT_TRUE(ReadJetHeader(page, &back).ok());
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.code_page, 1252);
    EXPECT_EQ(back.sort_order, c.sort_order);
    EXPECT_EQ(back.db_key, 0u);
    EXPECT_EQ(back.creation_date, c.date);
    EXPECT_EQ(back.password, c.password);
  }
}

TEST(JetHeaderTest, RejectsBadInput) {
  std::string good;
  ASSERT_TRUE(EncodeJetHeader(JetHeader{}, &good).ok());
  std::string bad_magic = good;
  bad_magic[0] = 'X';
  std::string bad_name = good;
  bad_name[4] = 'X';
  std::string bad_version = good;
  bad_version[0x14] = 7;
  struct Case {
    std::string page;
    std::string message;
  };
  const Case cases[] = {
      {"", "not an Access file: page 0 has 0 bytes, at least 160 expected"},
      {good.substr(0, 159), "not an Access file: page 0 has 159 bytes, at least 160 expected"},
      {bad_magic, "not an Access file: bad page 0 signature"},
      {bad_name, "not an Access file: bad page 0 signature"},
      {bad_version, "not an Access file: unknown version 0x07"},
  };
  for (const Case& c : cases) {
    JetHeader out;
    Status status = ReadJetHeader(c.page, &out);
    EXPECT_EQ(status.code(), Status::Code::kInvalidArgument);
    EXPECT_EQ(status.message(), c.message);
  }
  JetHeader header;
  EXPECT_TRUE(ReadJetHeader(good.substr(0, 160), &header).ok());
}

TEST(JetHeaderTest, EncodeRejectsWhatTheFormatCannotHold) {
  struct Case {
    JetHeader header;
    std::string message;
  };
  JetHeader too_long;
  too_long.password = u"123456789012345678901";
  JetHeader with_nul;
  with_nul.password = std::u16string(u"a\0b", 3);
  JetHeader jet3;
  jet3.version = 0;
  JetHeader bad_date;
  bad_date.creation_date = 1e300;
  const Case cases[] = {
      {too_long, "database password has 21 characters, at most 20 allowed"},
      {with_nul, "database password contains U+0000"},
      {jet3, "only Jet 4 files can be written (version 1), not version 0"},
      {bad_date, "creation date outside the years 100 to 9999"},
  };
  for (const Case& c : cases) {
    std::string page = "untouched";
    Status status = EncodeJetHeader(c.header, &page);
    EXPECT_EQ(status.code(), Status::Code::kInvalidArgument);
    EXPECT_EQ(status.message(), c.message);
    EXPECT_EQ(page, "untouched");
  }
}

// Files made by Access itself.
class AccessSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HERBAL_REQUIRE_ACCESS_SAMPLES("V2000_with-password.mdb", "V2003_with-password.mdb",
                                  "V2000_no-password.mdb", "testV1997.mdb");
    dir_ = herbal::testing::AccessSamplesDir();
  }
  std::string Page0(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::string bytes(4096, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  }
  fs::path dir_;
};

TEST_F(AccessSampleTest, ReadsJet4Passwords) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"V2000_with-password.mdb", u"password"},
      {"V2003_with-password.mdb", u"password"},
      {"V2000_no-password.mdb", u""},
  };
  for (const auto& [file, password] : cases) {
    JetHeader header;
    Status status = ReadJetHeader(Page0(file), &header);
    ASSERT_TRUE(status.ok()) << file << ": " << status.ToString();
    EXPECT_EQ(header.version, 1) << file;
    EXPECT_EQ(header.code_page, 1252) << file;
    EXPECT_EQ(header.sort_order, 1033) << file;
    EXPECT_EQ(header.db_key, 0u) << file;
    EXPECT_EQ(header.password, password) << file;
    EXPECT_GT(header.creation_date, 44568.0) << file;
  }
}

TEST_F(AccessSampleTest, ReadsJet3Header) {
  JetHeader header;
  ASSERT_TRUE(ReadJetHeader(Page0("testV1997.mdb"), &header).ok());
  EXPECT_EQ(header.version, 0);
  EXPECT_EQ(header.code_page, 1252);
  EXPECT_EQ(header.sort_order, 1033);
  EXPECT_TRUE(header.password.empty());

  // A Jet 3 password is stored differently: decoding it is refused, the
  // other fields are still filled.
  std::string with_password = Page0("testV1997.mdb");
  with_password[kHeaderPassword] ^= 0x41;
  JetHeader other;
  Status s = ReadJetHeader(with_password, &other);
  EXPECT_EQ(s.code(), Status::Code::kNotSupported);
  EXPECT_EQ(s.message(), "Jet 3 database passwords are not supported");
  EXPECT_EQ(other.sort_order, 1033);
}

// Our page 0 equals Access's byte for byte, apart from 4 bytes at 0x6A whose
// meaning is unknown (Access writes A6 11 00 00, we write zeros).
TEST_F(AccessSampleTest, EncodedPageMatchesAccess) {
  std::string access = Page0("V2000_with-password.mdb");
  JetHeader header;
  ASSERT_TRUE(ReadJetHeader(access, &header).ok());
  header.sort_order = 1033;
  std::string ours;
  ASSERT_TRUE(EncodeJetHeader(header, &ours).ok());
  std::string a = Unmasked(access.substr(0, 0xA0));
  std::string o = Unmasked(ours.substr(0, 0xA0));
  a[0x6A] = a[0x6B] = 0;
  EXPECT_EQ(Hex(o), Hex(a));
}

}  // namespace
}  // namespace herbal::jet
