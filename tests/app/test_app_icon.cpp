// The program's own icon: drawn from the built-in SVG, on the main window and in the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include "app/about_dialog.h"
#include "app/app_icon.h"
#include "app/viewer.h"
#include "test_support.h"

namespace tavora {
namespace {

// True when any pixel has nonzero alpha; a null image has no pixels and gives false.
bool HasOpaquePixels(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

TEST(AppIcon, DrawsAtWindowIconSize) {
  const QIcon icon = AppIcon();
  ASSERT_FALSE(icon.isNull());
  // The equality check catches an icon that draws smaller than the size asked for.
  const QImage image = icon.pixmap(64, 64).toImage();
  ASSERT_EQ(image.size(), QSize(64, 64));
  EXPECT_TRUE(HasOpaquePixels(image));
}

TEST(AppIcon, MainWindowAndAboutBoxShowIt) {
  test::TempDir dir;
  std::unique_ptr<Viewer> viewer = CreateViewer(StartupPlan{}, dir.File("config"));
  EXPECT_FALSE(viewer->window->windowIcon().isNull());

  bool about_shows_icon = false;
  // A zero timer fires inside the About box's own event loop, once the box is the active modal
  // widget.
  QTimer::singleShot(0, [&about_shows_icon] {
    QWidget* about = QApplication::activeModalWidget();
    for (const QLabel* label : about->findChildren<QLabel*>())
      about_shows_icon |= HasOpaquePixels(label->pixmap().toImage());
    EXPECT_FALSE(about->windowIcon().isNull());
    about->close();
  });
  // Blocks until the timer's callback closes the box, so the flag is final when it is checked.
  RunAboutDialog(viewer->window.get());
  EXPECT_TRUE(about_shows_icon);
}

}  // namespace
}  // namespace tavora
