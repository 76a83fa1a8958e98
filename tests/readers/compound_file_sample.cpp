// Writes a compound file whose Workbook stream is synthetic, for the olefile
// and msoffcrypto checks of scripts/test-readers.sh, and the stream itself
// beside it as FILE.stream.
//
// Usage: compound-file-sample FILE LENGTH [PASSWORD]
//
// Without a password the stream is LENGTH bytes of a pattern that differs at
// every offset. With one it is a record sequence (BOF, FILEPASS, INTERFACEHDR,
// BOUNDSHEET, records of many lengths, EOF) of about LENGTH bytes, zero padded
// to at least 4096, enciphered with RC4; FILE.stream holds it in the clear.
// The file goes through the platform's file layer as a writer would write it,
// front to back: the header, the stream, then the tables.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cfb/compound_file.hpp"
#include "biff8/random_bytes.hpp"
#include "biff8/rc4_encryption.hpp"
#include "folharo/FileSystem.hpp"

namespace {

namespace biff8 = folharo::biff8;
namespace cfb = folharo::cfb;
using Bytes = std::vector<std::uint8_t>;

std::uint8_t PatternByte(std::uint64_t offset) {
  return static_cast<std::uint8_t>((offset * 2654435761u) >> 13 ^ offset >> 9);
}

void PutRecord(Bytes& stream, std::uint16_t number, const Bytes& body) {
  stream.push_back(static_cast<std::uint8_t>(number & 0xFF));
  stream.push_back(static_cast<std::uint8_t>(number >> 8));
  stream.push_back(static_cast<std::uint8_t>(body.size() & 0xFF));
  stream.push_back(static_cast<std::uint8_t>(body.size() >> 8));
  stream.insert(stream.end(), body.begin(), body.end());
}

// The records of an encrypted workbook in the clear, and the offsets of their bodies.
Bytes EncryptedStreamInTheClear(std::uint64_t length, const biff8::Rc4Encryption& encryption) {
  Bytes stream;
  PutRecord(stream, 0x0809, {0x00, 0x06, 0x05, 0x00, 0xbb, 0x0d, 0xcc, 0x07, 0, 0, 0, 0, 0x06, 0, 0, 0});
  const auto& file_pass = encryption.FilePass();
  PutRecord(stream, 0x002F, Bytes(file_pass.begin(), file_pass.end()));
  PutRecord(stream, 0x00E1, {0xB0, 0x04});
  PutRecord(stream, 0x0085, {0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 'S', 'h', 'e', 'e', 't', '1'});
  constexpr std::array<std::size_t, 7> kLengths = {0, 1, 7, 300, 1021, 1500, 8224};
  for (std::size_t n = 0; stream.size() < length; ++n) {
    Bytes body(kLengths[n % kLengths.size()]);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = PatternByte(stream.size() + i);
    PutRecord(stream, 0x0203, body);
  }
  PutRecord(stream, 0x000A, {});
  stream.resize(cfb::PaddedStreamLength(stream.size()), 0);
  return stream;
}

void Encipher(Bytes& stream, biff8::Rc4Encryption& encryption) {
  bool past_eof = false;
  for (std::size_t at = 0; at + 4 <= stream.size() && !past_eof;) {
    const auto number = static_cast<std::uint16_t>(stream[at] | stream[at + 1] << 8);
    const std::size_t size = stream[at + 2] | std::size_t{stream[at + 3]} << 8;
    encryption.ApplyToRecordBody(at + 4, number, std::span(stream).subspan(at + 4, size));
    past_eof = number == 0x000A;
    at += 4 + size;
  }
}

bool Check(const char* what, std::int16_t code) {
  if (code != 0) std::fprintf(stderr, "compound-file-sample: %s failed with %d\n", what, code);
  return code == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: compound-file-sample FILE LENGTH [PASSWORD]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::uint64_t length = std::strtoull(argv[2], nullptr, 10);

  Bytes stream;
  Bytes clear;
  if (argc == 4) {
    std::array<std::uint8_t, 32> random{};
    if (!biff8::RandomBytes(random)) return 1;
    biff8::Salt salt{};
    biff8::Salt verifier{};
    std::copy_n(random.begin(), 16, salt.begin());
    std::copy_n(random.begin() + 16, 16, verifier.begin());
    std::optional<biff8::Rc4Encryption> encryption = biff8::Rc4Encryption::FromPassword(argv[3], salt, verifier);
    if (!encryption) {
      std::fprintf(stderr, "compound-file-sample: the password is refused\n");
      return 1;
    }
    clear = EncryptedStreamInTheClear(length, *encryption);
    stream = clear;
    Encipher(stream, *encryption);
  } else {
    stream.resize(length);
    for (std::uint64_t i = 0; i < length; ++i) stream[i] = PatternByte(i);
    clear = stream;
  }

  const std::optional<cfb::CompoundFile> container = cfb::CompoundFile::ForStream("Workbook", stream.size());
  if (!container) {
    std::fprintf(stderr, "compound-file-sample: no container for %zu bytes\n", stream.size());
    return 1;
  }
  folharo::OpenResult opened = folharo::PlatformFileSystem()->Open(path);
  if (!Check("Open", opened.error)) return 1;
  folharo::OutputFile& file = *opened.file;
  const cfb::Sector header = container->Header();
  if (!Check("Write of the header", file.Write(std::as_bytes(std::span(header))))) return 1;
  for (std::size_t at = 0; at < stream.size(); at += 65536) {
    const auto chunk = std::span(stream).subspan(at, std::min<std::size_t>(65536, stream.size() - at));
    if (!Check("Write of the stream", file.Write(std::as_bytes(chunk)))) return 1;
  }
  if (!Check("WriteTail", container->WriteTail(file))) return 1;
  if (!Check("Close", file.Close())) return 1;

  std::ofstream out(path + ".stream", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(clear.data()), static_cast<std::streamsize>(clear.size()));
  if (!out) return 1;
  std::printf("%s: %zu-byte stream, %u FAT and %u DIFAT sectors, %llu bytes\n", path.c_str(), stream.size(),
              container->fat_sectors(), container->difat_sectors(),
              static_cast<unsigned long long>(container->file_length()));
  return 0;
}
