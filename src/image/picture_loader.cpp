#include "image/picture_loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "image/bmp_decoder.h"
#include "image/comment_band.h"
#include "image/file_bytes.h"
#include "image/fit.h"
#include "image/gif_decoder.h"
#include "image/jpeg_decoder.h"
#include "image/picture_limits.h"
#include "image/png_decoder.h"
#include "image/tiff_decoder.h"
#include "platform/draw.h"

namespace tavora {

namespace {

using Decoder = Image (*)(const uint8_t* data, size_t size, PictureState& picture);

Image DecodeTiffInto(const uint8_t* data, size_t size, PictureState&) {
  return DecodeTiff(data, size);
}

Image DecodeBmpInto(const uint8_t* data, size_t size, PictureState&) {
  return DecodeBmp(data, size);
}

// Tried in this order on every file, whatever its name, each recognising its own format by
// content.
constexpr Decoder kDecoders[] = {
    &DecodeJpeg, &DecodePng, &DecodeTiffInto, &DecodeGif, &DecodeBmpInto,
};

bool CommentShown(const PrepareContext& ctx) {
  return ctx.view.comment_on != 0 && !ctx.picture.comment.empty();
}

// While a panorama scrolls, pictures are fitted to the screen height and shown at 100 percent.
void PanoramaZoom(PrepareContext& ctx) {
  ctx.view.zoom = 100;
  ctx.view.fit = 0;
}

int64_t Div(int64_t a, int64_t b) {
  return b == 0 ? 0 : a / b;
}

constexpr uint64_t kPixelsPerMegapixel = 1000 * 1000;
// Bytes in memory have no file name to show.
constexpr std::string_view kUnnamedPicture = "The picture";

// Tells the user why a picture that claims too many pixels is not shown.
void ReportRefusedSize(Shell* shell, std::string_view name, const PictureState& picture) {
  const std::string text =
      std::string(name) + " claims a picture of " + std::to_string(picture.refused_width) + " x " +
      std::to_string(picture.refused_height) +
      " pixels, more than Tavora can open on this machine (at most " +
      std::to_string(MaxPicturePixels() / kPixelsPerMegapixel) + " megapixels).";
  ShowMessage(shell, text, "Tavora", MessageIcon::kWarning);
}

// What a new picture's decoders report starts from nothing.
void ForgetLastPicture(PictureState& picture) {
  picture.parallax_x = 0;
  picture.parallax_y = 0;
  picture.refused_width = 0;
  picture.refused_height = 0;
  picture.load_failure = LoadFailure::kNone;
  picture.failed_name.clear();
  ForgetRefusedPictureSize();
}

// No picture from this file: what went wrong goes with the picture state for the caller to tell.
Image Unshown(PictureState& picture, LoadFailure failure, std::string_view name) {
  picture.load_failure = failure;
  picture.failed_name.assign(name);
  return Image();
}

// `after_jpeg`: the JPEG decoder has had the bytes already and taken nothing.
Image DecodePicture(Shell* shell, const uint8_t* data, size_t size, PictureState& picture,
                    std::string_view name, bool after_jpeg = false) {
  static_assert(kDecoders[0] == &DecodeJpeg);
  Image decoded;
  for (size_t d = after_jpeg ? 1 : 0; d < std::size(kDecoders); ++d) {
    decoded = kDecoders[d](data, size, picture);
    if (decoded && ImagePixelsInBlock(decoded)) break;
    decoded.Reset();
  }
  if (!decoded) {
    // Decoders that do not see the picture state leave their refusal with the limits.
    if (picture.refused_width == 0) {
      const RefusedPictureSize refused = LastRefusedPictureSize();
      picture.refused_width = refused.width;
      picture.refused_height = refused.height;
    }
    if (picture.refused_width == 0) return Unshown(picture, LoadFailure::kNotAPicture, name);
    ReportRefusedSize(shell, name, picture);
    return Unshown(picture, LoadFailure::kTooLarge, name);
  }
  if (ImageBitCount(decoded) != 24) {
    Image converted = ImageTo24Bit(shell, decoded);
    // Everything after loading works on 24-bit pictures.
    if (!converted) return Unshown(picture, LoadFailure::kNoMemory, name);
    decoded = std::move(converted);
  }
  return decoded;
}

}  // namespace

Image BlankPicture() {
  return ImageCreate(600, 600, 24);
}

Image LoadPictureFromMemory(Shell* shell, const uint8_t* data, size_t size, PictureState& picture) {
  ForgetLastPicture(picture);
  return DecodePicture(shell, data, size, picture, kUnnamedPicture);
}

namespace {

// A named file's bytes for a new picture; false, with the failure recorded, when it cannot be
// read.
bool ReadPictureFile(const std::string& name, PictureState& picture, std::vector<uint8_t>& bytes) {
  ForgetLastPicture(picture);
  if (ReadFileBytes(name, bytes)) return true;
  Unshown(picture, LoadFailure::kNotAPicture, name);
  return false;
}

}  // namespace

Image LoadPicture(Shell* shell, const std::string& name, PictureState& picture) {
  if (name.empty()) return BlankPicture();
  std::vector<uint8_t> bytes;
  if (!ReadPictureFile(name, picture, bytes)) return Image();
  return DecodePicture(shell, bytes.data(), bytes.size(), picture, name);
}

Image LoadPictureFitted(Shell* shell, const std::string& name, PictureState& picture,
                        const FitBox& box, bool& in_parts) {
  in_parts = false;
  Image whole;
  if (name.empty()) {
    whole = BlankPicture();
  } else {
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(name, picture, bytes)) return Image();
    bool fitted = false;
    whole = DecodeJpegFitted(bytes.data(), bytes.size(), picture, box, fitted);
    if (fitted) {
      in_parts = !whole;
      return whole;
    }
    // Not a JPEG (the other decoders try it), or one whose fit could not be made (fitted whole
    // below).
    if (!whole)
      whole = DecodePicture(shell, bytes.data(), bytes.size(), picture, name, /*after_jpeg=*/true);
    if (!whole) return whole;
  }
  const FittedSize size = box.box_for(ImageWidth(whole), ImageHeight(whole), box.user);
  if (box.parts_for) {
    std::vector<FitPart> parts;
    if (box.parts_for(size.width, size.height, box.sink, parts) &&
        FitImageInto(whole, size.width, size.height, parts)) {
      in_parts = true;
      return Image();
    }
  }
  // Without memory for the fitted picture (a panorama of extreme width) the picture goes on whole.
  Image fitted = FitImage(whole, size.width, size.height);
  return fitted ? std::move(fitted) : std::move(whole);
}

int LoadPicturePair(PrepareContext& ctx, const std::string& left_name,
                    const std::string& right_name, Image& left, Image& right) {
  Image l = LoadPicture(ctx.shell, left_name, ctx.picture);
  Image r = l ? LoadPicture(ctx.shell, right_name, ctx.picture) : Image();
  if (!l || !r) {
    left.Reset();
    right.Reset();
    return 0;
  }
  ctx.picture.left_name = left_name;
  ctx.picture.right_name = right_name;
  ctx.picture.source = SourceKind::kStill;
  left = std::move(l);
  right = std::move(r);
  return 1;
}

int PictureBoxHeight(const PrepareContext& ctx, int height) {
  if (!CommentShown(ctx)) return height;
  const int p = ctx.view.comment_size;
  return int(height - Div(int64_t(height) * p, p + 100));
}

namespace {

// The screen box a side-by-side picture of both views is fitted into: twice the screen's width,
// its height less a comment band (the picture's comment is known by the time this is asked); a
// scrolling panorama is fitted to the height at whatever width that gives.
FittedSize StereoFileFit(int w, int h, const void* user) {
  const auto& ctx = *static_cast<const PrepareContext*>(user);
  const int box_w = 2 * ctx.screen.width;
  const int box_h = PictureBoxHeight(ctx, ctx.screen.height);
  if (ctx.view.panorama_scroll != 0) return {int(Div(int64_t(box_h) * w, h)), box_h};
  return FitSize(w, h, box_w, box_h);
}

// Where a view's picture goes: h rows of `width` columns at column `placement` of a black
// (width + d) x (h + band) Image, above a comment band of `band` rows when comments are shown.
struct ViewPlace {
  int width = 0, d = 0, placement = 0, h = 0, band = 0;
};

// View `view` (0 left) of `width` columns and h rows with the floating-window offset: both views
// are d = |offset| percent of the width wider, and one of them is shifted by d.
ViewPlace PlaceOfView(const PrepareContext& ctx, int width, int h, int view, int offset) {
  const int d = int(std::abs(int64_t(offset) * width / 100));
  const int placement = (view == 0) == (offset >= 0) ? d : 0;
  const int band = CommentShown(ctx) ? int(int64_t(h) * ctx.view.comment_size / 100) : 0;
  return {width, d, placement, h, band};
}

Image BlankView(const ViewPlace& place) {
  return ImageCreate(place.width + place.d, place.h + place.band, 24);
}

// The comment band under the view's picture; none when it cannot be drawn.
Image WithCommentBand(const PrepareContext& ctx, Image view, const ViewPlace& place) {
  if (!view || place.width <= 0 || place.band <= 0) return view;
  if (!DrawCommentBandIntoImage(view, place.placement, place.h, place.placement + place.width,
                                place.h + place.band, ctx.picture.comment, ctx.view.comment_font))
    return Image();
  return view;
}

// The two views of a side-by-side box, made black once the box is known for the fit to write
// into, as SplitSideBySide would cut them from the box.
struct StereoViews {
  const PrepareContext* ctx;
  Image views[2];
  ViewPlace places[2];

  static bool Make(int bw, int bh, void* sink, std::vector<FitPart>& parts) {
    auto& self = *static_cast<StereoViews*>(sink);
    const int half = bw / 2;
    for (int view = 0; view < 2; ++view) {
      const ViewPlace& place = self.places[view] =
          PlaceOfView(*self.ctx, half, bh, view, self.ctx->view.floating_offset);
      self.views[view] = BlankView(place);
      if (!self.views[view]) return false;
      parts.push_back({&self.views[view], view == 0 ? 0 : half, half, place.placement, place.band});
    }
    return true;
  }

  // A view with its comment band, once the fit has filled it.
  Image Finish(int view) { return WithCommentBand(*ctx, std::move(views[view]), places[view]); }
};

}  // namespace

void PrepareStereoFile(PrepareContext& ctx, const std::string& name, ImagePair& prepared) {
  // Decoded and fitted in one pass where it can be, straight into the two views: a large picture
  // is never held whole, and no box of both views is made to be cut in two.
  StereoViews views{&ctx};
  bool in_parts = false;
  Image picture =
      LoadPictureFitted(ctx.shell, name, ctx.picture,
                        FitBox{&StereoFileFit, &ctx, &StereoViews::Make, &views}, in_parts);
  if (!picture && !in_parts) return;
  ctx.picture.source = SourceKind::kStill;
  ctx.picture.left_name = name;
  ctx.picture.right_name.clear();
  if (ctx.view.panorama_scroll != 0) PanoramaZoom(ctx);

  if (in_parts) {
    prepared.left = views.Finish(0);
    prepared.right = views.Finish(1);
    return;
  }
  const int offset = ctx.view.floating_offset;
  prepared.left = SplitSideBySide(ctx, picture, 0, offset);
  prepared.right = SplitSideBySide(ctx, picture, 1, offset);
}

int PreparePair(PrepareContext& ctx, Image& left, Image& right) {
  if (!left || !right) return 0;
  const int box_w = ctx.screen.width;
  const int box_h = PictureBoxHeight(ctx, ctx.screen.height);
  const int wm = std::max<int>(ImageWidth(left), ImageWidth(right));
  const int hm = std::max<int>(ImageHeight(left), ImageHeight(right));
  FittedSize fitted;
  if (ctx.view.panorama_scroll != 0) {
    fitted = {int(Div(int64_t(box_h) * wm, hm)), box_h};
    PanoramaZoom(ctx);
  } else {
    fitted = FitSize(wm, hm, box_w, box_h);
  }
  const int offset = ctx.view.floating_offset;
  Image* views[2] = {&left, &right};
  for (int view = 0; view < 2; ++view) {
    Image fitted_view = FitImage(*views[view], fitted.width, fitted.height);
    if (!fitted_view) return 0;
    *views[view] = std::move(fitted_view);
    Image shifted = OffsetView(ctx, *views[view], view, offset);
    if (!shifted) return 0;
    *views[view] = std::move(shifted);
  }
  return 1;
}

int PrepareMpoFile(PrepareContext& ctx, const std::string& name, ImagePair& prepared) {
  Image left, right;
  ForgetLastPicture(ctx.picture);
  if (LoadMpoPair(ctx.shell, name, ctx.picture, left, right) == 0) {
    if (ctx.picture.refused_width == 0) {
      Unshown(ctx.picture, LoadFailure::kNotAPicture, name);
      return 0;
    }
    ReportRefusedSize(ctx.shell, name, ctx.picture);
    Unshown(ctx.picture, LoadFailure::kTooLarge, name);
    return 0;
  }
  ctx.picture.left_name = name;
  ctx.picture.right_name.clear();
  ctx.picture.source = SourceKind::kMultiPictureStill;
  if (PreparePair(ctx, left, right) == 0) return 0;
  prepared.left = std::move(left);
  prepared.right = std::move(right);
  return 1;
}

namespace {

// Copies columns [x0, x0 + width) of source, all rows, into a new black Image where the view
// goes, aligned with the top; adds the comment band.
Image PlaceView(PrepareContext& ctx, const Image& source, int x0, int width, int view, int offset) {
  const ViewPlace place = PlaceOfView(ctx, width, ImageHeight(source), view, offset);
  Image out_view = BlankView(place);
  if (!out_view || width <= 0) return out_view;
  for (int r = 0; r < place.h; ++r) {
    const uint8_t* in = ImageRow24(source, r) + 3 * size_t(x0);
    uint8_t* out = ImageRow24(out_view, r + place.band) + 3 * size_t(place.placement);
    std::memcpy(out, in, 3 * size_t(width));
  }
  return WithCommentBand(ctx, std::move(out_view), place);
}

}  // namespace

Image SplitSideBySide(PrepareContext& ctx, const Image& image, int view, int offset) {
  if (!image || ImageBitCount(image) != 24) return Image();
  const int half = ImageWidth(image) / 2;
  return PlaceView(ctx, image, view == 0 ? 0 : half, half, view, offset);
}

Image OffsetView(PrepareContext& ctx, const Image& image, int view, int offset) {
  if (!image || ImageBitCount(image) != 24) return Image();
  return PlaceView(ctx, image, 0, ImageWidth(image), view, offset);
}

Image ScreenViewFromHalf(PrepareContext& ctx, const Image& image, int half) {
  if (!image || ImageBitCount(image) != 24) return Image();
  const int hw = ImageWidth(image) / 2;
  const int h = ImageHeight(image);
  if (hw <= 0) return Image();
  const FittedSize fitted = FitSize(hw, h, ctx.screen.width, ctx.screen.height);
  if (fitted.width <= 0 || fitted.height <= 0) return Image();
  Surface surface = Surface::Create(fitted.width, fitted.height);
  if (!surface.valid()) return Image();
  StretchDIBits(surface, 0, 0, fitted.width, fitted.height, half == 0 ? 0 : hw, 0, hw, h,
                ImageSource(image), StretchMode::kColorOnColor);
  return ImageFromSurface(surface);
}

}  // namespace tavora
