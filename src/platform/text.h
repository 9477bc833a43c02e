// Text drawing. The pixel work of this program is its own, but glyphs come from the desktop's
// font machinery; the implementation is installed once at start-up (Qt's, in platform/qt) so that
// code which draws text does not depend on a toolkit. Without one installed, text is not drawn.
#pragma once

#include <string>
#include <string_view>

#include "platform/surface.h"

namespace tavora {

struct FontSpec {
  std::string face = "Times New Roman";
  int height = 16;   // pixels, cell height
  int weight = 400;  // 100..900
  bool antialias = true;
};

enum class TextAlign {
  kLeftTop,    // the reference point is the top left of the text
  kCenterTop,  // the reference point is the middle of the top edge
};

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // Draws UTF-8 text in the colour, background untouched.
  virtual void Draw(Surface& target, const FontSpec& font, Rgb color, int x, int y, TextAlign align,
                    std::string_view text) = 0;
};

// The renderer in use (none by default). Not owned.
void SetTextRenderer(TextRenderer* renderer);
TextRenderer* GetTextRenderer();

// The plain bold face the program's own drawing (help lines, the monitor dialog) is written in.
FontSpec InterfaceFont();

// Draws through the installed renderer; does nothing without one or for empty text.
void DrawText(Surface& target, const FontSpec& font, Rgb color, int x, int y, TextAlign align,
              std::string_view text);

}  // namespace tavora
