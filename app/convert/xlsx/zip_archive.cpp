/*
 * Reads a zip archive from an open FILE and unpacks its members piece by piece. The ZipArchive
 * constructor finds the end record, reads the directory it points to and checks each entry into
 * members_; Find looks a member up by name, and Open makes a ZipMemberStream for it, whose Next
 * returns the unpacked bytes until an empty piece. Sizes and offsets are checked against the file
 * before they are used, and the unpacked bytes against the directory's size and CRC; what does not
 * fit throws an InputError. Streams read through the archive's FILE, which must stay open as long
 * as they are in use.
 */
#include "zip_archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "conversion_errors.hpp"

namespace folharo::convert::xlsx {
namespace {

// Written as U32 reads them, low byte first: the bytes 50 4B 05 06 ("PK", 5, 6) give 0x06054b50.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
// The fixed parts of the three records; names, extra fields and comments of varying length follow
// them.
constexpr std::size_t kEndOfDirectorySize = 22;
constexpr std::size_t kDirectoryEntrySize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The comment's length is a 16-bit field, so it cannot be longer.
constexpr std::size_t kMaxComment = 65535;
constexpr std::size_t kInPiece = 64 * 1024;
constexpr std::size_t kOutPiece = 256 * 1024;
// Members that unpack to at most 1 MiB are not held to the compression ratio, since even an
// extreme one costs little memory there.
constexpr std::uint64_t kRatioFreeBytes = 1 << 20;

// Plain fseek takes a long, which has 32 bits on Windows and could not reach offsets past 2 GiB.
bool Seek(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Leaves the file position at the end, which does no harm because ReadAt seeks before it reads.
std::uint64_t SizeOf(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) throw InputError("cannot read the input: it cannot be sought in");
  return static_cast<std::uint64_t>(_ftelli64(file));
#else
  if (fseeko(file, 0, SEEK_END) != 0) throw InputError("cannot read the input: it cannot be sought in");
  return static_cast<std::uint64_t>(ftello(file));
#endif
}

// Delivers all the bytes or throws, so callers never see a partly filled buffer. Seeking each time
// makes a read independent of whoever used the FILE before.
void ReadAt(std::FILE* file, std::uint64_t offset, void* into, std::size_t bytes) {
  if (!Seek(file, offset) || std::fread(into, 1, bytes, file) != bytes) {
    throw InputError("the zip archive is cut short or unreadable (at byte " + std::to_string(offset) + ")");
  }
}

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
  // Each byte is widened before it is shifted: as a plain int, a byte of 0x80 or more shifted by
  // 24 would reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace

// An archive without members starts with its end record instead, so it gives false here; so does a
// start shorter than four bytes.
bool LooksLikeZip(std::string_view start) { return start.starts_with(std::string_view("PK\x03\x04", 4)); }

ZipArchive::ZipArchive(std::FILE* file) : file_(file) {
  file_size_ = SizeOf(file);
  if (file_size_ < kEndOfDirectorySize) throw InputError("not a zip archive: too short to hold its directory");
  // The end record is the last thing in the file, before a comment of up to 64 KiB.
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size_, kEndOfDirectorySize + kMaxComment);
  std::vector<unsigned char> tail(static_cast<std::size_t>(tail_size));
  ReadAt(file, file_size_ - tail_size, tail.data(), tail.size());
  std::optional<std::size_t> end;
  // Goes backwards from the last place where a whole record fits. The start is one higher because
  // at-- lowers it before the body runs: a tail of 22 bytes starts at 1 and tests position 0.
  for (std::size_t at = tail.size() - kEndOfDirectorySize + 1; at-- > 0;) {
    // The comment length must lead exactly to the end of the file, so signature bytes that happen
    // to stand inside a comment are passed over unless that fits too.
    if (U32(&tail[at]) == kEndOfDirectory && at + kEndOfDirectorySize + U16(&tail[at + 20]) == tail.size()) {
      end = at;
      break;
    }
  }
  if (!end) throw InputError("not a zip archive: its end-of-directory record is missing");
  const unsigned char* record = &tail[*end];
  const std::uint16_t entries = U16(record + 10);
  const std::uint32_t directory_size = U32(record + 12);
  const std::uint32_t directory_offset = U32(record + 16);
  // Both disk numbers must be 0, and the count of entries on this disk must equal the total.
  if (U16(record + 4) != 0 || U16(record + 6) != 0 || U16(record + 8) != entries) {
    throw InputError("the zip archive spans several disks, which no workbook does");
  }
  // Zip64 archives put all ones in these fields and the real values in another record, so the
  // numbers here would be meaningless.
  if (entries == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
    throw InputError("the zip archive is a Zip64 one (over 4 GiB or 65,535 members): not read");
  }
  const std::uint64_t end_offset = file_size_ - tail_size + *end;
  // Added in 64 bits, as 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 and pass. The test also comes
  // before the allocation below, which therefore never exceeds the file's size.
  if (std::uint64_t{directory_offset} + directory_size > end_offset) {
    throw InputError("the zip archive's directory lies outside the file");
  }
  std::vector<unsigned char> directory(directory_size);
  if (directory_size > 0) ReadAt(file, directory_offset, directory.data(), directory.size());
  std::set<std::string, std::less<>> names;
  std::size_t at = 0;
  for (std::uint16_t k = 0; k < entries; ++k) {
    // The fixed 46 bytes must be present before any field is read from them; the lengths found
    // there are then tested in turn before the name is taken.
    if (at + kDirectoryEntrySize > directory.size() || U32(&directory[at]) != kDirectoryEntry) {
      throw InputError("the zip archive's directory is malformed (entry " + std::to_string(k + 1) + ")");
    }
    const unsigned char* entry = &directory[at];
    const std::size_t name_length = U16(entry + 28);
    const std::size_t extra_length = U16(entry + 30);
    const std::size_t comment_length = U16(entry + 32);
    if (at + kDirectoryEntrySize + name_length + extra_length + comment_length > directory.size()) {
      throw InputError("the zip archive's directory is malformed (entry " + std::to_string(k + 1) + ")");
    }
    ZipMember member;
    member.name.assign(reinterpret_cast<const char*>(entry + kDirectoryEntrySize), name_length);
    const std::uint16_t flags = U16(entry + 8);
    member.method = U16(entry + 10);
    member.crc = U32(entry + 16);
    member.compressed_size = U32(entry + 20);
    member.size = U32(entry + 24);
    member.local_header = U32(entry + 42);
    if (flags & 1) throw InputError("the zip member " + Quoted(member.name) + " is encrypted");
    if (member.compressed_size == 0xFFFFFFFF || member.size == 0xFFFFFFFF || member.local_header == 0xFFFFFFFF) {
      throw InputError("the zip member " + Quoted(member.name) + " is a Zip64 one: not read");
    }
    // Tests the least room the member needs, as its local header's own name and extra field are
    // not known until a stream reads that header. Members have to lie before the directory.
    if (member.local_header + kLocalHeaderSize + member.compressed_size > directory_offset) {
      throw InputError("the zip member " + Quoted(member.name) + " lies outside the file");
    }
    // Find returns the first match, so a second member of the same name could not be reached by
    // it, and which of the two counts would be ambiguous.
    if (!names.insert(member.name).second) {
      throw InputError("the zip archive holds two members named " + Quoted(member.name));
    }
    members_.push_back(std::move(member));
    // The next entry starts after the three variable fields. An entry with a 13-byte name and
    // nothing else takes 46 + 13 = 59 bytes.
    at += kDirectoryEntrySize + name_length + extra_length + comment_length;
  }
}

// The name must match exactly, case included; null when there is none. The pointer refers into
// members_, so it must not outlive the archive.
const ZipMember* ZipArchive::Find(std::string_view name) const {
  for (const ZipMember& member : members_) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

std::unique_ptr<ZipMemberStream> ZipArchive::Open(const ZipMember& member) const {
  // Several streams can be open and read in turn on one thread, because each keeps its own count
  // of bytes read and seeks before reading.
  return std::make_unique<ZipMemberStream>(file_, member);
}

// started is set after inflateInit2 succeeds, so inflateEnd never sees a stream that was not set
// up. zlib's state points back to its z_stream, so an Inflater has to stay at one address; the
// unique_ptr sees to that.
struct ZipMemberStream::Inflater {
  z_stream stream{};
  bool started = false;
  ~Inflater() {
    if (started) inflateEnd(&stream);
  }
};

ZipMemberStream::ZipMemberStream(std::FILE* file, const ZipMember& member) : file_(file), member_(member) {
  const std::string name = Quoted(member.name);
  if (member.method != 0 && member.method != 8) {
    throw InputError("the zip member " + name + " uses compression method " + std::to_string(member.method) +
                     ", not stored or deflated");
  }
  // Judges the declared sizes before anything is unpacked; Next then holds the real output to the
  // same declared size. Dividing, instead of multiplying the compressed size, cannot overflow.
  if (member.size > ZipArchive::kMaxMemberBytes ||
      (member.size > kRatioFreeBytes && member.size / ZipArchive::kMaxRatio > member.compressed_size)) {
    throw InputError("the zip member " + name + " would expand to " + std::to_string(member.size) + " bytes from " +
                     std::to_string(member.compressed_size) + ": refused as a zip bomb");
  }
  if (member.method == 0 && member.size != member.compressed_size) {
    throw InputError("the zip member " + name + " is stored, but its two sizes differ");
  }
  std::array<unsigned char, kLocalHeaderSize> local{};
  ReadAt(file, member.local_header, local.data(), local.size());
  if (U32(local.data()) != kLocalHeader) throw InputError("the zip member " + name + " has no local header");
  // The lengths come from the local header because its name and extra field may differ in length
  // from the directory's. A header at 100 with a 13-byte name and no extra field puts the data at
  // 100 + 30 + 13 = 143.
  data_offset_ = member.local_header + kLocalHeaderSize + U16(&local[26]) + U16(&local[28]);
  in_.resize(kInPiece);
  out_.resize(kOutPiece);
  if (member.method == 8) {
    inflater_ = std::make_unique<Inflater>();
    // Negative window bits make zlib expect raw deflate data, without the zlib header and checksum
    // that zip members do not have.
    if (inflateInit2(&inflater_->stream, -MAX_WBITS) != Z_OK) throw InputError("out of memory for zlib");
    inflater_->started = true;
  }
}

// Defaulted here, below the definition of Inflater, because unique_ptr needs the complete type to
// delete it.
ZipMemberStream::~ZipMemberStream() = default;

// Fills out_ anew at each call, so a returned piece is valid until the next one. A CRC can be
// compared only once all bytes are there: earlier pieces have been handed out by the time a
// mismatch throws, and a caller that stops early gets no such check.
std::string_view ZipMemberStream::Next() {
  if (finished_) return {};
  const std::string name = Quoted(member_.name);
  const auto read_compressed = [&](void* into, std::size_t wanted) {
    // Never goes past the member's compressed bytes, so the header that follows in the file is not
    // taken for data.
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, member_.compressed_size - read_compressed_));
    if (bytes > 0) ReadAt(file_, data_offset_ + read_compressed_, into, bytes);
    read_compressed_ += bytes;
    return bytes;
  };
  std::size_t produced = 0;
  if (!inflater_) {
    produced = read_compressed(out_.data(), out_.size());
    if (read_compressed_ == member_.compressed_size) finished_ = true;
  } else {
    z_stream& z = inflater_->stream;
    // The output side is reset for each piece, while next_in and avail_in keep the compressed
    // bytes that the last call left over.
    z.next_out = reinterpret_cast<Bytef*>(out_.data());
    z.avail_out = static_cast<uInt>(out_.size());
    while (z.avail_out > 0) {
      if (z.avail_in == 0) {
        const std::size_t got = read_compressed(in_.data(), in_.size());
        if (got == 0) throw InputError("the zip member " + name + " is cut short: its compressed data ends early");
        z.next_in = in_.data();
        z.avail_in = static_cast<uInt>(got);
      }
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        finished_ = true;
        break;
      }
      if (status != Z_OK) {
        throw InputError("the zip member " + name + " is corrupt: " + std::string(z.msg ? z.msg : "inflate failed"));
      }
    }
    produced = out_.size() - z.avail_out;
  }
  produced_ += produced;
  // Tested before the piece is returned, so bytes beyond the declared size never reach the caller.
  if (produced_ > member_.size) {
    throw InputError("the zip member " + name + " expands past the " + std::to_string(member_.size) +
                     " bytes its directory declares: refused as a zip bomb");
  }
  crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(out_.data()), static_cast<uInt>(produced)));
  if (finished_) {
    // Too many bytes were refused above, so this catches a member that ends short of its declared
    // size.
    if (produced_ != member_.size) {
      throw InputError("the zip member " + name + " holds " + std::to_string(produced_) + " bytes, not the " +
                       std::to_string(member_.size) + " its directory declares");
    }
    if (crc_ != member_.crc) throw InputError("the zip member " + name + " is corrupt: its CRC does not match");
  }
  return {out_.data(), produced};
}

}  // namespace folharo::convert::xlsx
