// libtiff's RGBA reading turns any layout and colour space it knows into packed pixels, bottom
// row first as the Image keeps them. Its handling of alpha differs from case to case, so the
// file's own extra-sample kind decides how the pixels are laid on white.
#include "image/tiff_rgba.h"

#include <cstdlib>
#include <memory>

#include "image/picture_limits.h"

namespace tavora {
namespace {

constexpr uint32_t kMaxSide = 65535;
// The whole raster is held at once; beyond this the picture is refused.
constexpr uint64_t kMaxRasterBytes = uint64_t(1) << 30;

enum class Alpha { kNone, kStraight, kPremultiplied };

// How libtiff hands over the alpha of this file. Only an extra sample the file calls alpha is
// one: libtiff also reads an unspecified fourth sample as alpha, which it is not. libtiff
// multiplies unassociated alpha into the colour except for interleaved grey, which it passes on
// as it stands.
Alpha AlphaOf(TIFF* tif) {
  uint16_t count = 0, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
  uint16_t* kinds = nullptr;
  if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds)
    return Alpha::kNone;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  switch (kinds[0]) {
    case EXTRASAMPLE_ASSOCALPHA:
      return Alpha::kPremultiplied;
    case EXTRASAMPLE_UNASSALPHA:
      return grey && planar == PLANARCONFIG_CONTIG ? Alpha::kStraight : Alpha::kPremultiplied;
    default:
      return Alpha::kNone;
  }
}

struct FreeRaster {
  void operator()(uint32_t* p) const { std::free(p); }
};

}  // namespace

Image ReadTiffRgba(TIFF* tif) {
  uint32_t width = 0, height = 0;
  uint16_t format = SAMPLEFORMAT_UINT;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format)) {
    return Image();
  }
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return Image();
  if (!AdmitPictureSize(width, height)) return Image();
  // libtiff would read signed samples as unsigned ones and show the wrong picture.
  if (format != SAMPLEFORMAT_UINT) return Image();
  const uint64_t raster_bytes = uint64_t(width) * height * 4;
  if (raster_bytes > kMaxRasterBytes) return Image();
  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif, message)) return Image();
  const Alpha alpha = AlphaOf(tif);

  std::unique_ptr<uint32_t, FreeRaster> raster(
      static_cast<uint32_t*>(std::malloc(size_t(raster_bytes))));
  if (!raster) return Image();
  // Stop at the first damaged strip or tile rather than show a part of the picture.
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster.get(), ORIENTATION_BOTLEFT, 1))
    return Image();

  Image image = ImageCreateExact(int(width), int(height), 24);
  if (!image) return image;
  const size_t row_bytes = size_t(ImageRowBytes64(width, 24));
  uint8_t* pixels = ImagePixels(image);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* in = raster.get() + size_t(y) * width;
    uint8_t* out = pixels + size_t(y) * row_bytes;
    for (uint32_t x = 0; x < width; ++x, out += 3) {
      const uint32_t p = in[x];
      const int red = int(TIFFGetR(p)), green = int(TIFFGetG(p)), blue = int(TIFFGetB(p));
      const int a = int(TIFFGetA(p));
      if (alpha == Alpha::kNone || a == 255) {
        out[0] = uint8_t(blue);
        out[1] = uint8_t(green);
        out[2] = uint8_t(red);
      } else if (alpha == Alpha::kStraight) {
        out[0] = StraightOnWhite(blue, a);
        out[1] = StraightOnWhite(green, a);
        out[2] = StraightOnWhite(red, a);
      } else {
        out[0] = PremultipliedOnWhite(blue, a);
        out[1] = PremultipliedOnWhite(green, a);
        out[2] = PremultipliedOnWhite(red, a);
      }
    }
  }
  return image;
}

}  // namespace tavora
