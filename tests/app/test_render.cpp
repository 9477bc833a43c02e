// End to end: the program prepares and composes pictures as its window does and writes them as
// PNG files, which are read back here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/batch_render.h"
#include "output3d/gl/gl_stereo_driver.h"
#include "stereo/stereo_method.h"
#include "test_support.h"

namespace tavora {
namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;

struct ProgramRun {
  int status;
  std::string output;
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ProgramRun Tavora(const std::string& args) {
  const std::string command = Quote(TAVORA_EXE) + " " + args + " 2>&1";
  ProgramRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

uint32_t At(const QImage& image, int x, int y) {
  return image.pixel(x, y) & 0xFFFFFF;
}

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 400 x 200 side-by-side picture: left view red with a blue left column, right view blue
    // with a red left column, so eyes and mirroring can be told apart.
    Image sbs = test::MakeImage(400, 200, [](int x, int) {
      if (x < 200) return x == 0 ? kBlue : kRed;
      return x == 200 ? kRed : kBlue;
    });
    dir.Write("pair.bmp", test::EncodeBmp24(sbs));
  }
  std::string In() const { return Quote(dir.File("pair.bmp")); }
  std::string Out() const { return Quote(dir.File("out.png")); }
  QImage Result() const { return QImage(QString::fromStdString(dir.File("out.png"))); }

  test::TempDir dir;
};

TEST_F(Render, EveryFamilyOfMethodsDrawsItsLayout) {
  // Window 400 x 200, screen the same: each view is prepared at 200 x 200 (box 800 x 200).
  struct Case {
    int method;
    std::vector<std::tuple<int, int, uint32_t>> pixels;
  } cases[] = {
      {0, {{0, 100, kBlue}, {1, 100, kRed}, {200, 100, kRed}, {201, 100, kBlue}}},
      {1, {{199, 100, kBlue}, {198, 100, kRed}, {200, 100, kRed}}},
      {2, {{0, 100, kBlue}, {399, 100, kRed}, {398, 100, kBlue}}},
      {3, {{199, 100, kBlue}, {399, 100, kRed}}},
      // Above/below: each view 100 x 100 centred in its half.
      {4,
       {{150, 50, kBlue}, {151, 50, kRed}, {150, 150, kRed}, {151, 150, kBlue}, {0, 50, kBlack}}},
      {5, {{150, 50, kBlue}, {150, 150, kRed}}},
      {6, {{150, 50, kBlue}, {150, 150, kRed}}},
      {7, {{150, 50, kBlue}, {151, 150, kBlue}}},
      // One eye, centred.
      {24, {{100, 100, kBlue}, {101, 100, kRed}, {99, 100, kBlack}, {300, 100, kBlack}}},
      {22, {{100, 100, kBlue}, {101, 100, kRed}, {99, 100, kBlack}}},
      {27, {{0, 100, kBlue}, {200, 100, kRed}, {201, 100, kBlue}}},
      // Colour anaglyph: red from the left eye, green and blue from the right, centred.
      {13, {{150, 100, 0xFF00FF}, {50, 100, kBlack}, {350, 100, kBlack}}},
  };
  for (const Case& c : cases) {
    ProgramRun run = Tavora("--render " + Out() + " --method " + std::to_string(c.method) +
                            " --window 400x200 " + In());
    ASSERT_EQ(run.status, 0) << run.output;
    QImage image = Result();
    ASSERT_EQ(image.width(), 400);
    ASSERT_EQ(image.height(), 200);
    for (auto [x, y, colour] : c.pixels)
      EXPECT_EQ(At(image, x, y), colour) << "method " << c.method << " at " << x << "," << y;
  }
}

TEST_F(Render, AMethodsNameDrawsWhatItsCodeDraws) {
  for (const StereoMethodInfo& method : StereoMethods()) {
    SCOPED_TRACE(std::string(method.name));
    ASSERT_EQ(Tavora("--render " + Out() + " --method " + std::string(method.name) +
                     " --window 320x200 " + In())
                  .status,
              0);
    const QImage by_name = Result();
    ASSERT_EQ(Tavora("--render " + Out() + " --method " + std::to_string(CodeOf(method.method)) +
                     " --window 320x200 " + In())
                  .status,
              0);
    EXPECT_EQ(by_name, Result());
  }
  EXPECT_NE(Tavora("--render " + Out() + " --method no-such-method " + In()).status, 0);
}

TEST_F(Render, EveryMethodCodeRenders) {
  // Grey views: no method can turn them into black, so a black result means nothing was drawn.
  dir.Write("grey.bmp",
            test::EncodeBmp24(test::MakeImage(400, 200, [](int, int) { return 0x808080u; })));
  for (int method = 0; method <= 27; ++method) {
    ProgramRun run = Tavora("--render " + Out() + " --method " + std::to_string(method) +
                            " --window 400x200 " + Quote(dir.File("grey.bmp")));
    ASSERT_EQ(run.status, 0) << method << ": " << run.output;
    const QImage image = Result();
    bool lit = false;
    for (int y = 0; y < 200 && !lit; y += 7)
      for (int x = 0; x < 400 && !lit; x += 3) lit = At(image, x, y) != kBlack;
    EXPECT_TRUE(lit) << "method " << method << " drew nothing";
  }
}

TEST_F(Render, SwapOffsetZoomAndTwoFiles) {
  ASSERT_EQ(Tavora("--render " + Out() + " --swap --window 400x200 " + In()).status, 0);
  EXPECT_EQ(At(Result(), 0, 100), kRed);  // the right view's red edge on the left
  // Offset 10: each 200-wide view gets 20 black columns, so both shrink to fit their half.
  ASSERT_EQ(Tavora("--render " + Out() + " --offset 10 --window 400x200 " + In()).status, 0);
  EXPECT_EQ(At(Result(), 1, 100), kBlack);
  // Zoom 50 of a 200 x 200 view: 100 x 100 centred in each half.
  ASSERT_EQ(Tavora("--render " + Out() + " --zoom 50 --window 400x200 " + In()).status, 0);
  EXPECT_EQ(At(Result(), 49, 100), kBlack);
  EXPECT_EQ(At(Result(), 50, 100), kBlue);
  // A comment band draws text, and the program still ends cleanly.
  EXPECT_EQ(Tavora("--render " + Out() + " --comment hello --window 400x200 " + In()).status, 0);
  // A left and a right file.
  Image red = test::MakeImage(100, 100, [](int, int) { return kRed; });
  Image blue = test::MakeImage(100, 100, [](int, int) { return kBlue; });
  dir.Write("l.bmp", test::EncodeBmp24(red));
  dir.Write("r.bmp", test::EncodeBmp24(blue));
  ASSERT_EQ(Tavora("--render " + Out() + " --window 400x200 --screen 200x200 " +
                   Quote(dir.File("l.bmp")) + " " + Quote(dir.File("r.bmp")))
                .status,
            0);
  EXPECT_EQ(At(Result(), 100, 100), kRed);
  EXPECT_EQ(At(Result(), 300, 100), kBlue);
}

TEST_F(Render, BadArgumentsAndOutputsFailWithOneLine) {
  const std::string cases[] = {
      "--render",
      "--render " + Out(),
      "--render " + Out() + " --method 28 " + In(),
      "--render " + Out() + " --method x " + In(),
      "--render " + Out() + " --window 0x5 " + In(),
      "--render " + Out() + " --width-mode 3 " + In(),
      "--render " + Out() + " --bogus " + In(),
      "--render " + Out() + " a b c",
      "--render " + Out() + " " + Quote(dir.File("missing.bmp")),
      "--render " + Quote(dir.File("no/such/folder/out.png")) + " " + In(),
  };
  for (const std::string& args : cases) {
    ProgramRun run = Tavora(args);
    EXPECT_NE(run.status, 0) << args;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

TEST_F(Render, PicturesAreRecognisedByContentNotName) {
  // A PNG side-by-side picture under a name that says JPEG.
  QImage png(400, 200, QImage::Format_RGB32);
  png.fill(QColor(255, 0, 0));
  for (int y = 0; y < 200; ++y)
    for (int x = 200; x < 400; ++x) png.setPixel(x, y, qRgb(0, 0, 255));
  const std::string name = dir.File("pair.jpg");
  ASSERT_TRUE(png.save(QString::fromStdString(name), "PNG"));
  ASSERT_EQ(Tavora("--render " + Out() + " --window 400x200 " + Quote(name)).status, 0);
  EXPECT_EQ(At(Result(), 100, 100), kRed);
  EXPECT_EQ(At(Result(), 300, 100), kBlue);
}

TEST_F(Render, OnlyPictureFilesRenderAndOthersFailWithOneLineNamingThem) {
  dir.Write("empty.jpg", {});
  dir.Write("words.jpg", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'});
  // A JPEG's first bytes and nothing a decoder can use.
  dir.Write("cut.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1});
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("x.jpg"))));
  // Nobody writes to the FIFO: reading it would wait for ever.
  ASSERT_EQ(mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
  const std::string list = "SlideShowList;;\r\n1;0;0;pair.bmp;;\r\n";
  dir.Write("show.txt", std::vector<uint8_t>(list.begin(), list.end()));
  const std::string not_picture = "is not a JPEG, PNG, TIFF, GIF or BMP picture file";
  struct Case {
    std::string file;
    std::string message;  // what follows the file's name on the one line; empty: it renders
  } cases[] = {
      {"empty.jpg", not_picture},
      {"words.jpg", not_picture},
      {"x.jpg", not_picture},
      {"fifo.jpg", not_picture},
      {"cut.jpg", "is not a picture Tavora can show"},
      {"show.txt", "is a slide show list; --render takes still pictures"},
      {"pair.bmp", ""},
  };
  for (const Case& c : cases) {
    std::remove(dir.File("out.png").c_str());
    const ProgramRun run =
        Tavora("--render " + Out() + " --window 400x200 " + Quote(dir.File(c.file)));
    const bool renders = c.message.empty();
    EXPECT_EQ(run.status, renders ? 0 : 1) << c.file << ": " << run.output;
    EXPECT_EQ(QFile::exists(QString::fromStdString(dir.File("out.png"))), renders) << c.file;
    if (!renders) {
      EXPECT_EQ(run.output, "tavora: " + dir.File(c.file) + " " + c.message + "\n");
    }
  }
}

// A JPEG of one colour with a multi-picture header segment right after its start marker.
QByteArray JpegWithMpfHeader(QColor colour) {
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 95);
  const QByteArray body = QByteArray("MPF", 3) + QByteArray(1, '\0') + "MM" + QByteArray(6, '\0');
  QByteArray segment("\xFF\xE2", 2);
  segment += char((body.size() + 2) >> 8);
  segment += char((body.size() + 2) & 255);
  segment += body;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

TEST_F(Render, MultiPictureFileShowsItsTwoPictures) {
  const std::string name = dir.File("camera.mpo");
  QFile file(QString::fromStdString(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(JpegWithMpfHeader(QColor(255, 0, 0)) + JpegWithMpfHeader(QColor(0, 0, 255)));
  file.close();
  ASSERT_EQ(Tavora("--render " + Out() + " --window 400x200 " + Quote(name)).status, 0);
  EXPECT_EQ(qRed(Result().pixel(100, 100)) > 200 && qBlue(Result().pixel(100, 100)) < 50, true);
  EXPECT_EQ(qBlue(Result().pixel(300, 100)) > 200 && qRed(Result().pixel(300, 100)) < 50, true);
  // One picture only: not a pair.
  QFile single(QString::fromStdString(name));
  ASSERT_TRUE(single.open(QIODevice::WriteOnly));
  single.write(JpegWithMpfHeader(QColor(255, 0, 0)));
  single.close();
  EXPECT_NE(Tavora("--render " + Out() + " --window 400x200 " + Quote(name)).status, 0);
}

TEST(CommandLine, HelpAndVersion) {
  ProgramRun help = Tavora("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--render OUT.png"), std::string::npos);
  // The stereo output's back end is chosen from the environment, so the help names it.
  EXPECT_NE(help.output.find(std::string(kStereoOutputVariable) + "  "), std::string::npos);
  ProgramRun version = Tavora("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "tavora 1.10\n");
}

}  // namespace
}  // namespace tavora
