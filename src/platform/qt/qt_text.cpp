#include "platform/qt/qt_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "platform/text.h"

namespace tavora {

namespace {

class QtTextRenderer : public TextRenderer {
 public:
  void Draw(Surface& target, const FontSpec& font, Rgb color, int x, int y, TextAlign align,
            std::string_view text) override {
    QImage image(target.bits(), target.width(), target.height(), target.stride(),
                 QImage::Format_RGB32);
    QPainter painter(&image);
    QFont qfont(QString::fromStdString(font.face));
    qfont.setPixelSize(font.height);
    // QFont weights run 1..1000 like the desktop's, so the value is used as it comes.
    qfont.setWeight(QFont::Weight(std::clamp(font.weight, 1, 1000)));
    qfont.setStyleStrategy(font.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    painter.setRenderHint(QPainter::TextAntialiasing, font.antialias);
    painter.setFont(qfont);
    painter.setPen(QColor(int((color >> 16) & 255), int((color >> 8) & 255), int(color & 255)));
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFontMetrics metrics(qfont, &image);
    int left = x;
    if (align == TextAlign::kCenterTop) left = x - metrics.horizontalAdvance(s) / 2;
    // The reference point is the top of the text cell; QPainter places the baseline.
    painter.drawText(left, y + metrics.ascent(), s);
  }
};

}  // namespace

void InstallQtTextRenderer() {
  if (!QGuiApplication::instance()) {
    // Batch rendering and tests have no window system of their own.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tavora";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the web engine linked into the program tears its OpenGL context down
    // before the application at exit, and the application's own teardown then touches it.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
  }
  static QtTextRenderer renderer;
  SetTextRenderer(&renderer);
}

}  // namespace tavora
