#include <gtest/gtest.h>

#ifdef TAVORA_HAVE_QT_TEXT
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
  auto app = std::make_unique<QApplication>(argc, argv);
  tavora::InstallQtTextRenderer();
#endif
  return RUN_ALL_TESTS();
}
