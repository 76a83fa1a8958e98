/*
 * Builds a zip archive in memory as two growing strings. Add compresses the content, appends a
 * local header, the name and the data to file_, and appends the matching entry to directory_;
 * Bytes joins the two and closes them with the end record. Members keep the order of the Add
 * calls, and a repeated name gives a second member.
 */
#pragma once
// Small zip archives made in a test, member by member, deflated with zlib, with a way to lie about a member's size or CRC: the hostile
// archives the .xlsx reader must refuse.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folharo::convert::testing {

class ZipBuilder {
 public:
  // An unset size or crc means the true value. One that is set goes into both the local header and
  // the directory, while the compressed data and its length stay true.
  struct Lie {
    std::optional<std::uint32_t> size;  // the uncompressed size the directory declares
    std::optional<std::uint32_t> crc;
    std::uint16_t flags = 0;
  };
  static Lie DeclaredSize(std::uint32_t size) { return {size, std::nullopt, 0}; }
  static Lie WrongCrc(std::uint32_t crc) { return {std::nullopt, crc, 0}; }
  static Lie Encrypted() { return {std::nullopt, std::nullopt, 1}; }

  ZipBuilder& Add(const std::string& name, const std::string& content) {
    return Add(name, content, Lie{std::nullopt, std::nullopt, 0});
  }
  ZipBuilder& Add(const std::string& name, const std::string& content, const Lie& lie) {
    const std::string data = Deflated(content);
    const std::uint32_t crc = lie.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()))));
    const std::uint32_t size = lie.size.value_or(static_cast<std::uint32_t>(content.size()));
    // Taken before the header is appended, since the directory must point at its first byte: 0 for
    // the first member, then 30 plus the first one's name and data lengths for the second.
    const auto offset = static_cast<std::uint32_t>(file_.size());
    Put32(file_, 0x04034b50);
    Put16(file_, 20);
    Put16(file_, lie.flags);
    Put16(file_, kDeflated);
    Put32(file_, 0);  // time and date
    Put32(file_, crc);
    Put32(file_, static_cast<std::uint32_t>(data.size()));
    Put32(file_, size);
    Put16(file_, static_cast<std::uint16_t>(name.size()));
    Put16(file_, 0);
    file_ += name + data;
    Put32(directory_, 0x02014b50);
    Put16(directory_, 20);
    Put16(directory_, 20);
    Put16(directory_, lie.flags);
    Put16(directory_, kDeflated);
    Put32(directory_, 0);
    Put32(directory_, crc);
    Put32(directory_, static_cast<std::uint32_t>(data.size()));
    Put32(directory_, size);
    Put16(directory_, static_cast<std::uint16_t>(name.size()));
    Put32(directory_, 0);  // extra and comment lengths
    Put32(directory_, 0);  // disk, internal attributes
    Put32(directory_, 0);  // external attributes
    Put32(directory_, offset);
    directory_ += name;
    ++members_;
    return *this;
  }

  std::string Bytes() const {
    // Works on a copy, so members can still be added afterwards and Bytes called again.
    std::string archive = file_ + directory_;
    Put32(archive, 0x06054b50);
    Put32(archive, 0);
    Put16(archive, members_);
    Put16(archive, members_);
    Put32(archive, static_cast<std::uint32_t>(directory_.size()));
    // The directory starts right behind file_, so that string's length is its offset.
    Put32(archive, static_cast<std::uint32_t>(file_.size()));
    Put16(archive, 0);
    return archive;
  }

  static std::string Deflated(const std::string& content) {
    z_stream z{};
    // Negative window bits give raw deflate data without the zlib header and checksum, as zip
    // members need.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case, so the single Z_FINISH call below has room to complete.
    std::string out(deflateBound(&z, static_cast<uLong>(content.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }

 private:
  static constexpr std::uint16_t kDeflated = 8;
  static void Put16(std::string& to, std::uint16_t v) {
    to.push_back(static_cast<char>(v & 0xFF));
    to.push_back(static_cast<char>(v >> 8));
  }
  // Low half first, as zip is little-endian: 0x04034b50 becomes the bytes 50 4B 03 04.
  static void Put32(std::string& to, std::uint32_t v) {
    Put16(to, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(to, static_cast<std::uint16_t>(v >> 16));
  }
  std::string file_, directory_;
  std::uint16_t members_ = 0;
};

}  // namespace folharo::convert::testing
