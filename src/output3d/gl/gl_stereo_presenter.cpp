/*
 * Turns the stereo surface, both eyes next to each other in one picture, into OpenGL drawing.
 * Create builds a shader program and a four-corner quad, plus, for side by side, two eye textures
 * in one framebuffer. MakeTexture makes the stereo texture at the surface's full size, Upload
 * refreshes all but its last row each frame, and Draw samples each half into the left and right
 * back buffers or blits the halves into the eye textures and draws those next to each other. live_
 * rises with each GL name made and falls with each deleted. The caller makes context_ current
 * before each call.
 */
#include "output3d/gl/gl_stereo_presenter.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QtDebug>
#include <algorithm>
#include <string>

namespace tavora {

namespace {

// Bound to this location before linking, so Draw can use the constant without asking the program.
constexpr GLuint kCornerAttribute = 0;
constexpr int kBytesPerPixel = 4;
// Texture swizzling (OpenGL 3.3, or the extension before it).
constexpr GLenum kTextureSwizzleR = 0x8E42, kTextureSwizzleB = 0x8E44;

// Written for GLSL 1.20; a core profile gets the same text under 1.50 names.
constexpr char kVertexShader[] = R"(
attribute vec2 a_corner;
uniform vec4 u_target;
uniform vec4 u_source;
varying vec2 v_tex;
void main() {
  v_tex = mix(u_source.xy, u_source.zw, a_corner);
  gl_Position = vec4(mix(u_target.xy, u_target.zw, a_corner), 0.0, 1.0);
}
)";
// Sampling stays inside the texel centres of the half being drawn, so smoothing never pulls in
// the other eye's edge column or the signature row.
constexpr char kFragmentShader[] = R"(
uniform sampler2D u_texture;
uniform vec4 u_limits;
varying vec2 v_tex;
void main() {
  gl_FragColor = texture2D(u_texture, clamp(v_tex, u_limits.xy, u_limits.zw));
}
)";
// Compatibility contexts compile the shaders as written for GLSL 1.20.
constexpr char kCompatVertexPrefix[] = "#version 120\n";
constexpr char kCompatFragmentPrefix[] = "#version 120\n";
// Core GLSL has no attribute or varying; the vertex stage maps both onto in and out.
constexpr char kCoreVertexPrefix[] = "#version 150\n#define attribute in\n#define varying out\n";
// The fragment stage maps varying to in, texture2D to texture and gl_FragColor to a declared
// output, so one shader text serves both profiles.
constexpr char kCoreFragmentPrefix[] =
    "#version 150\n#define varying in\n#define texture2D texture\nout vec4 frag_colour;\n"
    "#define gl_FragColor frag_colour\n";

// Corners (0,0), (1,0), (0,1), (1,1) in triangle-strip order; the vertex shader mixes them between
// the target and source rectangles' corners.
constexpr GLfloat kCorners[] = {0, 0, 1, 0, 0, 1, 1, 1};

}  // namespace

bool GlStereoPresenter::CheckErrors(const char* what) {
  QOpenGLFunctions* gl = context_->functions();
  bool clean = true;
  // glGetError returns one flag per call and several may be set, so it loops until none is left
  // and every one is logged.
  for (GLenum error = gl->glGetError(); error != GL_NO_ERROR; error = gl->glGetError()) {
    qWarning("3D output: OpenGL error 0x%04x while %s", error, what);
    clean = false;
  }
  return clean;
}

bool GlStereoPresenter::Create(QOpenGLContext& context, StereoBackEnd back_end, int eye_w,
                               int eye_h) {
  DeleteAll();
  context_ = &context;
  back_end_ = back_end;
  // QOpenGLFunctions offers no glDrawBuffer, so it is looked up; Create fails without it for
  // either back end.
  draw_buffer_ = reinterpret_cast<DrawBufferFunction>(context.getProcAddress("glDrawBuffer"));
  context.functions()->glGetError();  // what came before is not ours
  // The surface's blue, green, red, X bytes go up as they are, read back in the right order by
  // the texture's swizzle: drivers then copy instead of reordering each pixel.
  swizzle_ = context.format().version() >= qMakePair(3, 3) ||
             context.hasExtension("GL_ARB_texture_swizzle") ||
             context.hasExtension("GL_EXT_texture_swizzle");
  // Without swizzling the driver reorders blue, green, red to RGBA itself during the upload.
  upload_format_ = swizzle_ ? GL_RGBA : GL_BGRA;
  // Built in order program, quad, eyes; the first failure stops the chain and DeleteAll below
  // removes whatever was made so far.
  const bool made = draw_buffer_ != nullptr && MakeProgram() && MakeQuad() &&
                    (back_end != StereoBackEnd::kSideBySide || MakeEyes(eye_w, eye_h));
  if (made) return true;
  if (!draw_buffer_) qWarning("3D output: OpenGL offers no glDrawBuffer");
  DeleteAll();
  return false;
}

bool GlStereoPresenter::MakeProgram() {
  QOpenGLFunctions* gl = context_->functions();
  const bool core = context_->format().profile() == QSurfaceFormat::CoreProfile;
  // Returns 0 on any failure, having deleted the shader and logged its compile log.
  const auto compile = [&](GLenum type, const char* prefix, const char* body) -> GLuint {
    const GLuint shader = gl->glCreateShader(type);
    if (shader == 0) return 0;
    const char* parts[] = {prefix, body};
    gl->glShaderSource(shader, 2, parts, nullptr);
    gl->glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
      char log[1024] = {};
      gl->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      qWarning("3D output: a shader did not compile: %s", log);
      gl->glDeleteShader(shader);
      return 0;
    }
    return shader;
  };
  const GLuint vertex =
      compile(GL_VERTEX_SHADER, core ? kCoreVertexPrefix : kCompatVertexPrefix, kVertexShader);
  const GLuint fragment = compile(
      GL_FRAGMENT_SHADER, core ? kCoreFragmentPrefix : kCompatFragmentPrefix, kFragmentShader);
  // A program is made only when both shaders compiled.
  program_ = vertex && fragment ? gl->glCreateProgram() : 0;
  if (program_ != 0) {
    // Counted as soon as it exists, so a failed link below leaves it for DeleteAll to delete and
    // uncount.
    ++live_;
    gl->glAttachShader(program_, vertex);
    gl->glAttachShader(program_, fragment);
    gl->glBindAttribLocation(program_, kCornerAttribute, "a_corner");
    gl->glLinkProgram(program_);
  }
  // Attached shaders live on in the program; ours need not.
  if (vertex) gl->glDeleteShader(vertex);
  if (fragment) gl->glDeleteShader(fragment);
  if (program_ == 0) return false;
  GLint linked = GL_FALSE;
  gl->glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    char log[1024] = {};
    gl->glGetProgramInfoLog(program_, sizeof log, nullptr, log);
    qWarning("3D output: the shader program did not link: %s", log);
    return false;
  }
  target_location_ = gl->glGetUniformLocation(program_, "u_target");
  source_location_ = gl->glGetUniformLocation(program_, "u_source");
  limits_location_ = gl->glGetUniformLocation(program_, "u_limits");
  gl->glUseProgram(program_);
  // The sampler reads unit 0, the unit Draw activates before binding a texture.
  gl->glUniform1i(gl->glGetUniformLocation(program_, "u_texture"), 0);
  gl->glUseProgram(0);
  return CheckErrors("making the shader program");
}

bool GlStereoPresenter::MakeQuad() {
  QOpenGLFunctions* gl = context_->functions();
  // A core profile draws nothing without a vertex array object; from 3.0 on one is made always.
  if (context_->format().majorVersion() >= 3) {
    context_->extraFunctions()->glGenVertexArrays(1, &vertex_array_);
    if (vertex_array_ == 0) return false;
    ++live_;
  }
  gl->glGenBuffers(1, &vertex_buffer_);
  if (vertex_buffer_ == 0) return false;
  ++live_;
  gl->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  // The corners never change; they are uploaded once.
  gl->glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  return CheckErrors("making the quad");
}

GLuint GlStereoPresenter::NewTexture(int w, int h) {
  QOpenGLFunctions* gl = context_->functions();
  GLint max_side = 0;
  // A limit of 4096 refuses, for example, an 8192-wide surface of two 4096-wide eyes.
  gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  if (w <= 0 || h <= 0 || w > max_side || h > max_side) {
    qWarning("3D output: a %d x %d texture is beyond this OpenGL (at most %d)", w, h, max_side);
    return 0;
  }
  GLuint texture = 0;
  gl->glGenTextures(1, &texture);
  if (texture == 0) return 0;
  ++live_;
  gl->glBindTexture(GL_TEXTURE_2D, texture);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Nearest by default; DrawQuad sets the filter anew for each draw.
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Storage only, no data; rows come later through UploadRows in upload_format_.
  gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, upload_format_, GL_UNSIGNED_BYTE, nullptr);
  gl->glBindTexture(GL_TEXTURE_2D, 0);
  // DeleteTexture zeroes `texture`, so a failed texture comes back as 0.
  if (!CheckErrors("making a texture")) DeleteTexture(texture);
  return texture;
}

void GlStereoPresenter::DeleteTexture(GLuint& texture) {
  // A zero name is skipped, so deleting twice changes nothing and live_ stays right.
  if (texture == 0) return;
  context_->functions()->glDeleteTextures(1, &texture);
  texture = 0;
  --live_;
}

bool GlStereoPresenter::MakeEyes(int eye_w, int eye_h) {
  QOpenGLFunctions* gl = context_->functions();
  for (GLuint& eye : eyes_) {
    // On failure an eye made earlier stays alive; Create's DeleteAll removes it.
    eye = NewTexture(eye_w, eye_h);
    if (eye == 0) return false;
    // The eyes are copies of the stereo texture's bytes: they are read in the same order.
    if (swizzle_) {
      gl->glBindTexture(GL_TEXTURE_2D, eye);
      // Red and blue trade places when sampled, so bytes stored as blue, green, red read back in
      // RGB order.
      gl->glTexParameteri(GL_TEXTURE_2D, kTextureSwizzleR, GL_BLUE);
      gl->glTexParameteri(GL_TEXTURE_2D, kTextureSwizzleB, GL_RED);
      gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  eye_w_ = eye_w;
  eye_h_ = eye_h;
  // Both eyes are colour attachments 0 and 1 of one framebuffer, chosen per eye with glDrawBuffers
  // or glReadBuffer.
  framebuffer_ = NewFramebuffer(eyes_, 2, "the eye framebuffer");
  return framebuffer_ != 0 && CheckErrors("making the eye framebuffer");
}

GLuint GlStereoPresenter::NewFramebuffer(const GLuint* textures, int count, const char* what) {
  QOpenGLFunctions* gl = context_->functions();
  GLuint framebuffer = 0;
  gl->glGenFramebuffers(1, &framebuffer);
  if (framebuffer == 0) return 0;
  ++live_;
  gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  for (int i = 0; i < count; ++i)
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, textures[i],
                               0);
  const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // Back to the context's default framebuffer object, which on a Qt surface need not be 0.
  gl->glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
  if (status == GL_FRAMEBUFFER_COMPLETE) return framebuffer;
  qWarning("3D output: %s is incomplete (0x%04x)", what, status);
  gl->glDeleteFramebuffers(1, &framebuffer);
  // Only the framebuffer is undone; the textures passed in stay alive with their owner.
  --live_;
  return 0;
}

bool GlStereoPresenter::MakeTexture(const Surface& stereo_surface) {
  DeleteTexture();
  // At least two rows: Upload writes one row fewer than the texture holds, so a one-row surface
  // would leave nothing to refresh.
  if (!context_ || !stereo_surface.valid() || stereo_surface.height() < 2) return false;
  const int w = stereo_surface.width(), h = stereo_surface.height();
  texture_ = NewTexture(w, h);
  if (texture_ == 0) return false;
  texture_w_ = w;
  texture_h_ = h;
  if (swizzle_) {
    QOpenGLFunctions* gl = context_->functions();
    gl->glBindTexture(GL_TEXTURE_2D, texture_);
    gl->glTexParameteri(GL_TEXTURE_2D, kTextureSwizzleR, GL_BLUE);
    gl->glTexParameteri(GL_TEXTURE_2D, kTextureSwizzleB, GL_RED);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
  }
  // The whole surface, last row included; this is the only upload that writes the last row.
  UploadRows(stereo_surface);
  // The eyes are copied out of the texture through a framebuffer of its own.
  if (back_end_ == StereoBackEnd::kSideBySide) {
    // The blit in DrawSideBySide reads the stereo texture through this framebuffer; the
    // quad-buffer back end samples the texture directly.
    source_framebuffer_ = NewFramebuffer(&texture_, 1, "the stereo texture's framebuffer");
    if (source_framebuffer_ == 0) return false;
  }
  return CheckErrors("uploading the stereo surface");
}

void GlStereoPresenter::UploadRows(const Surface& rows) {
  QOpenGLFunctions* gl = context_->functions();
  gl->glBindTexture(GL_TEXTURE_2D, texture_);
  // Rows start on 4-byte boundaries, matching whole pixels of 4 bytes.
  gl->glPixelStorei(GL_UNPACK_ALIGNMENT, kBytesPerPixel);
  const ptrdiff_t stride = rows.stride();
  // A stride of whole pixels goes up at once; anything else row by row.
  if (stride % kBytesPerPixel == 0) {
    // Row length counts pixels: a 7680-byte stride gives 1920, so any padding past the width is
    // skipped. It is set back to 0 after so later uploads are not affected.
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(stride / kBytesPerPixel));
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, rows.width(), rows.height(), upload_format_,
                        GL_UNSIGNED_BYTE, rows.bits());
    gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else {
    // A stride that is not whole pixels cannot be told to OpenGL; each row goes up on its own.
    for (int y = 0; y < rows.height(); ++y)
      gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, rows.width(), 1, upload_format_, GL_UNSIGNED_BYTE,
                          rows.Row(y));
  }
  gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void GlStereoPresenter::DeleteTexture() {
  if (context_ && source_framebuffer_ != 0) {
    context_->functions()->glDeleteFramebuffers(1, &source_framebuffer_);
    source_framebuffer_ = 0;
    --live_;
  }
  if (context_) DeleteTexture(texture_);
  texture_w_ = texture_h_ = 0;
}

bool GlStereoPresenter::Upload(const Surface& picture) {
  // A frame must match the texture's width and be exactly one row shorter: a 3840 x 1081 texture
  // takes 3840 x 1080 pictures.
  if (texture_ == 0 || !picture.valid() || picture.width() != texture_w_ ||
      picture.height() != texture_h_ - 1)
    return false;
  UploadRows(picture);
  return true;
}

GlStereoPresenter::Rect GlStereoPresenter::EyeSource(int eye) const {
  // Texture row 0 is the picture's top row, so the top of the target samples v = 0.
  const float u0 = eye == 0 ? 0.0f : 0.5f;
  // With a height of 1081, v_bottom is 1080/1081, so the last texture row lies outside the drawn
  // range.
  const float v_bottom = float(texture_h_ - 1) / float(texture_h_);
  return Rect{u0, v_bottom, u0 + 0.5f, 0.0f};
}

void GlStereoPresenter::DrawQuad(GLuint texture, int tex_w, int tex_h, Rect source, Rect target,
                                 bool smooth) {
  QOpenGLFunctions* gl = context_->functions();
  // Half a texel: for a 3840-wide texture eye 0's u is held within 1/7680 and 0.5 - 1/7680.
  const float half_u = 0.5f / float(tex_w), half_v = 0.5f / float(tex_h);
  gl->glUniform4f(target_location_, target.x0, target.y0, target.x1, target.y1);
  gl->glUniform4f(source_location_, source.x0, source.y0, source.x1, source.y1);
  gl->glUniform4f(limits_location_, std::min(source.x0, source.x1) + half_u,
                  std::min(source.y0, source.y1) + half_v, std::max(source.x0, source.x1) - half_u,
                  std::max(source.y0, source.y1) - half_v);
  gl->glBindTexture(GL_TEXTURE_2D, texture);
  // Set on whichever texture is bound, per draw.
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void GlStereoPresenter::DrawQuadBuffer(int viewport_w, int viewport_h) {
  QOpenGLFunctions* gl = context_->functions();
  gl->glViewport(0, 0, viewport_w, viewport_h);
  const Rect whole{-1, -1, 1, 1};
  const GLenum buffers[] = {GL_BACK_LEFT, GL_BACK_RIGHT};
  for (int eye = 0; eye < 2; ++eye) {
    // Picks the left or right back buffer for each eye; GL_BACK is restored afterwards for later
    // drawing.
    draw_buffer_(buffers[eye]);
    DrawQuad(texture_, texture_w_, texture_h_, EyeSource(eye), whole, true);
  }
  draw_buffer_(GL_BACK);
}

void GlStereoPresenter::DrawSideBySide(int viewport_w, int viewport_h) {
  QOpenGLFunctions* gl = context_->functions();
  QOpenGLExtraFunctions* extra = context_->extraFunctions();
  // Each half into its eye picture as a plain copy of its bytes, top row first.
  if (source_framebuffer_ == 0 || 2 * eye_w_ != texture_w_ || eye_h_ != texture_h_ - 1) return;
  extra->glBindFramebuffer(GL_READ_FRAMEBUFFER, source_framebuffer_);
  extra->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  for (int eye = 0; eye < 2; ++eye) {
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + eye;
    extra->glDrawBuffers(1, &attachment);
    // Rows 0 to eye_h_ - 1 of each half, the last row left out; equal sizes with nearest filtering
    // copy the bytes as they are.
    extra->glBlitFramebuffer(eye * eye_w_, 0, (eye + 1) * eye_w_, eye_h_, 0, 0, eye_w_, eye_h_,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Then the eyes next to each other in the window, each as large as its half allows.
  gl->glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
  gl->glViewport(0, 0, viewport_w, viewport_h);
  gl->glClearColor(0, 0, 0, 1);
  gl->glClear(GL_COLOR_BUFFER_BIT);
  const double half_w = viewport_w / 2.0;
  // A 1920 x 540 viewport with 1920 x 1080 eyes gives half_w 960 and scale min(0.5, 0.5) = 0.5, so
  // each eye is 960 x 540, at left 0 and 960, bottom 0.
  const double scale = std::min(half_w / eye_w_, double(viewport_h) / eye_h_);
  const double fit_w = eye_w_ * scale, fit_h = eye_h_ * scale;
  for (int eye = 0; eye < 2; ++eye) {
    const double left = eye * half_w + (half_w - fit_w) / 2, bottom = (viewport_h - fit_h) / 2;
    // Pixel positions map to clip space, -1 at one edge and 1 at the other.
    const Rect target{float(2 * left / viewport_w - 1), float(2 * bottom / viewport_h - 1),
                      float(2 * (left + fit_w) / viewport_w - 1),
                      float(2 * (bottom + fit_h) / viewport_h - 1)};
    // Row 0 of an eye is the picture's top row.
    DrawQuad(eyes_[eye], eye_w_, eye_h_, Rect{0, 1, 1, 0}, target, true);
  }
}

void GlStereoPresenter::Draw(int viewport_w, int viewport_h) {
  // Nothing is drawn before a texture and program exist or into an empty viewport.
  if (texture_ == 0 || program_ == 0 || viewport_w <= 0 || viewport_h <= 0) return;
  QOpenGLFunctions* gl = context_->functions();
  // Blending, depth and scissor tests could alter or clip the quad.
  gl->glDisable(GL_BLEND);
  gl->glDisable(GL_DEPTH_TEST);
  gl->glDisable(GL_SCISSOR_TEST);
  gl->glUseProgram(program_);
  if (vertex_array_) context_->extraFunctions()->glBindVertexArray(vertex_array_);
  gl->glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  gl->glEnableVertexAttribArray(kCornerAttribute);
  // The corners are read as float pairs from offset 0 of the bound buffer.
  gl->glVertexAttribPointer(kCornerAttribute, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl->glActiveTexture(GL_TEXTURE0);
  // A side-by-side presenter whose eyes failed has no framebuffer and draws nothing.
  if (back_end_ == StereoBackEnd::kQuadBuffer)
    DrawQuadBuffer(viewport_w, viewport_h);
  else if (framebuffer_ != 0)
    DrawSideBySide(viewport_w, viewport_h);
  // Bindings are undone so other code using the context sees none of this draw's state.
  gl->glBindTexture(GL_TEXTURE_2D, 0);
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (vertex_array_) context_->extraFunctions()->glBindVertexArray(0);
  gl->glUseProgram(0);
}

QImage GlStereoPresenter::ReadEye(int eye) {
  if (framebuffer_ == 0 || (eye != 0 && eye != 1)) return QImage();
  // Format_RGB32 takes 4 bytes per pixel, the same layout the surface's bytes arrive in.
  QImage image(eye_w_, eye_h_, QImage::Format_RGB32);
  // Null when the image cannot be allocated or an eye size is zero.
  if (image.isNull()) return image;
  QOpenGLFunctions* gl = context_->functions();
  gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // Selects which eye's attachment is read.
  context_->extraFunctions()->glReadBuffer(GL_COLOR_ATTACHMENT0 + eye);
  gl->glPixelStorei(GL_PACK_ALIGNMENT, kBytesPerPixel);
  // The eyes hold the surface's bytes top row first: they come back as they went.
  gl->glReadPixels(0, 0, eye_w_, eye_h_, upload_format_, GL_UNSIGNED_BYTE, image.bits());
  gl->glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
  // Any OpenGL error gives a null image rather than partial pixels.
  if (!CheckErrors("reading an eye back")) return QImage();
  return image;
}

void GlStereoPresenter::DeleteAll() {
  if (!context_) return;
  QOpenGLFunctions* gl = context_->functions();
  // The stereo texture and its framebuffer go first, then the eye framebuffer, eyes, quad and
  // program.
  DeleteTexture();
  if (framebuffer_ != 0) {
    gl->glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    --live_;
  }
  for (GLuint& eye : eyes_) DeleteTexture(eye);
  eye_w_ = eye_h_ = 0;
  if (vertex_buffer_ != 0) {
    gl->glDeleteBuffers(1, &vertex_buffer_);
    vertex_buffer_ = 0;
    --live_;
  }
  if (vertex_array_ != 0) {
    context_->extraFunctions()->glDeleteVertexArrays(1, &vertex_array_);
    vertex_array_ = 0;
    --live_;
  }
  if (program_ != 0) {
    gl->glDeleteProgram(program_);
    program_ = 0;
    --live_;
  }
  // Errors here are only logged; the names are zeroed and uncounted either way.
  CheckErrors("deleting the output's objects");
}

void GlStereoPresenter::Forget() {
  *this = GlStereoPresenter();
}

}  // namespace tavora
