#pragma once
// The RC4 encryption of a BIFF8 workbook stream ("Office 97/2000 compatible",
// FILEPASS type 1, version 1.1). A password and a per-file salt give a 40-bit
// key; every 1024-byte block of the stream is enciphered with a key made
// afresh from it and the block number. The record heads, the BOF and FILEPASS
// bodies, INTERFACEHDR and the first 4 bytes of BOUNDSHEET stay in the clear,
// but use up key stream all the same: what a byte gets depends only on its
// offset in the stream. Only the derived key is kept, never the password.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "biff8/rc4.hpp"

namespace folharo::biff8 {

// Excel's limit for a password to open a file, in UTF-16 code units.
inline constexpr std::size_t kMaxPasswordLength = 15;
inline constexpr std::size_t kRc4BlockSize = 1024;

using Salt = std::array<std::uint8_t, 16>;
using FilePassBody = std::array<std::uint8_t, 54>;

// How many leading body bytes of a record stay in the clear in an encrypted
// stream: all of BOF, FILEPASS, INTERFACEHDR, USREXCL, FILELOCK, RRDINFO and
// RRDHEAD, the sheet offset (4 bytes) of BOUNDSHEET, nothing of the others.
std::size_t ClearBodyPrefix(std::uint16_t record, std::size_t body_size);

class Rc4Encryption {
 public:
  // The encryption for a password of 1 to 15 UTF-16 code units, given as UTF-8;
  // nullopt for an empty, malformed or longer password. `salt` and `verifier`
  // must be random for each file (RandomBytes).
  static std::optional<Rc4Encryption> FromPassword(std::string_view password, const Salt& salt, const Salt& verifier);

  // The FILEPASS record body: type 1, version 1.1, the salt, the verifier and its
  // MD5 enciphered, by which a reader knows the right password.
  const FilePassBody& FilePass() const { return file_pass_; }

  // Enciphers (or deciphers) `bytes` in place, which stand at `offset` in the
  // stream. Calls for rising offsets continue the key stream; any offset works.
  void Apply(std::uint64_t offset, std::span<std::uint8_t> bytes);

  // Enciphers the body of a record of number `record` that starts at stream
  // offset `body_offset` (4 past its head), leaving in the clear what the
  // format keeps readable (ClearBodyPrefix).
  void ApplyToRecordBody(std::uint64_t body_offset, std::uint16_t record, std::span<std::uint8_t> body);

 private:
  using Key = std::array<std::uint8_t, 5>;
  Rc4Encryption(const Key& key, const Salt& salt, const Salt& verifier);
  // The cipher positioned at `offset`.
  Rc4& CipherAt(std::uint64_t offset);

  Key key_;
  FilePassBody file_pass_{};
  Rc4 cipher_;
  std::uint64_t block_ = 0;      // the block cipher_ was keyed for
  std::size_t block_used_ = 0;   // key stream bytes of that block used so far
};

}  // namespace folharo::biff8
