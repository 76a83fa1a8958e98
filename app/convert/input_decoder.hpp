#pragma once
// Turns the bytes of the input into UTF-8, piece by piece, whatever the
// input's encoding: UTF-8 (a byte-order mark is skipped), Windows-1252,
// ISO 8859-1, or UTF-16 announced by its byte-order mark or recognized by
// the zero bytes of its ASCII characters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folharo::convert {

enum class Encoding { kUtf8, kWindows1252, kLatin1, kUtf16Le, kUtf16Be };

std::string_view EncodingName(Encoding encoding);

// Where the bytes come from: a file, a pipe, or a test's string.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills the front of `buffer`; 0 at the end of the input or on a failure.
  virtual std::size_t Read(std::span<char> buffer) = 0;
  virtual bool Failed() const = 0;
  // Why the source failed, in the system's words; empty when it cannot say.
  virtual std::string FailureReason() const { return {}; }
};

class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(std::FILE* file) : file_(file) {}
  std::size_t Read(std::span<char> buffer) override;
  bool Failed() const override;
  // The system's words for the failed read ("Is a directory").
  std::string FailureReason() const override;

 private:
  std::FILE* file_;
  int read_errno_ = 0;
};

struct DecodeError {
  enum class Kind { kInvalidUtf8, kInvalidUtf16, kReadFailed };
  Kind kind;
  std::string detail;  // e.g. "byte 0xE9"; for kReadFailed the system's reason
};

class InputDecoder {
 public:
  // `requested` applies unless the input starts with a UTF-16 or UTF-8
  // byte-order mark, which wins, or its first bytes have the zeros of UTF-16.
  InputDecoder(ByteSource& source, Encoding requested);

  // The next piece of the input as valid UTF-8; empty at the end of the input
  // or once an error stops it. A piece stays valid until the next call.
  std::string_view Next();
  // The first piece, without consuming it: Next() returns it again.
  std::string_view Peek();
  // Drops the first `bytes` of the piece Peek() returned (at most its size):
  // Next() returns the rest.
  void SkipPeeked(std::size_t bytes);

  const std::optional<DecodeError>& error() const { return error_; }
  Encoding encoding() const { return encoding_; }
  // True when the input was taken for UTF-16 by its zero bytes, having no mark.
  bool utf16_by_zeros() const { return utf16_by_zeros_; }
  std::uint64_t bytes_read() const { return bytes_read_; }
  // True once every byte of the input has been read (not necessarily handed out).
  bool input_exhausted() const { return at_end_; }

 private:
  std::string_view Decode();
  void DetectByteOrderMark();
  void DetectUtf16ByZeros();
  bool Fill();
  std::string_view DecodeUtf8();
  std::string_view DecodeSingleByte();
  std::string_view DecodeUtf16();

  ByteSource& source_;
  Encoding encoding_;
  std::vector<char> raw_;
  std::size_t raw_size_ = 0;   // bytes in raw_, the carried ones first
  std::size_t carried_ = 0;    // bytes of an incomplete character kept for the next piece
  bool at_end_ = false;
  bool started_ = false;
  bool utf16_by_zeros_ = false;
  std::optional<std::string_view> peeked_;
  std::string decoded_;
  std::optional<DecodeError> error_;
  std::uint64_t bytes_read_ = 0;
};

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace folharo::convert
