/*
 * Builds JPEG files in memory with libjpeg's compressor, for tests that need one. EncodeJpeg sets
 * up a compressor writing into a buffer libjpeg allocates, applies the options in an order libjpeg
 * needs, writes any extra markers, then feeds rows one at a time from the sample callback. Each
 * packed value is split most significant byte first into the components of its colour space.
 */
#include "jpeg_encode.h"

#include <cstdlib>

namespace tavora::test {

// Any space but grey and CMYK is taken as three components.
int ComponentsOf(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, const JpegOptions& options,
                                const std::function<uint32_t(int, int)>& sample) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&cinfo, &buffer, &length);
  const int components = ComponentsOf(options.space);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = options.space;
  jpeg_set_defaults(&cinfo);
  if (options.space == JCS_CMYK) {
    // Must follow jpeg_set_defaults, which would otherwise undo it.
    if (options.ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    cinfo.write_Adobe_marker = options.adobe_marker ? TRUE : FALSE;
  }
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  const bool ycck = options.space == JCS_CMYK && options.ycck;
  // Sampling is set after defaults and colour space, since both reset it; grey and plain CMYK keep
  // libjpeg's 1x1.
  if (options.space == JCS_RGB || ycck) {
    cinfo.comp_info[0].h_samp_factor = options.luma_h;
    cinfo.comp_info[0].v_samp_factor = options.luma_v;
  }
  // YCCK's black is sampled as its luma.
  if (ycck) {
    cinfo.comp_info[3].h_samp_factor = options.luma_h;
    cinfo.comp_info[3].v_samp_factor = options.luma_v;
  }
  cinfo.write_JFIF_header = options.jfif ? TRUE : FALSE;
  if (options.progressive) jpeg_simple_progression(&cinfo);
  // libjpeg reads the script through this pointer while compressing, so options must outlive the
  // call, as its const reference does.
  if (!options.scans.empty()) {
    cinfo.scan_info = options.scans.data();
    cinfo.num_scans = int(options.scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg takes markers only between jpeg_start_compress and the first scanline, so they land
  // after the header and before the frame.
  for (const Marker& m : options.markers)
    jpeg_write_marker(&cinfo, m.code, reinterpret_cast<const JOCTET*>(m.payload.data()),
                      unsigned(m.payload.size()));
  std::vector<JSAMPLE> row(size_t(width) * components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = sample(x, y);
      for (int c = 0; c < components; ++c)
        row[size_t(x) * components + c] = JSAMPLE(v >> (8 * (components - 1 - c)));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // jpeg_mem_dest's buffer is allocated with malloc, so it is copied out and freed with free.
  std::vector<uint8_t> out(buffer, buffer + length);
  std::free(buffer);
  jpeg_destroy_compress(&cinfo);
  return out;
}

}  // namespace tavora::test
