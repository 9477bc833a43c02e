// JPEG and JPS pictures through libjpeg-turbo, the comment segment, and two-lens camera MPO files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/fit.h"
#include "image/image.h"
#include "platform/shell.h"
#include "state/view_state.h"

namespace tavora {

// A 24-bit Image of the first picture in the bytes (40-byte header and bottom-up rows, no colour
// table), or none when they are not a JPEG the library decodes. Grey pictures come out with equal
// red, green and blue; CMYK and YCCK ones through red = (255 - c) x (255 - k) / 255 and likewise
// for green (m) and blue (y), as TIFF separations, with the inks of files carrying an Adobe
// segment read as stored inverted (0 is full ink); other component counts give black rows. Pictures
// claiming more pixels than the picture limit allows (the size is recorded in the picture state),
// whose rows would take more than 1.5 GiB, progressive ones whose coefficients exceed the memory
// budget or whose data is far too short for their size, and streams of more than 500 scans, give
// none; libjpeg's own memory is held to the same budget. When the
// picture comment is empty, ReadJpegComment fills it first; it is emptied again when the bytes
// give no picture. Never reports to the user and never prints.
Image DecodeJpeg(const uint8_t* data, size_t size, PictureState& picture);
Image LoadJpeg(const std::string& path, PictureState& picture);

// The box a picture of w x h pixels is to be fitted into (see FitImage).
struct FitBox {
  FittedSize (*box_for)(int w, int h, const void* user) = nullptr;
  const void* user = nullptr;
  // Optional: the parts the box is written into instead of a picture of its own (see FitPart),
  // asked for once the box is known; false when they cannot be made.
  bool (*parts_for)(int bw, int bh, void* sink, std::vector<FitPart>& parts) = nullptr;
  void* sink = nullptr;
};
// DecodeJpeg followed by FitImage into the box, in one pass: the rows are fitted as they are
// decoded and the whole picture is never held, giving the same bytes. `fitted` is false when
// the fit could not be made (the whole picture is returned then). Fitted into the box's parts,
// no picture is returned.
Image DecodeJpegFitted(const uint8_t* data, size_t size, PictureState& picture, const FitBox& box,
                       bool& fitted);

// Walks the marker segments of (at most the first 65535 of) the bytes and keeps the last comment
// segment before the scan as the picture comment (cut to 1039 bytes, or to the bytes there are).
// The walk ends at the start of scan, the end of image, a 0xFF 0xFF pair, a baseline frame header
// of one component, or a segment length below 2.
void ReadJpegComment(const uint8_t* data, size_t size, PictureState& picture);
void ReadJpegComment(const std::string& path, PictureState& picture);

// The two pictures of a multi-picture file, each cropped by the parallax the camera's maker note
// gives (also stored in the picture state). 1 with both Images, else 0 and neither (the picture
// state then keeps its comment and offsets). The second picture is decoded from memory.
int SplitMpo(const uint8_t* data, size_t size, PictureState& picture, Image& left, Image& right);
int LoadMpoPair(Shell* shell, const std::string& path, PictureState& picture, Image& left,
                Image& right);

// A 24-bit copy without |dx| columns (left edge when dx < 0, right edge when dx > 0) and |dy|
// rows (bottom edge when dy < 0, top edge when dy > 0); at least one column and one row always
// stay. None for an Image that is not 24-bit or when memory is short.
Image CropImage(const Image& image, int dx, int dy);

}  // namespace tavora
