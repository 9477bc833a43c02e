// JPEG pictures through libjpeg-turbo's IJG interface, the comment-segment walk, and the two
// pictures of a multi-picture (MPO) file. Everything is decoded from memory; every offset taken
// from the bytes is bounds-checked.
#include "image/jpeg_decoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "image/decode_cancel.h"
#include "image/file_bytes.h"
#include "image/picture_limits.h"
#include "platform/regular_file.h"

namespace tavora {
namespace {

// The comment walk looks at no more than this many bytes from the start.
constexpr size_t kCommentWalkBytes = 65535;
// Pictures whose 24-bit rows would take more than this (1.5 GiB) are refused before anything big
// is allocated; a JPEG header of a few bytes can claim 65535 x 65535 pixels (12 GiB).
constexpr uint64_t kMaxPixelBytes = uint64_t(3) << 29;
// The most the library may allocate for itself, whatever the picture budget. Only progressive
// and multi-scan pictures need much (a whole-picture coefficient buffer); without a backing store
// the library then fails cleanly instead of asking for many gigabytes.
constexpr uint64_t kMaxLibraryMemory = uint64_t(1) << 31;
// The least it is allowed, so a small budget never starves the library's ordinary buffers.
constexpr uint64_t kMinLibraryMemory = uint64_t(64) << 20;
// Bytes the library keeps per coefficient of a buffered picture.
constexpr uint64_t kCoefficientBytes = sizeof(JCOEF);
// Every 8 x 8 block of a Huffman-coded scan that carries DC values costs at least one bit, so a
// whole picture needs at least a byte per 512 pixels. A progressive picture whose bytes could
// not cover an eighth of that (one byte per 4096 pixels) is refused before its coefficient
// buffer is allocated; a cut-off file that holds any real part of its picture still passes.
constexpr uint64_t kMaxPixelsPerByte = 4096;
// Rows handed to the library per call when it writes straight into the Image.
constexpr int kRowsPerRead = 16;
// Progressive pictures have about ten scans; every scan costs a pass over the picture's
// coefficients, so a small file repeating scan headers could keep the decoder busy for minutes.
// More scans than this fail the picture (the limit libjpeg-turbo suggests for its own API).
constexpr int kMaxScans = 500;

// libjpeg's standard error manager, with a place to jump back to. The library only sees `pub`.
struct JumpingErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // The library's last fatal message, formatted for a debugger; it is never shown or printed.
  char message[JMSG_LENGTH_MAX];
};

// Everything the decode shares with its error exit. Plain C data, trivially destructible; it
// lives in the caller's frame, so the function that calls setjmp changes no local of its own
// that the error branch reads.
struct DecodeJob {
  jpeg_decompress_struct cinfo;
  JumpingErrorManager err;
  jpeg_progress_mgr progress;
  // The claimed size, when the picture was refused for its pixels or coefficient memory.
  uint32_t refused_width, refused_height;
  // Given a box, rows go into a fit made here once the size is known; the caller deletes it.
  const FitBox* box;
  StreamingFit* stream;
};

void ExitByJump(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (corrupt data, premature end of the data) and traces: never shown or printed.
void DiscardMessage(j_common_ptr) {}

// Called by the library as it reads the data; too many scans, or a decode no longer wanted,
// end it as a fatal error.
void LimitScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans ||
      DecodeCancelled()) {
    cinfo->err->msg_code = JERR_NOTIMPL;
    (*cinfo->err->error_exit)(cinfo);
  }
}

// The whole-picture coefficient buffer a progressive or multi-scan picture needs, in bytes.
uint64_t CoefficientBytes(j_decompress_ptr cinfo) {
  uint64_t bytes = 0;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const jpeg_component_info& comp = cinfo->comp_info[c];
    bytes += uint64_t(comp.width_in_blocks) * comp.height_in_blocks * DCTSIZE2 * kCoefficientBytes;
  }
  return bytes;
}

// The Image block of a decoded picture: the 40-byte header followed by the bottom-up rows,
// exactly that size and no colour table. Returns the first pixel row, or null when memory is
// short. Any temporary Image lives and dies within this call.
uint8_t* AllocateImage(Image* out, uint32_t width, uint32_t height) {
  *out = ImageCreateExact(int(width), int(height), 24);
  return *out ? out->header() + kDibHeaderSize : nullptr;
}

// One row of CMYK samples into blue, green, red: red = (255 - c) x (255 - k) / 255, and likewise
// green from m and blue from y, the same conversion TIFF separations get, so one separation shows
// alike in either file. An Adobe segment marks the inks as stored inverted (0 is full ink), as
// Photoshop writes them; its YCCK files come out of the library as such inverted CMYK too.
void CmykRowToBgr(const JSAMPLE* in, uint8_t* out, uint32_t width, bool inverted) {
  // What is left of white under an ink: the sample itself when inverted, else its complement.
  const auto left = [inverted](JSAMPLE sample) {
    return inverted ? int(sample) : MAXJSAMPLE - int(sample);
  };
  for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
    const int k = left(in[3]);
    out[0] = uint8_t(left(in[2]) * k / MAXJSAMPLE);
    out[1] = uint8_t(left(in[1]) * k / MAXJSAMPLE);
    out[2] = uint8_t(left(in[0]) * k / MAXJSAMPLE);
  }
}

// The fit the rows go into once the picture's size is known; none when memory is short. Called
// after the error exit is armed, so it keeps nothing of its own alive past its return.
StreamingFit* MakeStream(const FitBox& box, uint32_t width, uint32_t height) {
  const FittedSize size = box.box_for(int(width), int(height), box.user);
  std::vector<FitPart> parts;
  try {
    if (box.parts_for && !box.parts_for(size.width, size.height, box.sink, parts)) parts.clear();
  } catch (const std::bad_alloc&) {
    parts.clear();
  }
  auto* stream = new (std::nothrow)
      StreamingFit(int(width), int(height), size.width, size.height, kRowsPerRead, parts);
  if (stream && !stream->valid()) {
    delete stream;
    stream = nullptr;
  }
  return stream;
}

// The C-style heart of the decoder. Between setjmp and its last library call it holds only plain
// pointers and trivially destructible values, so the longjmp from ExitByJump skips no
// destructor; the error branch reads nothing but `job`, which is never changed. The Image it
// fills belongs to the caller, who discards it when this returns false.
bool DecodeInto(DecodeJob* job, const uint8_t* data, size_t size, Image* out) {
  job->cinfo.err = jpeg_std_error(&job->err.pub);
  job->err.pub.error_exit = &ExitByJump;
  job->err.pub.output_message = &DiscardMessage;
  job->err.message[0] = '\0';
  if (setjmp(job->err.jump)) {
    jpeg_destroy_decompress(&job->cinfo);
    return false;
  }
  jpeg_create_decompress(&job->cinfo);
  j_decompress_ptr cinfo = &job->cinfo;
  job->progress.progress_monitor = &LimitScans;
  cinfo->progress = &job->progress;
  const uint64_t budget = PictureMemoryBudget();
  cinfo->mem->max_memory_to_use = long(std::clamp(budget, kMinLibraryMemory, kMaxLibraryMemory));
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }

  const uint32_t width = cinfo->image_width, height = cinfo->image_height;
  const uint64_t row_bytes = ImageRowBytes64(width, 24);
  if (width < 1 || width > 65535 || height < 1 || height > 65535 ||
      row_bytes * height > kMaxPixelBytes) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  const bool buffered = jpeg_has_multiple_scans(cinfo) != FALSE;
  if (!PicturePixelsAllowed(width, height) || (buffered && CoefficientBytes(cinfo) > budget)) {
    job->refused_width = width;
    job->refused_height = height;
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  // Arithmetic coding can pack a flat picture into almost nothing, so only Huffman-coded
  // pictures are held to their bytes.
  if (buffered && !cinfo->arith_code && uint64_t(width) * height > kMaxPixelsPerByte * size) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  // Grey and colour pictures: the library writes blue, green, red triples (grey as three equal
  // samples) straight into the Image rows; its extended output order gives the same bytes as
  // red, green, blue output swapped afterwards. CMYK and YCCK (which the library turns into
  // CMYK) go through a sample row and the conversion; any other component count leaves the rows
  // black.
  const bool direct = cinfo->out_color_space == JCS_RGB || cinfo->out_color_space == JCS_GRAYSCALE;
  const bool cmyk = cinfo->out_color_space == JCS_CMYK;
  const bool inverted = cinfo->saw_Adobe_marker != FALSE;
  if (direct) cinfo->out_color_space = JCS_EXT_BGR;

  if (job->box) job->stream = MakeStream(*job->box, width, height);
  StreamingFit* const stream = job->stream;
  uint8_t* const pixels = stream ? nullptr : AllocateImage(out, width, height);
  if (!stream && !pixels) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  const auto row_at = [&](uint32_t y) {
    return stream ? stream->Row(int(y)) : pixels + (height - 1 - y) * row_bytes;
  };
  // Rows [0, y) are in: a fit makes what they complete.
  const auto rows_in = [&](uint32_t y) { return !stream || stream->RowsDone(int(y)); };
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != width || cinfo->output_height != height) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }

  if (direct) {
    JSAMPROW rows[kRowsPerRead];
    while (cinfo->output_scanline < height) {
      const uint32_t y = cinfo->output_scanline;
      const uint32_t count = std::min<uint32_t>(kRowsPerRead, height - y);
      for (uint32_t i = 0; i < count; ++i) rows[i] = row_at(y + i);
      if (jpeg_read_scanlines(cinfo, rows, count) == 0 || !rows_in(cinfo->output_scanline)) {
        jpeg_destroy_decompress(cinfo);
        return false;
      }
    }
  } else {
    // Freed with the decompressor.
    JSAMPARRAY samples =
        (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                    width * JDIMENSION(cinfo->output_components), 1);
    while (cinfo->output_scanline < height) {
      const uint32_t y = cinfo->output_scanline;
      if (jpeg_read_scanlines(cinfo, samples, 1) != 1) {
        jpeg_destroy_decompress(cinfo);
        return false;
      }
      uint8_t* const row = row_at(y);
      if (cmyk && cinfo->output_components == 4)
        CmykRowToBgr(samples[0], row, width, inverted);
      else
        std::memset(row, 0, size_t(width) * 3);
      if (!rows_in(y + 1)) {
        jpeg_destroy_decompress(cinfo);
        return false;
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  if (!stream) return bool(*out);
  *out = stream->Finish();  // none when the box's parts hold it
  return stream->Finished();
}

// Up to `limit` bytes from the start of a file; false when it cannot be opened or read.
bool ReadFileStart(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  if (path.empty()) return false;
  const FilePointer f = OpenRegularFile(path);
  if (!f) return false;
  out.resize(limit);
  const size_t got = std::fread(out.data(), 1, limit, f.get());
  if (std::ferror(f.get())) {
    out.clear();
    return false;
  }
  out.resize(got);
  return true;
}

// Where the second picture of a multi-picture file starts and where the maker note that holds
// the parallax ratios starts (npos without one).
struct MpoLayout {
  size_t second_start = 0;
  size_t maker_note = std::string_view::npos;
};

bool IsByteOrderLetter(uint8_t c) {
  return c == 'M' || c == 'I';
}

// The signature scan: the second "MPF\0" + two byte-order letters is the second picture's
// multi-picture header (its start-of-image marker, APP2 marker and length precede it); the
// second "FILM" 0x0C 0x00 before it is the tail of the second picture's maker-note name.
bool FindMpoLayout(const uint8_t* data, size_t size, MpoLayout& layout) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kMpf("MPF\0", 4);
  constexpr std::string_view kFilm("FILM\x0C\0", 6);
  size_t second_mpf = std::string_view::npos;
  int found = 0;
  for (size_t i = bytes.find(kMpf); i != std::string_view::npos; i = bytes.find(kMpf, i + 1)) {
    if (i + 5 >= size) break;
    if (IsByteOrderLetter(data[i + 4]) && IsByteOrderLetter(data[i + 5]) && ++found == 2) {
      second_mpf = i;
      break;
    }
  }
  if (second_mpf == std::string_view::npos || second_mpf < 6) return false;
  layout.second_start = second_mpf - 6;

  // The scan stops at the second multi-picture header; only maker notes before it count.
  const std::string_view before = bytes.substr(0, second_mpf);
  found = 0;
  for (size_t i = before.find(kFilm); i != std::string_view::npos; i = before.find(kFilm, i + 1)) {
    if (++found == 2) {
      layout.maker_note = i - 4;
      break;
    }
  }
  return true;
}

// The fraction a 12-byte directory entry at `entry` points to: its value offset (the 32-bit word
// at its byte 8, counted from the maker note `m`) holds a signed numerator and denominator, all
// little-endian. 0 when any of it lies outside the data or the denominator is 0.
double EntryFraction(const uint8_t* data, size_t size, size_t m, size_t entry) {
  if (uint64_t(entry) + 12 > size) return 0.0;
  const uint64_t at = uint64_t(m) + LoadLE32(data + entry + 8);
  if (at + 8 > size) return 0.0;
  const int32_t numerator = int32_t(LoadLE32(data + at));
  const int32_t denominator = int32_t(LoadLE32(data + at + 4));
  return denominator == 0 ? 0.0 : double(numerator) / double(denominator);
}

// The horizontal (0xB211) and vertical (0xB212) parallax ratios of the maker note at `m`: the
// first pair of consecutive entries with those tags within its first 400 bytes.
void ReadParallaxRatios(const uint8_t* data, size_t size, size_t m, double& horizontal,
                        double& vertical) {
  horizontal = vertical = 0.0;
  for (size_t p = m; p < m + 400 && p + 13 < size; ++p) {
    if (data[p] == 0x11 && data[p + 1] == 0xB2 && data[p + 12] == 0x12 && data[p + 13] == 0xB2) {
      horizontal = EntryFraction(data, size, m, p);
      vertical = EntryFraction(data, size, m, p + 12);
      return;
    }
  }
}

// truncate(side x ratio x scale), kept within +-65535 so any ratio converts safely; CropImage
// keeps at least one column and row of whatever it is asked to remove.
int ParallaxOffset(int side, double ratio, double scale) {
  const double offset = std::trunc(double(side) * ratio * scale);
  return int(std::clamp(offset, -65535.0, 65535.0));
}

}  // namespace

namespace {

Image Decode(const uint8_t* data, size_t size, PictureState& picture, const FitBox* box,
             bool* fitted) {
  // The comment is read first (as the file would be), but only kept from bytes that decode:
  // every file passes through here first, and a comment taken from, say, a bitmap's pixels that
  // happen to hold 0xFF 0xFE would otherwise be shown with it.
  const bool read_comment = picture.comment.empty();
  if (read_comment && data) ReadJpegComment(data, size, picture);
  Image image;
  DecodeJob job{};
  job.box = box;
  const bool decoded = data && size != 0 && DecodeInto(&job, data, size, &image);
  if (fitted) *fitted = decoded && job.stream;
  delete job.stream;
  if (!decoded) {
    image.Reset();
    if (read_comment) picture.comment.clear();
    if (job.refused_width != 0) {
      picture.refused_width = int(job.refused_width);
      picture.refused_height = int(job.refused_height);
    }
  }
  return image;
}

}  // namespace

Image DecodeJpeg(const uint8_t* data, size_t size, PictureState& picture) {
  return Decode(data, size, picture, nullptr, nullptr);
}

Image DecodeJpegFitted(const uint8_t* data, size_t size, PictureState& picture, const FitBox& box,
                       bool& fitted) {
  return Decode(data, size, picture, &box, &fitted);
}

Image LoadJpeg(const std::string& path, PictureState& picture) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return Image();
  return DecodeJpeg(bytes.data(), bytes.size(), picture);
}

void ReadJpegComment(const uint8_t* data, size_t size, PictureState& picture) {
  if (!data) return;
  const size_t n = std::min(size, kCommentWalkBytes);
  // i is the current byte; it is a marker when the byte before it is 0xFF.
  size_t i = 1;
  while (i < n) {
    if (data[i - 1] != 0xFF) {
      ++i;
      continue;
    }
    const uint8_t marker = data[i];
    if (marker == 0xD8) {
      ++i;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9 || marker == 0xFF) return;
    // Every other marker is followed by its big-endian segment length (which counts itself).
    if (i + 2 >= n) return;
    const size_t length = (size_t(data[i + 1]) << 8) | data[i + 2];
    if (length < 2) return;
    if (marker == 0xFE) {
      // A segment running past the bytes keeps what is there.
      const size_t body = i + 3;
      const size_t count = std::min(length - 2, n - body);
      picture.SetComment(std::string_view(reinterpret_cast<const char*>(data + body), count));
    } else if (marker == 0xC0) {
      // Baseline frame header: its component count (after the length, the precision, the
      // height and the width) being 1 ends the walk; otherwise it is skipped like any segment.
      if (i + 8 >= n || data[i + 8] == 1) return;
    }
    // The segment ends at i + length. The byte after it (normally the 0xFF of the next marker)
    // becomes the next "previous byte", so nothing inside a segment is ever taken for a marker.
    i += length + 2;
  }
}

void ReadJpegComment(const std::string& path, PictureState& picture) {
  std::vector<uint8_t> bytes;
  if (!ReadFileStart(path, kCommentWalkBytes, bytes)) return;
  ReadJpegComment(bytes.data(), bytes.size(), picture);
}

int SplitMpo(const uint8_t* data, size_t size, PictureState& picture, Image& left, Image& right) {
  left.Reset();
  right.Reset();
  MpoLayout layout;
  if (!data || !FindMpoLayout(data, size, layout)) return 0;
  const bool has_note = layout.maker_note != std::string_view::npos;
  double horizontal_ratio = 0.0, vertical_ratio = 0.0;
  if (has_note) ReadParallaxRatios(data, size, layout.maker_note, horizontal_ratio, vertical_ratio);

  const std::string comment_before = picture.comment;
  auto fail = [&] {
    picture.comment = comment_before;
    return 0;
  };
  // The library stops at the end of the first picture.
  Image first = DecodeJpeg(data, size, picture);
  if (!first) return fail();

  // The second picture from its start to the end of the data, decoded in place when it begins
  // with a start-of-image marker, else from a copy whose first two bytes are made one (the two
  // bytes before its APP2 marker may end an earlier segment of its own, which is then skipped).
  const uint8_t* second_data = data + layout.second_start;
  const size_t second_size = size - layout.second_start;
  if (second_size < 2) return fail();
  Image second;
  if (second_data[0] == 0xFF && second_data[1] == 0xD8) {
    second = DecodeJpeg(second_data, second_size, picture);
  } else {
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[second_size]);
    if (!copy) return fail();
    std::memcpy(copy.get(), second_data, second_size);
    copy[0] = 0xFF;
    copy[1] = 0xD8;
    second = DecodeJpeg(copy.get(), second_size, picture);
  }
  if (!second) return fail();

  int horizontal = 0, vertical = 0;
  if (has_note) {
    horizontal = ParallaxOffset(ImageWidth(second), horizontal_ratio, -0.01);
    vertical = ParallaxOffset(ImageHeight(second), vertical_ratio, 0.01);
  }
  // Without an offset the decoded pictures are the result as they are (CropImage would return a
  // full-size copy of each).
  Image l =
      horizontal == 0 && vertical == 0 ? std::move(first) : CropImage(first, horizontal, vertical);
  Image r = horizontal == 0 && vertical == 0 ? std::move(second)
                                             : CropImage(second, -horizontal, -vertical);
  if (!l || !r) return fail();
  picture.parallax_x = horizontal;
  picture.parallax_y = vertical;
  left = std::move(l);
  right = std::move(r);
  return 1;
}

int LoadMpoPair(Shell* shell, const std::string& path, PictureState& picture, Image& left,
                Image& right) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) {
    left.Reset();
    right.Reset();
    return 0;
  }
  return SplitMpo(bytes.data(), bytes.size(), picture, left, right);
}

Image CropImage(const Image& image, int dx, int dy) {
  if (!image || !ImagePixelsInBlock(image) || ImageBitCount(image) != 24) return Image();
  const int w = ImageWidth(image), h = ImageHeight(image);
  // At least one column and one row stay, whatever is asked.
  const int remove_x = int(std::min<int64_t>(std::abs(int64_t(dx)), w - 1));
  const int remove_y = int(std::min<int64_t>(std::abs(int64_t(dy)), h - 1));
  const int new_w = w - remove_x, new_h = h - remove_y;
  Image out = ImageCreate(new_w, new_h, 24);
  if (!out) return out;
  const size_t first_column = dx < 0 ? size_t(remove_x) : 0;
  const int first_row = dy < 0 ? remove_y : 0;  // rows counted from the bottom
  for (int r = 0; r < new_h; ++r)
    std::memcpy(ImageRow24(out, r), ImageRow24(image, r + first_row) + 3 * first_column,
                3 * size_t(new_w));
  return out;
}

}  // namespace tavora
