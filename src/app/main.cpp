// The program's entry point: --help, --version, --render, or the viewer window.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/batch_render.h"
#include "app/viewer.h"
#include "stereo/stereo_method.h"

namespace tavora {
namespace {

// The single %s is filled by PrintUsage with one line per stereo method.
constexpr const char* kUsage =
    "Usage: tavora [FILE [RIGHTFILE]]\n"
    "       tavora --render OUT.png [options] FILE [RIGHTFILE]\n"
    "       tavora --render OUT.png --at SECONDS [options] MOVIE [RIGHTMOVIE]\n"
    "\n"
    "Shows stereoscopic (3D) pictures and movies: one side-by-side file, or a left and a right\n"
    "file.\n"
    "\n"
    "  --render OUT.png   compose the picture as the window would and write it as PNG\n"
    "    --method M         stereo method, by code or name (default 0, side-by-side):\n"
    "%s"
    "    --window WxH       size of the drawing area (default 1920x1080)\n"
    "    --screen WxH       screen the picture is prepared for (default: the window size)\n"
    "    --swap             exchange the left and right views\n"
    "    --offset N         floating-window offset in percent (default 0)\n"
    "    --zoom N           show at N percent instead of fitting to the window\n"
    "    --width-mode M     0 normal, 5 double width, 6 half width\n"
    "    --comment TEXT     the picture comment shown in the band under the picture\n"
    "    --high-quality     smooth scaling\n"
    "    --help-overlay     draw the help lines\n"
    "    --at SECONDS       a movie's frame at this time, as the window shows it paused there\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Environment:\n"
    "  TAVORA_STEREO_OUTPUT  how 3D Vision (F8) shows the eyes: quad-buffer (the default: full\n"
    "                        screen, left and right OpenGL buffers, for shutter glasses on a\n"
    "                        display whose driver offers quad-buffered stereo) or side-by-side\n"
    "                        (both eyes next to each other in an ordinary window, for trying\n"
    "                        it without such a display)\n";

void PrintUsage() {
  std::string methods;
  for (const StereoMethodInfo& info : StereoMethods()) {
    // Each method line is formatted into 96 bytes; snprintf cuts a longer one instead of
    // overrunning.
    char line[96];
    std::snprintf(line, sizeof line, "                         %2d %-24s %s\n", CodeOf(info.method),
                  std::string(info.name).c_str(), std::string(info.label).c_str());
    methods += line;
  }
  std::printf(kUsage, methods.c_str());
}

int RunCommandLine(int argc, char** argv) {
  // Only args[0] is checked for --help, --version and --render, so those flags count only as the
  // first argument.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage();
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::printf("tavora %s\n", TAVORA_VERSION);
    return 0;
  }
  if (!args.empty() && args[0] == "--render") {
    std::string error;
    // Everything after --render goes to ParseRenderOptions; if it fails, its error is printed and
    // the exit status is 2.
    auto options = ParseRenderOptions({args.begin() + 1, args.end()}, error);
    if (!options) {
      std::fprintf(stderr, "tavora: %s (see tavora --help)\n", error.c_str());
      return 2;
    }
    return RunRender(*options);
  }
  for (const std::string& a : args) {
    // A lone "-" passes as a file name, and any other argument starting with '-' stops the program
    // with status 2.
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "tavora: unknown option %s (see tavora --help)\n", a.c_str());
      return 2;
    }
  }
  // The viewer receives the original argc and argv, program name included.
  return RunViewer(argc, argv);
}

}  // namespace
}  // namespace tavora

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  // The web engine, linked in for the 360 viewer, opens OpenGL as the first application object is
  // made, even for --render; Mesa then unloads its driver when the display closes, before the
  // sanitizer's leak check, which would blame an unknown module. Kept loaded, the driver's own
  // allocations are named in the report and set aside there.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif
  return tavora::RunCommandLine(argc, argv);
}
