#include <gtest/gtest.h>

#ifdef TAVORA_HAVE_QT_TEXT
#include "platform/qt/qt_text.h"
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
#ifdef TAVORA_HAVE_QT_TEXT
  tavora::InstallQtTextRenderer();
#endif
  return RUN_ALL_TESTS();
}
