/*
 * Builds the workbook globals in memory, works out where the sheets will stand, and writes the
 * whole compound file front to back. The calls must come in order: constructor, the workbook's own
 * records through globals(), AddSheets, Place, then Write. Place takes the bytes out of globals_,
 * so records added later do not reach the file.
 */
#include "biff8/workbook_stream.hpp"

#include <string_view>

#include "biff8/records.hpp"
#include "cfb/compound_file.hpp"
#include "folharo/errors.hpp"

namespace folharo::biff8 {
namespace {

constexpr std::string_view kUserName = "Folharo";

}  // namespace

WorkbookStream::WorkbookStream(Rc4Encryption* cipher, std::uint16_t sheet_count, std::uint16_t active_sheet)
    : cipher_(cipher) {
  RecordBytes& r = globals_;
  r.Add(Bof{Bof::kGlobals});
  // FILEPASS stands right after BOF: a reader deciphers everything after it.
  if (cipher_) r.Add(FilePass{cipher_->FilePass()});
  r.Add(Short{number::kInterfaceHdr, 1200});
  r.Add(Short{number::kMms, 0});
  r.Add(Empty{number::kInterfaceEnd});
  r.Add(WriteAccess{AsciiString(kUserName)});
  r.Add(Short{number::kCodePage, 1200});
  r.Add(Short{number::kDsf, 0});
  r.Add(RrTabId{sheet_count});
  for (std::uint16_t n : {number::kWinProtect, number::kProtect, number::kPassword, number::kProt4Rev,
                          number::kProt4RevPass}) {
    r.Add(Short{n, 0});
  }
  r.Add(Window1{active_sheet});
  r.Add(Short{number::kBackup, 0});
  r.Add(Short{number::kHideObj, 0});
  r.Add(Short{number::kDate1904, 0});
  r.Add(Short{number::kCalcPrecision, 1});
  r.Add(Short{number::kRefreshAll, 0});
  r.Add(Short{number::kBookBool, 0});
}

void WorkbookStream::AddSheets(std::span<const StringBytes> names) {
  globals_.Add(StyleRecord{});
  globals_.Add(Short{number::kUsesElfs, 0});
  for (const StringBytes& name : names) {
    // The record's start is noted before it is added with offset 0, so that Place can fill in the
    // real offset.
    boundsheets_.push_back(globals_.size());
    globals_.Add(BoundSheet{0, name});
  }
  globals_.Add(Country{});
}

void WorkbookStream::Place(const SharedStrings& strings, std::span<const std::uint64_t> sheet_sizes) {
  head_ = globals_.Take();
  sst_offset_ = head_.size();
  // The first sheet follows the SST, EXTSST and EOF. With the SST at 3000, strings of 500 bytes,
  // an EXTSST of 20 and an EOF of 4, it stands at 3524; if it is 1000 bytes long, the next one
  // stands at 4524.
  std::uint64_t offset = sst_offset_ + strings.size() + strings.ext_sst_size() + FramedSize(Eof{});
  sheet_offsets_.clear();
  for (std::size_t k = 0; k < sheet_sizes.size(); ++k) {
    sheet_offsets_.push_back(offset);
    // The offset is the first field after the record head, so a BOUNDSHEET at 2000 is patched at
    // 2004.
    ByteWriter(head_.data() + boundsheets_[k] + kHeadSize).U32(static_cast<std::uint32_t>(offset));
    offset += sheet_sizes[k];
  }
  end_ = offset;
}

std::uint64_t PaddedWorkbookLength(std::uint64_t end) {
  const std::uint64_t padding = cfb::PaddedStreamLength(end) - end;
  // The padding is rounded up to whole four-byte heads: if 1001 bytes must grow to 4096, the 3095
  // missing bytes become 3096 and the length 4097.
  return end + (padding + kHeadSize - 1) / kHeadSize * kHeadSize;
}

std::int16_t WorkbookStream::Write(OutputFile& output, SharedStrings& strings, std::uint32_t labels,
                                   const std::function<std::int16_t(StreamOutput&)>& write_sheets) {
  const std::optional<cfb::CompoundFile> container = cfb::CompoundFile::ForStream("Workbook", PaddedWorkbookLength(end_));
  if (!container) return error::kOverflow;
  const cfb::Sector header = container->Header();
  // The container's header bypasses StreamOutput, so it is neither enciphered nor counted in the
  // stream offsets.
  if (const std::int16_t e = output.Write(std::as_bytes(std::span(header)))) return e;
  StreamOutput out(output, cipher_);
  std::int16_t e = out.Put(head_);
  if (e == 0) e = strings.Write(out, sst_offset_, labels);
  if (e == 0) e = out.Add(Eof{});
  // The BOUNDSHEETs are already out, so a sheet starting elsewhere could not be corrected.
  if (e == 0 && !sheet_offsets_.empty() && out.offset() != sheet_offsets_.front()) e = error::kInternal;
  if (e == 0) e = write_sheets(out);
  if (e == 0 && out.offset() != end_) e = error::kInternal;
  if (e == 0) e = out.Pad(container->stream_length() - end_);
  // Bytes still buffered must go out before WriteTail writes to the same output directly.
  if (e == 0) e = out.Flush();
  if (e != 0) return e;
  return container->WriteTail(output);
}

}  // namespace folharo::biff8
