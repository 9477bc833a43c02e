#include <gtest/gtest.h>

#ifdef TAVORA_HAVE_QT_TEXT
#include <dlfcn.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/qt/qt_text.h"
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
#ifdef TAVORA_HAVE_QT_TEXT
  // Dialogs need a widget application; text drawing needs only its font machinery.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#if defined(__SANITIZE_ADDRESS__)
  // Mesa unloads its software OpenGL driver when the display closes, before the leak check runs;
  // kept loaded, what the driver keeps to itself is named in the report and suppressed there.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif
  // The web engine shares its OpenGL contexts with the application's; set before it exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto app = std::make_unique<QApplication>(argc, argv);
  tavora::InstallQtTextRenderer();
#endif
  const int status = RUN_ALL_TESTS();
#if defined(TAVORA_HAVE_QT_TEXT) && defined(__SANITIZE_ADDRESS__)
  // Under the sanitizer's allocator the web engine's shutdown at the process's end can wait for
  // its own threads forever. The leak check is made now, with the application still alive (what
  // it holds is reachable, not leaked), and the end is left to the system.
  __lsan_do_leak_check();
  std::fflush(nullptr);
  _exit(status);
#endif
  return status;
}
