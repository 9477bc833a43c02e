// TIFF pictures: libtiff reads the first image from memory through bounds-checked callbacks. Files
// of interleaved samples in strips are read strip by strip, each row turned into an Image row of
// 1, 4, 8 or 24 bits; every other layout libtiff can show goes through its RGBA reading.
#include "image/tiff_decoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "image/decode_cancel.h"
#include "image/file_bytes.h"
#include "image/picture_limits.h"
#include "image/tiff_rgba.h"

namespace tavora {
namespace {

constexpr uint32_t kMaxSide = 65535;
// Image pixels and the decoded rows are each refused beyond this (1.5 GiB).
constexpr uint64_t kMaxBytes = uint64_t(1536) << 20;
// No single allocation inside the library beyond this.
constexpr tmsize_t kLibraryAllocLimit = tmsize_t(256) << 20;
constexpr int32_t kPixelsPerMetre = 2834;

struct MemoryFile {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (count <= 0 || file->pos >= file->size) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(count), file->size - file->pos);
  std::memcpy(out, file->data + file->pos, size_t(n));
  file->pos += n;
  return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  uint64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = file->pos;
      break;
    case SEEK_END:
      base = file->size;
      break;
    default:
      return toff_t(-1);
  }
  // Offsets relative to the current position or the end may be negative, in two's complement.
  const int64_t delta = int64_t(offset);
  if (whence == SEEK_SET) {
    file->pos = offset;
  } else if (delta < 0 && uint64_t(-(delta + 1)) + 1 > base) {
    return toff_t(-1);
  } else {
    file->pos = base + uint64_t(delta);
  }
  return file->pos;
}

int CloseProc(thandle_t) {
  return 0;
}
toff_t SizeProc(thandle_t handle) {
  return static_cast<MemoryFile*>(handle)->size;
}

// The bytes are already in memory: the library reads them in place, checking every strip
// against the size given here. It never writes to a file opened for reading.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<MemoryFile*>(handle);
  *base = const_cast<uint8_t*>(file->data);
  *size = file->size;
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Library messages are about files we either decode or refuse; none is ever shown. Returning 1
// tells the library the message is handled.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}
void QuietGlobalHandler(const char*, const char*, va_list) {}

// A few library paths still report through the process-wide handlers, which print by default.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(QuietGlobalHandler);
    TIFFSetWarningHandler(QuietGlobalHandler);
  });
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle OpenMemory(MemoryFile* file) {
  SilenceGlobalHandlers();
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLibraryAllocLimit);
  TIFF* tif = TIFFClientOpenExt("memory", "r", file, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return TiffHandle(tif);
}

bool AcceptedPhotometric(uint16_t p) {
  return p == PHOTOMETRIC_MINISWHITE || p == PHOTOMETRIC_MINISBLACK || p == PHOTOMETRIC_RGB ||
         p == PHOTOMETRIC_PALETTE || p == PHOTOMETRIC_SEPARATED;
}

// How a file row becomes an Image row.
enum class RowKind {
  kCopy,       // 1, 4 or 8 bits, one sample: the bytes as they are
  kUnpack2,    // 2 bits, one sample: each spread over a nibble of a 4-bit Image
  kFirstByte,  // 8 bits, two samples: the first one
  kHigh16,     // 16 bits, one sample: its high byte
  kRgb,        // 24-bit Image from red, green and blue samples
  kCmyk,       // 24-bit Image from cyan, magenta, yellow and black inks
  kGrey24,     // 24-bit Image from the first sample of a grey pixel with extra samples
};

struct Layout {
  uint32_t width = 0, height = 0, rows_per_strip = 0;
  uint16_t bits = 0, samples = 0, photometric = 0;
  uint64_t scanline = 0;
  int depth = 0;  // of the Image
  RowKind kind = RowKind::kCopy;
  int alpha = -1;  // the sample holding alpha, if any
  bool premultiplied = false;
};

// Samples of colour before any extra ones.
int ColourSamples(uint16_t photometric) {
  return photometric == PHOTOMETRIC_RGB ? 3 : photometric == PHOTOMETRIC_SEPARATED ? 4 : 1;
}

// The first extra sample, when the file calls it alpha; a palette's alpha stays unused.
void FindAlpha(TIFF* tif, Layout& layout) {
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  const int colours = ColourSamples(layout.photometric);
  if (layout.photometric == PHOTOMETRIC_PALETTE || layout.samples <= colours ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds)
    return;
  if (kinds[0] != EXTRASAMPLE_ASSOCALPHA && kinds[0] != EXTRASAMPLE_UNASSALPHA) return;
  layout.alpha = colours;
  layout.premultiplied = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
}

// Reads and checks the first directory; false for anything the row conversions do not take.
bool ReadLayout(TIFF* tif, Layout& layout) {
  uint16_t compression = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height) ||
      !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &layout.rows_per_strip) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format)) {
    return false;
  }
  const uint32_t w = layout.width, h = layout.height;
  const uint16_t bits = layout.bits, samples = layout.samples, photometric = layout.photometric;
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || layout.rows_per_strip == 0) return false;
  // The rows come out of the codec the same whatever it is; YCbCr and the like are left to the
  // RGBA reading.
  if (!TIFFIsCODECConfigured(compression) || !AcceptedPhotometric(photometric)) return false;
  if (format != SAMPLEFORMAT_UINT || samples < 1) return false;
  // Rows are converted from interleaved samples only, in strips or in tiles, and the palette holds
  // at most 256 entries.
  if (planar != PLANARCONFIG_CONTIG && samples > 1) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
  if (photometric == PHOTOMETRIC_PALETTE && (bits > 8 || (bits < 8 && samples > 1))) return false;
  if (photometric == PHOTOMETRIC_RGB && samples < 3) return false;
  if (photometric == PHOTOMETRIC_SEPARATED && samples < 4) return false;

  layout.scanline = uint64_t(TIFFScanlineSize64(tif));
  if (layout.scanline == 0) return false;
  const uint64_t s = layout.scanline / w;
  // Several samples of fewer than 8 bits each are unpacked into a 24-bit Image.
  const bool packed_samples = bits < 8 && samples > 1;
  if (s < 3 && samples > 2 && !packed_samples) return false;
  if (s > 2 || packed_samples) {
    layout.depth = 24;
  } else {
    layout.depth = bits == 16 ? 8 : bits == 2 ? 4 : bits;
  }
  if (layout.depth == 24) {
    if (photometric == PHOTOMETRIC_PALETTE) return false;
    layout.kind = photometric == PHOTOMETRIC_SEPARATED ? RowKind::kCmyk
                  : photometric == PHOTOMETRIC_RGB     ? RowKind::kRgb
                                                       : RowKind::kGrey24;
  } else if (bits == 2) {
    layout.kind = RowKind::kUnpack2;
  } else if (bits == 16) {
    layout.kind = RowKind::kHigh16;
  } else {
    layout.kind = samples == 2 ? RowKind::kFirstByte : RowKind::kCopy;
  }
  FindAlpha(tif, layout);
  // The conversions below read exactly this much of every row.
  const uint64_t needed = (uint64_t(w) * samples * bits + 7) / 8;
  if (layout.scanline < needed) return false;
  if (layout.scanline * h > kMaxBytes) return false;
  return true;
}

// TIFF pictures carry their own size field and a resolution of 72 dots per inch.
void StampHeader(Image& image) {
  uint8_t* h = image.header();
  const uint64_t width = ImageWidth(image), height = uint64_t(ImageHeight(image));
  StoreLE32(h + dib::kImageSize, uint32_t(width * ImageBitCount(image) * height / 8));
  StoreLE32(h + dib::kXPels, uint32_t(kPixelsPerMetre));
  StoreLE32(h + dib::kYPels, uint32_t(kPixelsPerMetre));
}

Image NewImage(const Layout& layout) {
  const int bits = layout.depth;
  const uint64_t pixels = ImageRowBytes64(layout.width, bits) * layout.height;
  if (pixels > kMaxBytes) return Image();
  Image image = ImageCreateExact(int(layout.width), int(layout.height), bits);
  if (image) StampHeader(image);
  return image;
}

// Grey ramps for white-is-zero and black-is-zero, the colour map for palette files.
bool FillColorTable(TIFF* tif, const Layout& layout, Image& image) {
  if (layout.depth == 24) return true;
  uint8_t* table = ImageColorTable(image);
  const int sample_bits = std::min<int>(layout.bits, 8);
  const int levels = 1 << sample_bits;
  if (layout.photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
      return false;
    // A map whose values all stay below 256 is an 8-bit map stored in 16-bit words.
    bool wide = false;
    for (int i = 0; i < levels; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    const auto value = [wide](uint16_t v) { return uint8_t(wide ? v * 255 / 65535 : v); };
    for (int i = 0; i < levels; ++i) {
      table[4 * i] = value(blue[i]);
      table[4 * i + 1] = value(green[i]);
      table[4 * i + 2] = value(red[i]);
    }
    return true;
  }
  for (int k = 0; k < levels; ++k) {
    const int grey = 255 * k / (levels - 1);
    const uint8_t v = uint8_t(layout.photometric == PHOTOMETRIC_MINISWHITE ? 255 - grey : grey);
    std::memset(table + 4 * k, v, 3);
  }
  return true;
}

// The high byte of 16-bit sample i, as the library delivers it in the machine's byte order.
uint8_t High16(const uint8_t* row, size_t i) {
  uint16_t v;
  std::memcpy(&v, row + 2 * i, 2);
  return uint8_t(v >> 8);
}

// Sample k of pixel x scaled to 8 bits: the high byte of 16, or fewer bits spread over 0..255.
int SampleAt(const Layout& layout, const uint8_t* in, size_t x, size_t k) {
  const size_t i = x * layout.samples + k;
  if (layout.bits == 16) return High16(in, i);
  if (layout.bits == 8) return in[i];
  const int max = (1 << layout.bits) - 1;
  const size_t bit = i * layout.bits;
  return ((in[bit / 8] >> (8 - layout.bits - int(bit % 8))) & max) * 255 / max;
}

uint8_t OnWhite(const Layout& layout, int c, int a) {
  return layout.premultiplied ? PremultipliedOnWhite(c, a) : StraightOnWhite(c, a);
}

// One file row into one Image row; both were sized by ReadLayout and NewImage.
void ConvertRow(const Layout& layout, const uint8_t* in, uint8_t* out) {
  const size_t width = layout.width;
  const bool white_is_zero = layout.photometric == PHOTOMETRIC_MINISWHITE;
  switch (layout.kind) {
    case RowKind::kCopy:
      std::memcpy(out, in, (width * layout.bits + 7) / 8);
      return;
    case RowKind::kUnpack2:
      for (size_t i = 0; i < (width + 3) / 4; ++i) {
        const uint8_t b = in[i];
        out[2 * i] = uint8_t(((b >> 6) << 4) | ((b >> 4) & 3));
        out[2 * i + 1] = uint8_t((((b >> 2) & 3) << 4) | (b & 3));
      }
      return;
    case RowKind::kFirstByte:
      for (size_t x = 0; x < width; ++x) out[x] = in[2 * x];
      if (layout.alpha < 0) return;
      // The grey laid on white, as the index of the grey table.
      for (size_t x = 0; x < width; ++x) {
        const int grey = white_is_zero ? 255 - out[x] : out[x];
        const int laid = OnWhite(layout, grey, in[2 * x + 1]);
        out[x] = uint8_t(white_is_zero ? 255 - laid : laid);
      }
      return;
    case RowKind::kHigh16:
      for (size_t x = 0; x < width; ++x) out[x] = High16(in, x);
      return;
    default:
      break;
  }
  const auto sample = [&](size_t x, size_t k) { return SampleAt(layout, in, x, k); };
  for (size_t x = 0; x < width; ++x, out += 3) {
    int red, green, blue;
    if (layout.kind == RowKind::kCmyk) {
      const int k = 255 - sample(x, 3);
      red = (255 - sample(x, 0)) * k / 255;
      green = (255 - sample(x, 1)) * k / 255;
      blue = (255 - sample(x, 2)) * k / 255;
    } else if (layout.kind == RowKind::kRgb) {
      red = sample(x, 0);
      green = sample(x, 1);
      blue = sample(x, 2);
    } else {
      const int v = sample(x, 0);
      red = green = blue = white_is_zero ? 255 - v : v;
    }
    if (layout.alpha >= 0) {
      const int a = sample(x, size_t(layout.alpha));
      red = OnWhite(layout, red, a);
      green = OnWhite(layout, green, a);
      blue = OnWhite(layout, blue, a);
    }
    out[0] = uint8_t(blue);
    out[1] = uint8_t(green);
    out[2] = uint8_t(red);
  }
}

struct FreeBuffer {
  void operator()(uint8_t* p) const { std::free(p); }
};

// Every row of tiles in turn, gathered into whole file rows and each converted to the Image row
// counted from the top. Tiles start on whole bytes of a row, or the file is refused.
bool ReadTiles(TIFF* tif, const Layout& layout, Image& image) {
  uint32_t tile_width = 0, tile_height = 0;
  if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width) ||
      !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height) || tile_width == 0 || tile_height == 0) {
    return false;
  }
  const uint64_t tile_bits = uint64_t(tile_width) * layout.samples * layout.bits;
  const uint64_t tile_row = uint64_t(TIFFTileRowSize64(tif));
  const uint64_t tile_size = uint64_t(TIFFTileSize64(tif));
  const uint32_t band_rows = std::min(tile_height, layout.height);
  if (tile_bits % 8 != 0 || tile_row != tile_bits / 8 || tile_size < tile_row * tile_height ||
      tile_size > kMaxBytes || band_rows * layout.scanline > kMaxBytes) {
    return false;
  }
  std::unique_ptr<uint8_t, FreeBuffer> tile(static_cast<uint8_t*>(std::malloc(tile_size)));
  std::unique_ptr<uint8_t, FreeBuffer> band(
      static_cast<uint8_t*>(std::malloc(band_rows * layout.scanline)));
  if (!tile || !band) return false;
  const size_t out_bytes = size_t(ImageRowBytes64(layout.width, layout.depth));
  uint8_t* pixels = ImagePixels(image);
  for (uint32_t row = 0; row < layout.height; row += band_rows) {
    const uint32_t rows = std::min(band_rows, layout.height - row);
    for (uint32_t col = 0; col < layout.width; col += tile_width) {
      const tmsize_t got = TIFFReadEncodedTile(tif, TIFFComputeTile(tif, col, row, 0, 0),
                                               tile.get(), tmsize_t(tile_size));
      if (got != tmsize_t(tile_size)) return false;
      // The last tile of a row reaches past the picture; only its part inside is kept.
      const uint64_t offset = uint64_t(col / tile_width) * tile_row;
      const size_t bytes = size_t(std::min(tile_row, layout.scanline - offset));
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(band.get() + r * layout.scanline + offset, tile.get() + r * tile_row, bytes);
    }
    for (uint32_t r = 0; r < rows; ++r) {
      const size_t image_row = layout.height - 1 - (row + r);
      ConvertRow(layout, band.get() + r * layout.scanline, pixels + image_row * out_bytes);
    }
  }
  return true;
}

// Every strip in turn, each row to the Image row counted from the top.
bool ReadStrips(TIFF* tif, const Layout& layout, Image& image) {
  if (TIFFIsTiled(tif)) return ReadTiles(tif, layout, image);
  const uint32_t per_strip = std::min(layout.rows_per_strip, layout.height);
  const uint64_t strip_size = uint64_t(TIFFStripSize64(tif));
  if (strip_size < per_strip * layout.scanline || strip_size > kMaxBytes) return false;
  std::unique_ptr<uint8_t, FreeBuffer> buffer(static_cast<uint8_t*>(std::malloc(strip_size)));
  if (!buffer) return false;
  const size_t out_bytes = size_t(ImageRowBytes64(layout.width, layout.depth));
  uint8_t* pixels = ImagePixels(image);
  for (uint32_t row = 0; row < layout.height; row += per_strip) {
    if (DecodeCancelled()) return false;
    const uint32_t rows = std::min(per_strip, layout.height - row);
    const tmsize_t asked = tmsize_t(rows * layout.scanline);
    const tmsize_t got =
        TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), buffer.get(), asked);
    if (got != asked) return false;
    for (uint32_t r = 0; r < rows; ++r) {
      const size_t image_row = layout.height - 1 - (row + r);
      ConvertRow(layout, buffer.get() + r * layout.scanline, pixels + image_row * out_bytes);
    }
  }
  return true;
}

bool LooksLikeTiff(const uint8_t* data, size_t size) {
  if (!data || size < 8) return false;
  return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

}  // namespace

Image DecodeTiff(const uint8_t* data, size_t size) {
  // Every picture passes through here; other formats are turned away without the library.
  if (!LooksLikeTiff(data, size)) return Image();
  MemoryFile file{data, size, 0};
  TiffHandle tif = OpenMemory(&file);
  if (!tif) return Image();
  // Whichever way its rows are read, a picture with too many pixels is refused here.
  uint32_t width = 0, height = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) &&
      TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) && !AdmitPictureSize(width, height)) {
    return Image();
  }
  Layout layout;
  if (!ReadLayout(tif.get(), layout)) {
    // A layout the rows cannot be converted from is shown if libtiff can show it at all.
    Image image = ReadTiffRgba(tif.get());
    if (image) StampHeader(image);
    return image;
  }
  Image image = NewImage(layout);
  if (!image || !FillColorTable(tif.get(), layout, image) ||
      !ReadStrips(tif.get(), layout, image)) {
    return Image();
  }
  return image;
}

Image LoadTiff(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes)) return Image();
  return DecodeTiff(bytes.data(), bytes.size());
}

}  // namespace tavora
