#include "app/render_input.h"

#include <cstdio>

#include "image/picture_signature.h"
#include "slideshow/slide_list.h"

namespace tavora {

bool AcceptRenderInput(const std::string& file) {
  // The window opens every .txt as a list, whatever it holds; rendering follows the same rule.
  if (IsListFileName(file)) {
    std::fprintf(stderr, "tavora: %s is a slide show list; --render takes still pictures\n",
                 file.c_str());
    return false;
  }
  // Without this an empty, foreign or folder input would be drawn as the blank black picture.
  if (!LooksLikePicture(file)) {
    std::fprintf(stderr, "tavora: %s is not a JPEG, PNG, TIFF, GIF or BMP picture file\n",
                 file.c_str());
    return false;
  }
  return true;
}

}  // namespace tavora
