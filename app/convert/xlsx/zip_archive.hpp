#pragma once
// The members of a zip archive (an .xlsx is one), read from its central
// directory and inflated as streams with zlib, one piece at a time. Nothing
// is extracted: a member is found by its name inside the archive, so no name
// reaches the file system.
//
// The archive is hostile until read: a member that expands past its declared
// size, past kMaxMemberBytes or by more than kMaxRatio times its compressed
// size (a zip bomb), an encrypted or Zip64 member, an unknown compression
// method, and a directory that does not fit the file are each an InputError.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folharo::convert::xlsx {

struct ZipMember {
  std::string name;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;  // uncompressed, as the directory declares it
  std::uint64_t local_header = 0;
};

// Pieces of one member's bytes, inflated as they are asked for; its CRC is
// checked at the end.
class ZipMemberStream {
 public:
  ZipMemberStream(std::FILE* file, const ZipMember& member);
  ~ZipMemberStream();
  ZipMemberStream(const ZipMemberStream&) = delete;
  ZipMemberStream& operator=(const ZipMemberStream&) = delete;

  // The next piece; empty at the end of the member. Valid until the next call.
  std::string_view Next();

 private:
  struct Inflater;
  std::FILE* file_;
  ZipMember member_;
  std::uint64_t data_offset_ = 0;
  std::uint64_t read_compressed_ = 0;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;
  std::vector<unsigned char> in_;
  std::vector<char> out_;
  std::unique_ptr<Inflater> inflater_;
};

class ZipArchive {
 public:
  // No member expands past this (an .xls sheet's cells never need as much).
  static constexpr std::uint64_t kMaxMemberBytes = 2ull << 30;
  // Nor by more than this many times its compressed size, past its first MiB:
  // the XML of a real workbook compresses by 10 to 100 times.
  static constexpr std::uint64_t kMaxRatio = 1000;

  // Reads the central directory of the file, which stays the caller's.
  explicit ZipArchive(std::FILE* file);

  const ZipMember* Find(std::string_view name) const;
  std::unique_ptr<ZipMemberStream> Open(const ZipMember& member) const;

 private:
  std::FILE* file_;
  std::uint64_t file_size_ = 0;
  std::vector<ZipMember> members_;
};

// True when `start` (the first bytes of a file) begins as a zip archive does.
bool LooksLikeZip(std::string_view start);

}  // namespace folharo::convert::xlsx
