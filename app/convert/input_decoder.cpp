#include "input_decoder.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace folharo::convert {
namespace {

constexpr std::size_t kPieceSize = 256 * 1024;
constexpr std::size_t kMaxCarried = 4;
constexpr std::size_t kUtf16SniffBytes = 1024;  // an incomplete UTF-8 sequence, or UTF-16 pair and odd byte

// Windows-1252's 0x80..0x9F; the five bytes it leaves undefined keep their
// C1 control code points, as Windows itself maps them.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string HexByte(unsigned char byte) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", byte);
  return text.data();
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts, 0 for a byte no sequence starts with.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a continuation byte, an overlong lead (C0, C1) or beyond U+10FFFF
}

// True when the complete sequence at `s` is well formed: no overlong form,
// no surrogate, nothing beyond U+10FFFF.
bool WellFormed(const unsigned char* s, std::size_t length) {
  for (std::size_t k = 1; k < length; ++k) {
    if (!IsContinuation(s[k])) return false;
  }
  if (length == 3) {
    if (s[0] == 0xE0 && s[1] < 0xA0) return false;  // overlong
    if (s[0] == 0xED && s[1] >= 0xA0) return false;  // a surrogate
  } else if (length == 4) {
    if (s[0] == 0xF0 && s[1] < 0x90) return false;  // overlong
    if (s[0] == 0xF4 && s[1] >= 0x90) return false;  // beyond U+10FFFF
  }
  return true;
}

std::uint64_t Load64(const unsigned char* s) {
  std::uint64_t word;
  std::memcpy(&word, s, sizeof word);  // byte order does not matter: only the high bits are tested
  return word;
}

}  // namespace

std::string_view EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kWindows1252: return "Windows-1252";
    case Encoding::kLatin1: return "ISO 8859-1";
    case Encoding::kUtf16Le: return "UTF-16LE";
    case Encoding::kUtf16Be: return "UTF-16BE";
  }
  return "UTF-8";
}

std::size_t FileByteSource::Read(std::span<char> buffer) {
  errno = 0;
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file_);
  if (got < buffer.size() && std::ferror(file_)) read_errno_ = errno;
  return got;
}

bool FileByteSource::Failed() const { return std::ferror(file_) != 0; }

std::string FileByteSource::FailureReason() const {
  if (read_errno_ == 0) return {};
  return std::error_code(read_errno_, std::generic_category()).message();
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

InputDecoder::InputDecoder(ByteSource& source, Encoding requested)
    : source_(source), encoding_(requested), raw_(kPieceSize + kMaxCarried) {}

bool InputDecoder::Fill() {
  if (carried_ > 0) std::memmove(raw_.data(), raw_.data() + raw_size_ - carried_, carried_);
  raw_size_ = carried_;
  carried_ = 0;
  if (at_end_) return raw_size_ > 0;
  // A short read does not mean the end (a pipe hands over what it has): read
  // until the piece is full or a read gives nothing.
  const std::size_t wanted = raw_size_ + kPieceSize;  // at most the buffer: kMaxCarried + kPieceSize
  while (raw_size_ < wanted) {
    const std::size_t got = source_.Read(std::span(raw_).subspan(raw_size_, wanted - raw_size_));
    bytes_read_ += got;
    raw_size_ += got;
    if (got == 0) {
      at_end_ = true;
      if (source_.Failed()) {
        error_ = DecodeError{DecodeError::Kind::kReadFailed, source_.FailureReason()};
        return false;
      }
      break;
    }
  }
  return raw_size_ > 0;
}

void InputDecoder::DetectByteOrderMark() {
  // Enough bytes for the longest mark, unless the input is shorter.
  while (!at_end_ && raw_size_ < 3) {
    carried_ = raw_size_;
    if (!Fill()) break;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(raw_.data());
  std::size_t mark = 0;
  if (raw_size_ >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
    encoding_ = Encoding::kUtf8;
    mark = 3;
  } else if (raw_size_ >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    encoding_ = Encoding::kUtf16Le;
    mark = 2;
  } else if (raw_size_ >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
    encoding_ = Encoding::kUtf16Be;
    mark = 2;
  }
  std::memmove(raw_.data(), raw_.data() + mark, raw_size_ - mark);
  raw_size_ -= mark;
  if (mark == 0 && encoding_ != Encoding::kUtf16Le && encoding_ != Encoding::kUtf16Be) DetectUtf16ByZeros();
}

void InputDecoder::DetectUtf16ByZeros() {
  // Text in UTF-16 without a byte-order mark: the zero high bytes of its ASCII
  // characters (digits, delimiters, line breaks) fall on every other byte,
  // which no 8-bit text does.
  const auto* s = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t pairs = std::min(raw_size_, kUtf16SniffBytes) / 2;
  if (pairs < 2) return;
  std::size_t zero_second = 0;  // x 00: little-endian ASCII
  std::size_t zero_first = 0;   // 00 x: big-endian ASCII
  for (std::size_t k = 0; k < pairs; ++k) {
    const bool first = s[2 * k] == 0;
    const bool second = s[2 * k + 1] == 0;
    zero_second += !first && second;
    zero_first += first && !second;
  }
  // Half the characters ASCII, the other pattern almost never.
  if (zero_second * 2 >= pairs && zero_first * 16 <= pairs) {
    encoding_ = Encoding::kUtf16Le;
    utf16_by_zeros_ = true;
  } else if (zero_first * 2 >= pairs && zero_second * 16 <= pairs) {
    encoding_ = Encoding::kUtf16Be;
    utf16_by_zeros_ = true;
  }
}

std::string_view InputDecoder::Peek() {
  if (!peeked_) peeked_ = Decode();
  return *peeked_;
}

void InputDecoder::SkipPeeked(std::size_t bytes) {
  const std::string_view piece = Peek();
  peeked_ = piece.substr(std::min(bytes, piece.size()));
}

std::string_view InputDecoder::Next() {
  if (peeked_) {
    const std::string_view piece = *peeked_;
    peeked_.reset();
    return piece;
  }
  return Decode();
}

std::string_view InputDecoder::Decode() {
  while (!error_) {
    if (!started_) {
      started_ = true;
      if (!Fill()) return {};
      DetectByteOrderMark();
    } else if (!Fill()) {
      return {};
    }
    std::string_view piece;
    switch (encoding_) {
      case Encoding::kUtf8: piece = DecodeUtf8(); break;
      case Encoding::kWindows1252:
      case Encoding::kLatin1: piece = DecodeSingleByte(); break;
      case Encoding::kUtf16Le:
      case Encoding::kUtf16Be: piece = DecodeUtf16(); break;
    }
    // An empty piece with no error only carries an incomplete character on.
    if (!piece.empty()) return piece;
  }
  return {};
}

std::string_view InputDecoder::DecodeUtf8() {
  const auto* s = reinterpret_cast<const unsigned char*>(raw_.data());
  const std::size_t n = raw_size_;
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n && (Load64(s + i) & 0x8080808080808080ULL) == 0) {
      i += 8;
      continue;
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = SequenceLength(s[i]);
    if (length == 0) {
      error_ = DecodeError{DecodeError::Kind::kInvalidUtf8, "byte " + HexByte(s[i])};
      break;
    }
    if (i + length > n) {
      bool continues = true;
      for (std::size_t k = i + 1; k < n; ++k) continues = continues && IsContinuation(s[k]);
      if (continues && !at_end_) {
        carried_ = n - i;
        break;
      }
      error_ = DecodeError{DecodeError::Kind::kInvalidUtf8,
                           continues ? "a truncated sequence at the end of the input" : "byte " + HexByte(s[i])};
      break;
    }
    if (!WellFormed(s + i, length)) {
      error_ = DecodeError{DecodeError::Kind::kInvalidUtf8, "byte " + HexByte(s[i])};
      break;
    }
    i += length;
  }
  return std::string_view(raw_.data(), i);
}

std::string_view InputDecoder::DecodeSingleByte() {
  decoded_.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(raw_.data());
  std::size_t run = 0;  // start of the pending run of ASCII bytes
  for (std::size_t i = 0; i < raw_size_; ++i) {
    if (s[i] < 0x80) continue;
    decoded_.append(raw_.data() + run, i - run);
    run = i + 1;
    const bool windows = encoding_ == Encoding::kWindows1252 && s[i] < 0xA0;
    AppendUtf8(decoded_, windows ? kWindows1252High[s[i] - 0x80] : char32_t{s[i]});
  }
  decoded_.append(raw_.data() + run, raw_size_ - run);
  return decoded_;
}

std::string_view InputDecoder::DecodeUtf16() {
  decoded_.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(raw_.data());
  const bool little = encoding_ == Encoding::kUtf16Le;
  const auto unit = [&](std::size_t at) -> char16_t {
    return little ? static_cast<char16_t>(s[at] | (s[at + 1] << 8)) : static_cast<char16_t>((s[at] << 8) | s[at + 1]);
  };
  std::size_t i = 0;
  while (i + 2 <= raw_size_) {
    const char16_t first = unit(i);
    if (first < 0xD800 || first > 0xDFFF) {
      AppendUtf8(decoded_, first);
      i += 2;
      continue;
    }
    if (first >= 0xDC00) {
      error_ = DecodeError{DecodeError::Kind::kInvalidUtf16, "a lone low surrogate"};
      return decoded_;
    }
    if (i + 4 > raw_size_) break;  // the pair's second half comes with the next piece
    const char16_t second = unit(i + 2);
    if (second < 0xDC00 || second > 0xDFFF) {
      error_ = DecodeError{DecodeError::Kind::kInvalidUtf16, "a lone high surrogate"};
      return decoded_;
    }
    AppendUtf8(decoded_, 0x10000 + ((char32_t{first} - 0xD800) << 10) + (char32_t{second} - 0xDC00));
    i += 4;
  }
  carried_ = raw_size_ - i;
  if (carried_ > 0 && at_end_) {
    error_ = DecodeError{DecodeError::Kind::kInvalidUtf16,
                         carried_ == 1 ? "an odd byte at the end of the input" : "a lone high surrogate"};
  }
  return decoded_;
}

}  // namespace folharo::convert
