/*
 * Turns a password into a 40-bit key and enciphers stream bytes with it in 1024-byte blocks. The
 * constructor prepares the FILEPASS body once; afterwards each record body loses its clear prefix,
 * is cut at block boundaries and meets a cipher moved to its exact offset. The cipher, its block
 * number and its used count must change together, since the next call picks between skipping and
 * rekeying by them.
 */
#include "biff8/rc4_encryption.hpp"

#include <algorithm>
#include <vector>

#include "biff8/md5.hpp"
#include "common/byte_writer.hpp"
#include "common/utf16_codec.hpp"

namespace folharo::biff8 {
namespace {

using Key = std::array<std::uint8_t, 5>;

// The 40-bit key of a password and salt: the first 5 bytes of the password's
// MD5, then 16 times those and the salt, hashed, cut to 5 bytes again.
Key DeriveKey(std::span<const char16_t> password, const Salt& salt) {
  std::array<std::uint8_t, 2 * kMaxPasswordLength> utf16le{};
  ByteWriter units(utf16le.data());
  for (const char16_t unit : password) units.U16(unit);
  // Only the password's own bytes are hashed, not the zero padding: 3 units give 6 bytes.
  const Md5Digest password_hash = Md5Of(std::span(utf16le).first(2 * password.size()));
  utf16le.fill(0);
  Md5 md5;
  for (int repeat = 0; repeat < 16; ++repeat) {
    // Each round adds 5 + 16 bytes, so this hash covers 336.
    md5.Update(std::span(password_hash).first(5));
    md5.Update(salt);
  }
  const Md5Digest mixed = md5.Finish();
  Key key{};
  std::copy_n(mixed.begin(), key.size(), key.begin());
  return key;
}

// The RC4 key of one 1024-byte block.
Md5Digest BlockKey(const Key& key, std::uint64_t block) {
  std::array<std::uint8_t, 9> input{};
  ByteWriter(input.data()).Bytes(key).U32(static_cast<std::uint32_t>(block));
  return Md5Of(input);
}

}  // namespace

std::size_t ClearBodyPrefix(std::uint16_t record, std::size_t body_size) {
  switch (record) {
    case 0x0809:  // BOF
    case 0x002F:  // FILEPASS
    case 0x00E1:  // INTERFACEHDR
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x0196:  // RRDINFO
    case 0x0138:  // RRDHEAD
      return body_size;
    case 0x0085:  // BOUNDSHEET: the stream offset of its sheet
      return std::min<std::size_t>(body_size, 4);
    default:
      return 0;
  }
}

std::optional<Rc4Encryption> Rc4Encryption::FromPassword(std::string_view password, const Salt& salt,
                                                         const Salt& verifier) {
  std::array<char16_t, kMaxPasswordLength> units{};
  const std::optional<std::size_t> count = EncodeUtf16(password, units);
  if (!count || *count == 0) return std::nullopt;
  const Key key = DeriveKey(std::span(units).first(*count), salt);
  units.fill(0);
  return Rc4Encryption(key, salt, verifier);
}

Rc4Encryption::Rc4Encryption(const Key& key, const Salt& salt, const Salt& verifier)
    : key_(key), cipher_(BlockKey(key, 0)) {
  ByteWriter(file_pass_.data())
      .U16(1)  // RC4
      .U16(1)  // version 1.1
      .U16(1)
      .Bytes(salt);
  // The verifier and its hash, enciphered as one run with the block-0 key.
  const Md5Digest verifier_hash = Md5Of(verifier);
  // 22 is three 16-bit fields plus the 16-byte salt; the verifier takes it to 38, and its hash
  // ends at 54.
  std::copy(verifier.begin(), verifier.end(), file_pass_.begin() + 22);
  std::copy(verifier_hash.begin(), verifier_hash.end(), file_pass_.begin() + 38);
  // A separate cipher does this, so cipher_ stays at the start of block 0, as block_ and
  // block_used_ say.
  Rc4(BlockKey(key, 0)).Apply(std::span(file_pass_).subspan(22, 32));
}

void Rc4Encryption::ApplyToRecordBody(std::uint64_t body_offset, std::uint16_t record, std::span<std::uint8_t> body) {
  const std::size_t clear = ClearBodyPrefix(record, body.size());
  Apply(body_offset + clear, body.subspan(clear));
}

Rc4& Rc4Encryption::CipherAt(std::uint64_t offset) {
  const std::uint64_t block = offset / kRc4BlockSize;
  const auto within = static_cast<std::size_t>(offset % kRc4BlockSize);
  // RC4 cannot step back, so an earlier offset in the same block also needs a fresh cipher.
  if (block != block_ || within < block_used_) {
    cipher_ = Rc4(BlockKey(key_, block));
    block_ = block;
    block_used_ = 0;
  }
  // Passes over the key stream of bytes left clear, such as a record head.
  cipher_.Skip(within - block_used_);
  block_used_ = within;
  return cipher_;
}

void Rc4Encryption::Apply(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // No piece crosses a block: 100 bytes at offset 1000 go as 24, then 76 at offset 1024 under
    // the next key.
    const std::size_t take = std::min<std::size_t>(bytes.size(), kRc4BlockSize - offset % kRc4BlockSize);
    CipherAt(offset).Apply(bytes.first(take));
    block_used_ += take;
    offset += take;
    bytes = bytes.subspan(take);
  }
}

}  // namespace folharo::biff8
