// From file names to the left and right views of a stereo pair, fitted to the screen.
#pragma once

#include <string>

#include "image/image.h"
#include "image/jpeg_decoder.h"
#include "platform/shell.h"
#include "state/view_state.h"

namespace tavora {

// What preparing a picture reads and writes: the view's comment, offset and zoom settings, the
// picture's comment and names, the primary screen's size, and who tells the user.
struct PrepareContext {
  ViewState& view;
  PictureState& picture;
  ScreenSize screen;
  Shell* shell = nullptr;
};

struct ImagePair {
  Image left;
  Image right;
};

// Any supported still picture as a 24-bit Image, whatever its name: the decoders are tried in
// turn on the file's content. An unreadable or unknown file gives the blank 600 x 600 black
// picture; an empty name gives it without touching the file system. None only when memory is
// short.
Image LoadPicture(Shell* shell, const std::string& name, PictureState& picture);
// LoadPicture followed by FitImage into the box the picture's size asks for (the same bytes); a
// JPEG that is reduced is fitted as it decodes, never held whole. None as LoadPicture; the picture
// whole when there is no memory for the fitted one. With the box's parts, `in_parts` tells that
// they hold the fitted picture (none is returned then).
Image LoadPictureFitted(Shell* shell, const std::string& name, PictureState& picture,
                        const FitBox& box, bool& in_parts);
// The same for bytes already in memory.
Image LoadPictureFromMemory(Shell* shell, const uint8_t* data, size_t size, PictureState& picture);
Image BlankPicture();

// Loads a left and a right file; 0 and neither Image when either cannot be had.
int LoadPicturePair(PrepareContext& ctx, const std::string& left_name,
                    const std::string& right_name, Image& left, Image& right);

// One side-by-side file into the prepared pair (left view from the left half). The pair stays
// empty when the file gives no Image.
void PrepareStereoFile(PrepareContext& ctx, const std::string& name, ImagePair& prepared);

// A two-lens camera's multi-picture file into the prepared pair, parallax-corrected and fitted
// like a pair of files. 0 when the file holds no second picture or cannot be decoded (the
// prepared pair is then untouched).
int PrepareMpoFile(PrepareContext& ctx, const std::string& name, ImagePair& prepared);

// Fits a left and a right Image to the screen and shifts them apart; replaces them in place.
// 0 when an Image could not be had (those replaced so far stay).
int PreparePair(PrepareContext& ctx, Image& left, Image& right);

// One view (0 left, 1 right) of a side-by-side Image, widened by the floating-window offset and
// given the comment band when a comment is shown.
Image SplitSideBySide(PrepareContext& ctx, const Image& image, int view, int offset);
// The same for a whole Image that is one view.
Image OffsetView(PrepareContext& ctx, const Image& image, int view, int offset);
// One half of a side-by-side Image stretched to its fitted size on the screen (no band, no offset).
Image ScreenViewFromHalf(PrepareContext& ctx, const Image& image, int half);

// The box height left for the picture when the comment band takes its share.
int PictureBoxHeight(const PrepareContext& ctx, int height);

}  // namespace tavora
