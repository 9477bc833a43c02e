// Hostile bytes through the JPEG decoder and the comment walk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_limits.h"
#include "image/fit.h"
#include "image/image.h"
#include "image/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavora::fuzz::HoldPicturesSmall();
  tavora::PictureState walked;
  tavora::ReadJpegComment(data, size, walked);
  if (walked.comment.size() > tavora::PictureState::kCommentCapacity) __builtin_trap();

  tavora::PictureState picture;
  tavora::Image image = tavora::DecodeJpeg(data, size, picture);
  if (image) {
    const uint64_t rows =
        uint64_t(tavora::ImageRowBytes(tavora::ImageWidth(image), 24)) * tavora::ImageHeight(image);
    if (!tavora::ImagePixelsInBlock(image) || tavora::ImageBitCount(image) != 24 ||
        image.block_size() != tavora::kDibHeaderSize + rows)
      __builtin_trap();
    // The decoder reads the same comment the walk does, and keeps it only with a picture.
    if (picture.comment != walked.comment) __builtin_trap();
  } else if (!picture.comment.empty()) {
    __builtin_trap();
  }

  // Fitted as it decodes into a third of each side: the same bytes as fitting the whole picture.
  tavora::FitBox box;
  box.box_for = [](int w, int h, const void*) { return tavora::FittedSize{w / 3 + 1, h / 3 + 1}; };
  tavora::PictureState fitted_picture;
  bool fitted = false;
  const tavora::Image streamed = tavora::DecodeJpegFitted(data, size, fitted_picture, box, fitted);
  if (bool(streamed) != bool(image)) __builtin_trap();
  if (image && fitted) {
    const tavora::FittedSize want =
        box.box_for(tavora::ImageWidth(image), tavora::ImageHeight(image), nullptr);
    const tavora::Image whole = tavora::FitImage(image, want.width, want.height);
    if (!whole || whole.block_size() != streamed.block_size() ||
        std::memcmp(whole.header(), streamed.header(), whole.block_size()) != 0)
      __builtin_trap();
  }

  // Enlarged to twice each side straight into two halves, as a side-by-side picture goes into its
  // views: the same bytes as the enlarged picture cut in two.
  if (image && tavora::ImageWidth(image) <= 256 && tavora::ImageHeight(image) <= 256) {
    struct Halves {
      tavora::Image views[2];
    } halves;
    tavora::FitBox twice;
    twice.box_for = [](int w, int h, const void*) { return tavora::FittedSize{2 * w, 2 * h}; };
    twice.parts_for = [](int bw, int bh, void* sink, std::vector<tavora::FitPart>& parts) {
      auto& out = *static_cast<Halves*>(sink);
      const int half = bw / 2;
      for (int v = 0; v < 2; ++v) {
        out.views[v] = tavora::ImageCreate(half, bh, 24);
        if (!out.views[v]) return false;
        parts.push_back({&out.views[v], v * half, half, 0, 0});
      }
      return true;
    };
    twice.sink = &halves;
    tavora::PictureState twice_picture;
    bool in_parts = false;
    const tavora::Image none = tavora::DecodeJpegFitted(data, size, twice_picture, twice, in_parts);
    if (in_parts) {
      const int bw = 2 * tavora::ImageWidth(image), bh = 2 * tavora::ImageHeight(image);
      const tavora::Image whole = tavora::FitImage(image, bw, bh);
      if (none || !whole) __builtin_trap();
      const size_t half_bytes = 3 * size_t(bw / 2);
      for (int v = 0; v < 2; ++v)
        for (int r = 0; r < bh; ++r)
          if (std::memcmp(tavora::ImageRow24(halves.views[v], r),
                          tavora::ImageRow24(whole, r) + v * half_bytes, half_bytes) != 0)
            __builtin_trap();
    }
  }
  return 0;
}
