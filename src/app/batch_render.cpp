/*
 * Runs the --render batch mode: ParseRenderOptions turns the arguments after --render into
 * RenderOptions, and RunRender then checks every input, prepares either one movie frame or a
 * stereo pair, draws it into a surface the size of the window and saves that as a PNG. Nothing is
 * shown on screen: TerminalShell and QuietQtMessages send the picture code's and the toolkit's
 * messages to standard error as one-line notes. Each failure prints its own message and gives exit
 * status 1; success gives 0.
 */
#include "app/batch_render.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "app/render_input.h"
#include "image/picture_loader.h"
#include "image/picture_type.h"
#include "platform/qt/qt_text.h"
#include "stereo/presentation.h"
#include "stereo/stereo_method.h"

namespace tavora {

namespace {

// Takes the whole text as a decimal integer: an empty text, a leading '+' or space, or trailing
// characters such as the 'a' in "12a" all fail.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Splits at the first 'x' or 'X': "800x600" gives 800 and 600, while "800x" fails because the
// height text is empty.
bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  if (!ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h)) return false;
  return w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

// Whether the input is there to be read; what it holds is judged next (without opening it, so a
// FIFO cannot hold the program up).
bool Readable(const std::string& path) {
  // True only when the path exists and this process may read it; whether it holds a picture is
  // left to later checks.
  return access(path.c_str(), R_OK) == 0;
}

// Messages the picture code wants the user to see go to the terminal in batch mode.
class TerminalShell : public Shell {
 public:
  // The icon is ignored; the caption and text become one line.
  void MessageBox(std::string_view text, std::string_view caption, MessageIcon) override {
    std::fprintf(stderr, "tavora: %.*s: %.*s\n", int(caption.size()), caption.data(),
                 int(text.size()), text.data());
  }
  // Only a movie that fails writes a title here: its failure text.
  void SetWindowTitle(std::string_view title) override {
    // The title is written as it stands, with no line break added.
    std::fprintf(stderr, "tavora: %.*s", int(title.size()), title.data());
  }
};

// Batch rendering keeps the terminal to its own one-line messages: the toolkit's notes about the
// session (a missing runtime folder and the like) are dropped, its real errors kept.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Debug, info and warning messages are dropped.
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "tavora: %s\n", message.toLocal8Bit().constData());
}

bool SavePng(const Surface& target, const std::string& output) {
  // The QImage wraps the surface's own pixels and stride without copying, so the surface must stay
  // alive until the save is done.
  const QImage image(target.bits(), target.width(), target.height(), target.stride(),
                     QImage::Format_RGB32);
  // Qt maps this quality to zlib's fastest level: a folder converted picture by picture should not
  // wait on compression (the files grow by about a fifth).
  constexpr int kFastPngQuality = 85;
  if (image.save(QString::fromStdString(output), "PNG", kFastPngQuality)) return true;
  std::fprintf(stderr, "tavora: cannot write %s\n", output.c_str());
  return false;
}

}  // namespace

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string>& args,
                                                std::string& error) {
  RenderOptions o;
  // The index is shared with the value lambda, which moves it past each flag's value.
  size_t i = 0;
  // Returns nullptr and sets the error when the flag is the last argument.
  auto value = [&](const std::string& flag) -> const std::string* {
    if (i + 1 >= args.size()) {
      error = flag + " needs a value";
      return nullptr;
    }
    return &args[++i];
  };
  if (args.empty()) {
    error = "--render needs an output file";
    return std::nullopt;
  }
  // The first argument is always the output path; options and input files follow it.
  o.output = args[0];
  for (i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--method") {
      const std::string* v = value(a);
      if (!v) return std::nullopt;
      // A code without a method of its own shows side by side, as a stored one would.
      const StereoMethodInfo* method = FindStereoMethod(*v);
      if (method) {
        o.method = CodeOf(method->method);
      } else if (!ParseInt(*v, o.method) || o.method < 0 || o.method > 27) {
        error = "--method takes a code from 0 to 27 or a method's name (see tavora --help), not '" +
                *v + "'";
        return std::nullopt;
      }
    } else if (a == "--window" || a == "--screen") {
      const std::string* v = value(a);
      if (!v) return std::nullopt;
      int w, h;
      if (!ParseSize(*v, w, h)) {
        error = a + " takes WIDTHxHEIGHT (1 to 16384 each), not '" + *v + "'";
        return std::nullopt;
      }
      if (a == "--window") {
        o.window_w = w;
        o.window_h = h;
      } else {
        o.screen_w = w;
        o.screen_h = h;
      }
    } else if (a == "--swap") {
      o.swap = true;
    } else if (a == "--high-quality") {
      o.high_quality = true;
    } else if (a == "--help-overlay") {
      o.help_overlay = true;
    } else if (a == "--offset") {
      const std::string* v = value(a);
      if (!v) return std::nullopt;
      if (!ParseInt(*v, o.offset) || o.offset < -100 || o.offset > 100) {
        error = "--offset takes a percentage from -100 to 100, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (a == "--zoom") {
      const std::string* v = value(a);
      if (!v) return std::nullopt;
      int zoom;
      if (!ParseInt(*v, zoom) || zoom < 1 || zoom > 10000) {
        error = "--zoom takes a percentage from 1 to 10000, not '" + *v + "'";
        return std::nullopt;
      }
      o.zoom = zoom;
    } else if (a == "--width-mode") {
      const std::string* v = value(a);
      if (!v) return std::nullopt;
      if (!ParseInt(*v, o.width_mode) ||
          (o.width_mode != kWidthNormal && o.width_mode != kWidthDouble &&
           o.width_mode != kWidthHalf)) {
        error = "--width-mode takes 0, 5 or 6, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (a == "--at") {
      const std::string* v = value(a);
      if (!v) return std::nullopt;
      char* end = nullptr;
      const double seconds = std::strtod(v->c_str(), &end);
      if (v->empty() || *end != '\0' || !(seconds >= 0) || seconds > 1e7) {
        error = "--at takes a time in seconds from the movie's start, not '" + *v + "'";
        return std::nullopt;
      }
      o.at = seconds;
    } else if (a == "--comment") {
      const std::string* v = value(a);
      if (!v) return std::nullopt;
      o.comment = *v;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      o.files.push_back(a);
    }
  }
  // One file is a side-by-side picture, two are a left and a right picture.
  if (o.files.empty() || o.files.size() > 2) {
    error = o.files.empty() ? "--render needs a picture file"
                            : "--render takes one side-by-side file or a left and a right file";
    return std::nullopt;
  }
  return o;
}

int RunRender(const RenderOptions& o) {
  for (const std::string& file : o.files) {
    if (!Readable(file)) {
      std::fprintf(stderr, "tavora: cannot open %s\n", file.c_str());
      return 1;
    }
    // A multi-picture file counts as a picture even when it also matches the movie types.
    const bool movie =
        PictureTypeMatches(file, kMovies) == 1 && PictureTypeMatches(file, kMultiPicture) != 1;
    // --at is required for a movie and refused for a picture.
    if (movie != o.at.has_value()) {
      std::fprintf(stderr,
                   movie ? "tavora: %s is a movie; --render needs --at SECONDS for it\n"
                         : "tavora: %s is not a movie; --at is for movies\n",
                   file.c_str());
      return 1;
    }
    if (!movie && !AcceptRenderInput(file)) return 1;
  }
  // The handler is installed only after every input has passed its checks.
  qInstallMessageHandler(&QuietQtMessages);
  InstallQtTextRenderer();

  ViewState view;
  view.stereo_type = o.method;
  view.swap = o.swap ? 1 : 0;
  view.floating_offset = o.offset;
  view.width_mode = o.width_mode;
  view.high_quality = o.high_quality ? 1 : 0;
  view.help_on = o.help_overlay ? 1 : 0;
  // An explicit zoom turns off fitting to the window.
  if (o.zoom) {
    view.zoom = *o.zoom;
    view.fit = 0;
  }
  // Marked as changed so that the first presentation lays the picture out.
  view.geometry_changed = 1;
  PictureState picture;
  // A given comment stands where a slide show list would put one; a file's own may replace it.
  if (o.comment) picture.SetComment(*o.comment);

  TerminalShell shell;
  // A movie frame is drawn straight into the surface, with no prepared pair.
  if (o.at) {
    Surface target = Surface::Create(o.window_w, o.window_h);
    if (!target.valid()) {
      std::fprintf(stderr, "tavora: not enough memory for a %dx%d window\n", o.window_w,
                   o.window_h);
      return 1;
    }
    if (!RenderMovieFrame(o, view, picture, shell, target)) return 1;
    return SavePng(target, o.output) ? 0 : 1;
  }
  // Without --screen, the screen size is taken to be the window size.
  PrepareContext ctx{view, picture,
                     ScreenSize{o.screen_w.value_or(o.window_w), o.screen_h.value_or(o.window_h)},
                     &shell};
  ImagePair pair;
  if (o.files.size() == 1 && PictureTypeMatches(o.files[0], kMultiPicture) == 1) {
    // A return of 0 means the file held no stereo pair.
    if (PrepareMpoFile(ctx, o.files[0], pair) == 0) {
      std::fprintf(stderr, "tavora: %s holds no stereo pair of pictures\n", o.files[0].c_str());
      return 1;
    }
  } else if (o.files.size() == 1) {
    PrepareStereoFile(ctx, o.files[0], pair);
  } else if (LoadPicturePair(ctx, o.files[0], o.files[1], pair.left, pair.right) == 0 ||
             PreparePair(ctx, pair.left, pair.right) == 0) {
    // When either loading or preparing fails, the pair is cleared so that the check below reports
    // it.
    pair = ImagePair();
  }
  if (!pair.left || !pair.right) {
    // kTooLarge has already been reported; kNone without a pair is reported as lack of memory.
    switch (picture.load_failure) {
      case LoadFailure::kNotAPicture:
        std::fprintf(stderr, "tavora: %s is not a picture Tavora can show\n",
                     picture.failed_name.c_str());
        break;
      case LoadFailure::kTooLarge:  // the size has been told
        break;
      case LoadFailure::kNone:
      case LoadFailure::kNoMemory:
        std::fprintf(stderr, "tavora: not enough memory to prepare the picture\n");
        break;
    }
    return 1;
  }

  // The surface is created only after the pair is ready.
  Surface target = Surface::Create(o.window_w, o.window_h);
  if (!target.valid()) {
    std::fprintf(stderr, "tavora: not enough memory for a %dx%d window\n", o.window_w, o.window_h);
    return 1;
  }
  Presentation presentation;
  // Draws the pair into the surface using the chosen method and view settings.
  PresentPair(presentation, target, view, picture, &pair.left, &pair.right);

  return SavePng(target, o.output) ? 0 : 1;
}

}  // namespace tavora
