// The OpenGL objects that put the stereo surface on the screen, and the drawing itself: the
// surface as one texture, and either the two halves into the left and right back buffers, or
// (side by side) each half 1:1 into an eye picture, both then shown next to each other.
// Every call needs the context current.
#pragma once

#include <QImage>
#include <QOpenGLContext>

#include "platform/surface.h"

namespace tavora {

enum class StereoBackEnd { kQuadBuffer, kSideBySide };

class GlStereoPresenter {
 public:
  // The program, its quad, and for side by side the eye pictures of eye_w x eye_h. False (with
  // what was made already deleted) on any failure.
  bool Create(QOpenGLContext& context, StereoBackEnd back_end, int eye_w, int eye_h);
  // Makes the texture at the stereo surface's size and uploads all of it, signature row too.
  bool MakeTexture(const Surface& stereo_surface);
  void DeleteTexture();
  bool has_texture() const { return texture_ != 0; }
  // Uploads the picture rows (2 x eye width by the surface height less its signature row); false
  // for a picture of another size.
  bool Upload(const Surface& picture);
  // Draws the uploaded picture for a window of viewport_w x viewport_h device pixels.
  void Draw(int viewport_w, int viewport_h);
  // Side by side: eye 0 or 1 as drawn, top-down; a null image otherwise.
  QImage ReadEye(int eye);
  // Deletes every object; what is left is live().
  void DeleteAll();
  // The context is gone, and its objects with it.
  void Forget();
  int live() const { return live_; }

 private:
  struct Rect {
    float x0, y0, x1, y1;
  };
  bool MakeProgram();
  bool MakeQuad();
  bool MakeEyes(int eye_w, int eye_h);
  GLuint NewTexture(int w, int h);
  // A framebuffer with the textures as its colour attachments 0, 1, ...; 0 when incomplete.
  GLuint NewFramebuffer(const GLuint* textures, int count, const char* what);
  // Rows 0 .. rows.height() - 1 of the stereo texture from `rows`.
  void UploadRows(const Surface& rows);
  void DeleteTexture(GLuint& texture);
  // Draws `source` (texture coordinates, at the target's x0/y0 corner and at its x1/y1 corner)
  // of a tex_w x tex_h texture into `target` (normalised device coordinates).
  void DrawQuad(GLuint texture, int tex_w, int tex_h, Rect source, Rect target, bool smooth);
  void DrawQuadBuffer(int viewport_w, int viewport_h);
  void DrawSideBySide(int viewport_w, int viewport_h);
  // The left (0) or right (1) half of the picture rows, top row at y1.
  Rect EyeSource(int eye) const;
  bool CheckErrors(const char* what);

  QOpenGLContext* context_ = nullptr;
  StereoBackEnd back_end_ = StereoBackEnd::kQuadBuffer;
  using DrawBufferFunction = void(QOPENGLF_APIENTRYP)(GLenum);
  DrawBufferFunction draw_buffer_ = nullptr;

  GLuint program_ = 0;
  GLint target_location_ = -1, source_location_ = -1, limits_location_ = -1;
  GLuint vertex_buffer_ = 0;
  GLuint vertex_array_ = 0;
  GLuint texture_ = 0;
  int texture_w_ = 0, texture_h_ = 0;
  bool swizzle_ = false;           // the stereo texture reorders its channels when sampled
  GLenum upload_format_ = 0x80E1;  // GL_BGRA unless the swizzle does the reordering
  GLuint source_framebuffer_ = 0;  // the stereo texture, read by the eye copies
  GLuint framebuffer_ = 0;
  GLuint eyes_[2] = {0, 0};
  int eye_w_ = 0, eye_h_ = 0;
  int live_ = 0;  // objects made less objects deleted
};

}  // namespace tavora
