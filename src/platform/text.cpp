/*
 * Keeps the text renderer in one atomic global and sends DrawText through it on each call. It also
 * supplies the fixed bold face that the program's own drawing uses.
 */
#include "platform/text.h"

#include <atomic>

namespace tavora {

namespace {
std::atomic<TextRenderer*> g_renderer{nullptr};
}

void SetTextRenderer(TextRenderer* renderer) {
  g_renderer.store(renderer);
}
TextRenderer* GetTextRenderer() {
  return g_renderer.load();
}

FontSpec InterfaceFont() {
  FontSpec font;
  font.face = "Liberation Sans";
  font.height = 16;
  font.weight = 700;
  font.antialias = false;
  return font;
}

void DrawText(Surface& target, const FontSpec& font, Rgb color, int x, int y, TextAlign align,
              std::string_view text) {
  TextRenderer* renderer = g_renderer.load();
  // Renderers therefore never see empty text, a surface without pixels or a height of zero or
  // less.
  if (!renderer || text.empty() || !target.valid() || font.height <= 0) return;
  renderer->Draw(target, font, color, x, y, align, text);
}

}  // namespace tavora
