#include <gtest/gtest.h>

#ifdef TAVORA_HAVE_QT_TEXT
#include <dlfcn.h>

#include <QApplication>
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
  return RUN_ALL_TESTS();
}
