// PNG and PNS pictures: libpng decodes from memory through a bounds-checked reader, and the rows
// it gives are turned into an Image with transparency flattened onto white. The library glue is
// one C-style function with plain buffers, so its error jump never crosses a destructor.
#include "image/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "image/decode_cancel.h"
#include "image/file_bytes.h"
#include "image/picture_limits.h"

namespace tavora {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A zTXt chunk is taken out only when its type lies within these first bytes of the file.
constexpr size_t kZtxtSearchBytes = 1000;
// A first text of this many characters or more is not made the comment.
constexpr size_t kCommentLimit = 250;
constexpr uint32_t kMaxSide = 65535;
// Decoded rows and Image pixels are each refused beyond this (1.5 GiB).
constexpr uint64_t kMaxBytes = uint64_t(1536) << 20;
constexpr double kScreenGamma = 2.2;
// Deflate gives at most 1032 bytes for each compressed byte; a picture whose rows could not come
// out of the whole file is refused before its rows are allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
// The library's own buffers (rows, decompressed text) stay far below this beyond the file size;
// more is asked for only by chunks claiming more bytes than the file holds.
constexpr size_t kLibraryAllocSlack = size_t(16) << 20;

uint32_t LoadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Where the chunk to drop starts (its length field), or 0 when there is none: the last zTXt
// chunk whose type lies within the first bytes. Chunks are walked by their lengths rather than
// searched for by their type bytes, so "zTXt" inside other chunks' data or inside the compressed
// pixels never cuts a file apart.
size_t ZtxtChunkToDrop(const uint8_t* data, size_t size, size_t* chunk_bytes) {
  size_t found = 0;
  size_t pos = sizeof kSignature;
  while (pos + 8 <= size && pos + 8 <= kZtxtSearchBytes) {
    const uint64_t length = LoadBE32(data + pos);
    const uint64_t total = 12 + length;
    if (total > size - pos) break;
    if (std::memcmp(data + pos + 4, "zTXt", 4) == 0) {
      found = pos;
      *chunk_bytes = size_t(total);
    }
    pos += size_t(total);
  }
  return found;
}

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Everything the library glue hands back, in plain storage that lives in the caller's frame.
struct PngJob {
  MemoryReader reader{};
  size_t alloc_limit = 0;  // for any one allocation by the library
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep* row_pointers = nullptr;
  uint8_t* rows = nullptr;  // row_bytes x height, from malloc; the caller frees it on success

  // The header as the file gives it.
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  bool has_trns = false;
  bool header_read = false;
  bool refused = false;  // the header claims more pixels than may be opened
  // The rows as the library delivers them after its transformations.
  int row_channels = 0, row_bit_depth = 0;
  size_t row_bytes = 0;

  png_color palette[256] = {};
  uint8_t palette_alpha[256] = {};
  int palette_entries = 0;

  char comment[kCommentLimit] = {};
  size_t comment_length = 0;
};

void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
// Warnings are about files that still decode; nothing is shown for them.
void PngWarning(png_structp, png_const_charp) {}

// The library allocates a chunk's buffer from the length the chunk claims, before reading it.
png_voidp PngMalloc(png_structp png, png_alloc_size_t size) {
  const auto* job = static_cast<const PngJob*>(png_get_mem_ptr(png));
  if (job && size > job->alloc_limit) return nullptr;
  return std::malloc(size);
}
void PngFree(png_structp, png_voidp p) {
  std::free(p);
}

void PngRead(png_structp png, png_bytep out, size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (!reader || length > reader->size - reader->pos) png_error(png, "read past the data");
  std::memcpy(out, reader->data + reader->pos, length);
  reader->pos += length;
}

// The one place the glue's resources are released; the decoded rows survive only on success.
void ReleasePngJob(PngJob* job, bool keep_rows) {
  if (job->png) png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
  job->png = nullptr;
  job->info = nullptr;
  std::free(job->row_pointers);
  job->row_pointers = nullptr;
  if (!keep_rows) {
    std::free(job->rows);
    job->rows = nullptr;
  }
}

// Reads the file behind job->reader (its signature already checked) into job->rows. All state
// lives in *job, so nothing the error jump returns to has changed in a local variable.
bool RunPng(PngJob* job) {
  job->alloc_limit = job->reader.size + kLibraryAllocSlack;
  job->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, job,
                                      PngMalloc, PngFree);
  if (!job->png) return false;
  job->info = png_create_info_struct(job->png);
  if (!job->info) {
    ReleasePngJob(job, false);
    return false;
  }
  if (setjmp(png_jmpbuf(job->png))) {
    ReleasePngJob(job, false);
    return false;
  }
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_read_fn(png, &job->reader, PngRead);
  png_set_sig_bytes(png, sizeof kSignature);
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &job->width, &job->height, &job->bit_depth, &job->color_type, &interlace,
               nullptr, nullptr);
  if (!PicturePixelsAllowed(job->width, job->height)) {
    job->refused = true;
    ReleasePngJob(job, false);
    return false;
  }
  if (job->width < 1 || job->width > kMaxSide || job->height < 1 || job->height > kMaxSide ||
      uint64_t(png_get_rowbytes(png, info)) * job->height > kMaxInflateRatio * job->reader.size) {
    ReleasePngJob(job, false);
    return false;
  }

  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  job->has_trns = has_trns;
  if (job->color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) && palette) {
      job->palette_entries = std::clamp(count, 0, 256);
      std::memcpy(job->palette, palette, sizeof(png_color) * size_t(job->palette_entries));
    }
    std::memset(job->palette_alpha, 255, sizeof job->palette_alpha);
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (has_trns && png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) && alpha)
      std::memcpy(job->palette_alpha, alpha, size_t(std::clamp(alpha_count, 0, 256)));
  }

  png_textp text = nullptr;
  int text_count = 0;
  if (png_get_text(png, info, &text, &text_count) > 0 && text && text[0].text) {
    const size_t length = std::strlen(text[0].text);
    if (length < kCommentLimit) {
      std::memcpy(job->comment, text[0].text, length);
      job->comment_length = length;
    }
  }
  job->header_read = true;

  if (has_trns && job->bit_depth == 16) png_set_strip_16(png);
  // The transparent colour or grey level becomes an alpha channel inside the library, compared
  // against the file's own samples at full depth and before gamma, so a 16-bit or
  // gamma-corrected file loses no precision in the match; the alpha rows are then flattened like
  // any other.
  const bool grey_keyed = has_trns && job->color_type == PNG_COLOR_TYPE_GRAY;
  if (has_trns && (job->color_type == PNG_COLOR_TYPE_RGB || grey_keyed)) png_set_tRNS_to_alpha(png);
  if (job->color_type == PNG_COLOR_TYPE_GRAY_ALPHA || grey_keyed) png_set_gray_to_rgb(png);
  double file_gamma = 0;
  if (png_get_gAMA(png, info, &file_gamma)) png_set_gamma(png, kScreenGamma, file_gamma);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->row_channels = png_get_channels(png, info);
  job->row_bit_depth = png_get_bit_depth(png, info);
  job->row_bytes = png_get_rowbytes(png, info);

  if (job->row_bytes == 0 || uint64_t(job->row_bytes) * job->height > kMaxBytes) {
    ReleasePngJob(job, false);
    return false;
  }
  job->rows = static_cast<uint8_t*>(std::calloc(job->row_bytes, job->height));
  job->row_pointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * job->height));
  if (!job->rows || !job->row_pointers) {
    ReleasePngJob(job, false);
    return false;
  }
  for (png_uint_32 y = 0; y < job->height; ++y)
    job->row_pointers[y] = job->rows + size_t(y) * job->row_bytes;
  // A decode no longer wanted ends after the row at hand, like a damaged file.
  png_set_read_status_fn(png, [](png_structp p, png_uint_32, int) {
    if (DecodeCancelled()) png_error(p, "decode given up");
  });
  png_read_image(png, job->row_pointers);
  png_read_end(png, nullptr);
  ReleasePngJob(job, true);
  return true;
}

// The Image block: header, colour table and rows, nothing more.
Image NewImage(int width, int height, int bits) {
  const uint64_t pixels = ImageRowBytes64(uint64_t(width), bits) * uint64_t(height);
  if (pixels > kMaxBytes) return Image();
  return ImageCreateExact(width, height, bits);
}

void SetEntry(uint8_t* table, int i, uint8_t red, uint8_t green, uint8_t blue) {
  table[4 * i] = blue;
  table[4 * i + 1] = green;
  table[4 * i + 2] = red;
}

// One channel of a palette entry laid over the white background.
uint8_t Flatten(int c, int alpha) {
  return uint8_t(c * alpha / 255 + (255 - alpha) * 255 / 255);
}

// One channel of a partly transparent pixel laid over the white background, rounded.
uint8_t Blend(int c, int alpha) {
  const int t = alpha * c + (255 - alpha) * 255 + 128;
  return uint8_t((t + t / 256) / 256);
}

// Indices or grey levels: 1-, 4- and 8-bit rows as stored, 2-bit samples spread over nibbles,
// the first (high) byte of 16-bit ones.
bool ConvertIndexed(const PngJob& job, Image& image) {
  if (job.row_channels != 1) return false;
  const size_t width = job.width;
  const size_t out_bytes = size_t(ImageRowBytes(int(width), ImageBitCount(image)));
  const int depth = job.row_bit_depth;
  const size_t in_needed = depth == 16 ? 2 * width : (width * size_t(depth) + 7) / 8;
  const size_t out_needed = depth == 2 ? 2 * in_needed : depth == 16 ? width : in_needed;
  if (in_needed > job.row_bytes || out_needed > out_bytes) return false;
  uint8_t* pixels = ImagePixels(image);
  for (size_t y = 0; y < job.height; ++y) {
    const uint8_t* in = job.rows + (job.height - 1 - y) * job.row_bytes;
    uint8_t* out = pixels + y * out_bytes;
    if (depth == 2) {
      for (size_t i = 0; i < in_needed; ++i) {
        const uint8_t b = in[i];
        out[2 * i] = uint8_t(((b >> 6) << 4) | ((b >> 4) & 3));
        out[2 * i + 1] = uint8_t((((b >> 2) & 3) << 4) | (b & 3));
      }
    } else if (depth == 16) {
      for (size_t x = 0; x < width; ++x) out[x] = in[2 * x];
    } else {
      std::memcpy(out, in, in_needed);
    }
  }
  return true;
}

// Colour rows of 3 or 4 channels, 8 or 16 bits each as the library delivers them (a file
// stripped to 8 bits steps by 8-bit samples); 16-bit samples give their first (high) byte.
bool ConvertColour(const PngJob& job, Image& image) {
  const int channels = job.row_channels;
  if ((channels != 3 && channels != 4) || (job.row_bit_depth != 8 && job.row_bit_depth != 16))
    return false;
  const size_t sample = size_t(job.row_bit_depth / 8);
  const size_t pixel = sample * size_t(channels);
  const size_t width = job.width;
  const size_t out_bytes = size_t(ImageRowBytes(int(width), 24));
  if (width * pixel > job.row_bytes || 3 * width > out_bytes) return false;
  uint8_t* pixels = ImagePixels(image);
  for (size_t y = 0; y < job.height; ++y) {
    const uint8_t* in = job.rows + (job.height - 1 - y) * job.row_bytes;
    uint8_t* out = pixels + y * out_bytes;
    for (size_t x = 0; x < width; ++x, in += pixel, out += 3) {
      const int red = in[0], green = in[sample], blue = in[2 * sample];
      const int alpha = channels == 4 ? in[3 * sample] : 255;
      if (alpha == 255) {
        out[0] = uint8_t(blue);
        out[1] = uint8_t(green);
        out[2] = uint8_t(red);
      } else if (alpha == 0) {
        out[0] = out[1] = out[2] = 255;
      } else {
        out[0] = Blend(blue, alpha);
        out[1] = Blend(green, alpha);
        out[2] = Blend(red, alpha);
      }
    }
  }
  return true;
}

Image BuildImage(const PngJob& job) {
  const int width = int(job.width), height = int(job.height);
  const int depth = job.bit_depth;
  int bits = 24;
  // Grey with a transparent level comes as grey and alpha, flattened in colour.
  if (job.color_type == PNG_COLOR_TYPE_PALETTE ||
      (job.color_type == PNG_COLOR_TYPE_GRAY && !job.has_trns))
    bits = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
  Image image = NewImage(width, height, bits);
  if (!image) return image;

  uint8_t* table = ImageColorTable(image);
  if (job.color_type == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < job.palette_entries && i < (1 << bits); ++i) {
      const png_color c = job.palette[i];
      const int alpha = job.palette_alpha[i];
      SetEntry(table, i, Flatten(c.red, alpha), Flatten(c.green, alpha), Flatten(c.blue, alpha));
    }
  } else if (bits <= 8) {
    const int levels = 1 << std::min(depth, 8);
    for (int k = 0; k < levels; ++k) {
      const uint8_t v = uint8_t(255 * k / (levels - 1));
      SetEntry(table, k, v, v, v);
    }
  }

  const bool ok = bits == 24 ? ConvertColour(job, image) : ConvertIndexed(job, image);
  if (!ok) image.Reset();
  return image;
}

// Frees the decoded rows however BuildImage leaves.
struct FreeRows {
  void operator()(uint8_t* p) const { std::free(p); }
};

}  // namespace

Image DecodePng(const uint8_t* data, size_t size, PictureState& picture) {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
    return Image();

  // The file without its zTXt chunk, when it has one near the start. Should the copy not be
  // had, the file itself is decoded.
  std::unique_ptr<uint8_t[]> copy;
  const uint8_t* source = data;
  size_t source_size = size;
  size_t chunk_bytes = 0;
  if (const size_t at = ZtxtChunkToDrop(data, size, &chunk_bytes); at > 0) {
    copy.reset(new (std::nothrow) uint8_t[size - chunk_bytes]);
    if (copy) {
      std::memcpy(copy.get(), data, at);
      std::memcpy(copy.get() + at, data + at + chunk_bytes, size - at - chunk_bytes);
      source = copy.get();
      source_size = size - chunk_bytes;
    }
  }

  PngJob job;
  job.reader = {source, source_size, sizeof kSignature};
  const bool decoded = RunPng(&job);
  std::unique_ptr<uint8_t, FreeRows> rows(job.rows);
  // The comment follows the file once its header could be read, even if its pixels cannot.
  if (job.header_read) picture.SetComment(std::string_view(job.comment, job.comment_length));
  if (!decoded) {
    if (job.refused) {
      picture.refused_width = int(job.width);
      picture.refused_height = int(job.height);
    }
    return Image();
  }
  return BuildImage(job);
}

Image LoadPng(const std::string& path, PictureState& picture) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return Image();
  return DecodePng(bytes.data(), bytes.size(), picture);
}

}  // namespace tavora
