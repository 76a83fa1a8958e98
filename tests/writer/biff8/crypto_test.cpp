// The ciphers of an encrypted BIFF8 workbook: MD5, RC4, the "Office 97/2000
// compatible" RC4 encryption built on them, and the random salt.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "biff8/md5.hpp"
#include "biff8/random_bytes.hpp"
#include "biff8/rc4.hpp"
#include "biff8/rc4_encryption.hpp"
#include "support/bytes.hpp"

namespace folharo::testing {
namespace {

using biff8::Md5;
using biff8::Md5Of;
using biff8::Rc4;
using biff8::Rc4Encryption;
using biff8::Salt;

Bytes ToBytes(std::span<const std::uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

TEST(Md5, GivesTheDigestsOfRfc1321) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    const Bytes message = Ascii(c.message);
    EXPECT_EQ(ToBytes(Md5Of(message)), Hex(c.digest)) << '"' << c.message << '"';
    // Fed in pieces of every size, across the 64-byte blocks.
    for (std::size_t piece = 1; piece <= 65; piece += 7) {
      Md5 md5;
      for (std::size_t at = 0; at < message.size(); at += piece) {
        md5.Update(std::span(message).subspan(at, std::min(piece, message.size() - at)));
      }
      EXPECT_EQ(ToBytes(md5.Finish()), Hex(c.digest)) << '"' << c.message << "\" in pieces of " << piece;
    }
  }
}

TEST(Md5, PadsEveryLengthAroundABlockEnd) {
  // Lengths where the length field just fits or needs a further block;
  // digests from another MD5 implementation.
  const struct {
    std::size_t length;
    const char* digest;
  } cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToBytes(Md5Of(Bytes(c.length, 'a'))), Hex(c.digest)) << c.length << " bytes";
  }
}

TEST(Rc4, EnciphersKnownTexts) {
  const struct {
    const char* key;
    const char* text;
    const char* cipher;
  } cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
  };
  for (const auto& c : cases) {
    Bytes bytes = Ascii(c.text);
    Rc4 cipher(Ascii(c.key));
    cipher.Apply(bytes);
    EXPECT_EQ(bytes, Hex(c.cipher)) << c.key;
    // Skipping uses up the same key stream as applying.
    const Bytes text = Ascii(c.text);
    Bytes tail(text.begin() + 2, text.end());
    Rc4 skipping(Ascii(c.key));
    skipping.Skip(2);
    skipping.Apply(tail);
    EXPECT_EQ(tail, Bytes(bytes.begin() + 2, bytes.end())) << c.key;
  }
}

// The worked example: "secret", salt and verifier 00 01 .. 0f.
Salt Counting() {
  Salt salt{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i);
  return salt;
}

Rc4Encryption Example() { return *Rc4Encryption::FromPassword("secret", Counting(), Counting()); }

TEST(Rc4Encryption, FilePassOfTheWorkedExample) {
  EXPECT_EQ(ToBytes(Example().FilePass()),
            Concat({Hex("01 00 01 00 01 00"), Hex("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f"),
                    Hex("0c 48 9a 8d 22 f3 04 e5 e1 15 24 ba 54 36 7c a2"),
                    Hex("ae cf af 4a eb a9 08 98 64 3e 02 fc 46 d4 8a 2e")}));
}

// The key stream of block b, made independently of the encryption from the
// derived key of the worked example: MD5(k5 + b as 4 little-endian bytes).
Bytes KeyStream(std::uint32_t block, std::size_t length) {
  const Bytes key = Concat({Hex("f1 4d c8 73 1b"), Bytes{static_cast<std::uint8_t>(block & 0xFF),
                                                        static_cast<std::uint8_t>(block >> 8), 0, 0}});
  const auto block_key = Md5Of(key);
  if (block == 0) {
    EXPECT_EQ(ToBytes(block_key), Hex("3c 0a a7 8f 65 ac 88 f1 46 d3 5e 8f d8 b8 d6 18"));
  }
  Bytes stream(length, 0);
  Rc4(block_key).Apply(stream);
  return stream;
}

TEST(Rc4Encryption, EachBlockOf1024BytesHasItsOwnKey) {
  Rc4Encryption encryption = Example();
  Bytes zeros(3 * 1024 + 100, 0);
  encryption.Apply(0, zeros);
  const Bytes expected =
      Concat({KeyStream(0, 1024), KeyStream(1, 1024), KeyStream(2, 1024), KeyStream(3, 100)});
  EXPECT_EQ(zeros, expected);
}

TEST(Rc4Encryption, ABytesCipherDependsOnlyOnItsOffset) {
  Bytes plain(5000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 37 + 11);
  Bytes whole = plain;
  Example().Apply(0, whole);

  // Record bodies between heads left in the clear, in stream order and then
  // in an order that goes back: each byte comes out as in the whole run.
  const struct {
    std::size_t from;
    std::size_t to;
  } pieces[] = {{4, 20}, {24, 1020}, {1023, 1030}, {1030, 1031}, {2047, 4100}, {4104, 5000}};
  for (const bool backwards : {false, true}) {
    Rc4Encryption encryption = Example();
    Bytes mixed = plain;
    auto apply = [&](const auto& p) {
      encryption.Apply(p.from, std::span(mixed).subspan(p.from, p.to - p.from));
    };
    if (backwards) {
      std::for_each(std::rbegin(pieces), std::rend(pieces), apply);
    } else {
      std::for_each(std::begin(pieces), std::end(pieces), apply);
    }
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const bool enciphered =
          std::any_of(std::begin(pieces), std::end(pieces), [&](const auto& p) { return i >= p.from && i < p.to; });
      ASSERT_EQ(mixed[i], enciphered ? whole[i] : plain[i]) << "offset " << i << (backwards ? " backwards" : "");
    }
  }
  // Deciphering is the same operation.
  Example().Apply(0, whole);
  EXPECT_EQ(whole, plain);
}

TEST(Rc4Encryption, RecordBodiesKeepWhatReadersReadBeforeDeciphering) {
  const struct {
    const char* what;
    std::uint16_t record;
    std::size_t clear;  // leading body bytes left as they were
  } cases[] = {
      {"BOF", 0x0809, 16},         {"FILEPASS", 0x002F, 16},     {"INTERFACEHDR", 0x00E1, 16},
      {"USREXCL", 0x0194, 16},     {"FILELOCK", 0x0195, 16},     {"RRDINFO", 0x0196, 16},
      {"RRDHEAD", 0x0138, 16},     {"BOUNDSHEET", 0x0085, 4},    {"NUMBER", 0x0203, 0},
      {"CONTINUE", 0x003C, 0},     {"SST", 0x00FC, 0},           {"INTERFACEEND", 0x00E2, 0},
  };
  constexpr std::uint64_t kBodyOffset = 1020;  // the body runs over a block boundary
  Bytes whole(16, 0x5A);
  Example().Apply(kBodyOffset, whole);
  for (const auto& c : cases) {
    Bytes body(16, 0x5A);
    Example().ApplyToRecordBody(kBodyOffset, c.record, body);
    for (std::size_t i = 0; i < body.size(); ++i) {
      EXPECT_EQ(body[i], i < c.clear ? 0x5A : whole[i]) << c.what << ", byte " << i;
    }
  }
  Bytes short_boundsheet(3, 0x5A);
  Example().ApplyToRecordBody(kBodyOffset, 0x0085, short_boundsheet);
  EXPECT_EQ(short_boundsheet, Bytes(3, 0x5A));
}

TEST(Rc4Encryption, TakesPasswordsOf1To15Utf16CodeUnits) {
  auto repeat = [](const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
  };
  const struct {
    const char* what;
    std::string password;
    bool accepted;
  } cases[] = {
      {"empty", "", false},
      {"one character", "a", true},
      {"15 characters", "abcdefghijklmno", true},
      {"16 characters", "abcdefghijklmnop", false},
      {"15 Greek letters, 30 UTF-8 bytes", repeat("\xCE\xB1", 15), true},
      {"16 Greek letters", repeat("\xCE\xB1", 16), false},
      {"7 characters outside the BMP, 14 code units", repeat("\xF0\x9D\x84\x9E", 7) + "a", true},
      {"8 characters outside the BMP, 16 code units", repeat("\xF0\x9D\x84\x9E", 8), false},
      {"truncated UTF-8", "secre\xC3", false},
      {"a surrogate in UTF-8", "\xED\xA0\x80", false},
      {"overlong UTF-8", "\xC0\xA0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rc4Encryption::FromPassword(c.password, Counting(), Counting()).has_value(), c.accepted) << c.what;
  }
}

TEST(Rc4Encryption, ThePasswordIsInNoByteOfFilePass) {
  // The other fields of the worked example change with the password, the salt
  // and the verifier alone.
  const auto other_password = Rc4Encryption::FromPassword("secreu", Counting(), Counting());
  Salt other_salt = Counting();
  other_salt[15] ^= 1;
  const auto salted = Rc4Encryption::FromPassword("secret", other_salt, Counting());
  const Bytes example = ToBytes(Example().FilePass());
  EXPECT_NE(ToBytes(other_password->FilePass()), example);
  EXPECT_EQ(ToBytes(std::span(other_password->FilePass()).first(22)), Bytes(example.begin(), example.begin() + 22));
  EXPECT_NE(Bytes(salted->FilePass().begin() + 22, salted->FilePass().end()), Bytes(example.begin() + 22, example.end()));
  for (const Bytes& needle : {Ascii("secret"), Hex("73 00 65 00 63 00 72 00 65 00 74 00")}) {
    EXPECT_EQ(std::search(example.begin(), example.end(), needle.begin(), needle.end()), example.end());
  }
}

TEST(RandomBytes, DiffersFromCallToCall) {
  // A source seeded the same way each time (as some std::random_device
  // implementations were) would give the same bytes to both calls.
  std::vector<Bytes> draws;
  for (int i = 0; i < 4; ++i) {
    Bytes bytes(32, 0);
    ASSERT_TRUE(biff8::RandomBytes(bytes));
    EXPECT_NE(bytes, Bytes(32, 0));
    for (const Bytes& earlier : draws) EXPECT_NE(bytes, earlier);
    draws.push_back(bytes);
  }
}

}  // namespace
}  // namespace folharo::testing
