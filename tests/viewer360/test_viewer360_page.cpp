// The 360 viewer's page: what it is told of the file, written so that no file name can break out
// of the script, and its files written where no other user can replace them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/private_folder.h"
#include "test_support.h"
#include "viewer360/viewer360_page.h"

namespace tavora {
namespace {

using test::TempDir;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Viewer360Page, KindFollowsTheExtension) {
  const struct {
    const char* path;
    char kind;
  } cases[] = {{"/pics/a.JPG", 'p'},      {"/pics/photo.jpeg", 'p'}, {"/pics/movie.mp4", 'm'},
               {"/pics/clip.webm", 'm'},  {"/pics/a.jpg.mp4", 'm'},  {"/pics.jpg/noname", 'm'},
               {"/pics/stereo.jps", 'm'}, {"/pics/a.Jpeg", 'p'}};
  for (const auto& c : cases) EXPECT_EQ(MediaKindOf(c.path), c.kind) << c.path;
}

TEST(Viewer360Page, StereoTypeOfEachMode) {
  // Side-by-side ... half over/under are 1 ... 8; Single and what no page type matches are 2D.
  const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
  for (int mode = 0; mode < 10; ++mode) EXPECT_EQ(PageStereoType(mode), expected[mode]) << mode;
  EXPECT_EQ(PageStereoType(-1), 0);
  EXPECT_EQ(PageStereoType(1 << 30), 0);
}

TEST(Viewer360Page, ThePageCarriesTheValuesAndItsControls) {
  const std::string page = Viewer360Page("/pics/a.JPG", 2, 1);
  EXPECT_NE(page.find("new ThView({id:'image1',file:['p','3','1',\"/pics/a.JPG\"],});"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("%%"), std::string::npos);
  for (const char* control :
       {"id=\"image1\"", "id=\"button6\"> ** <", "id=\"button4\"> Play <", "id=\"button1\"> Prev <",
        "id=\"button2\"> Next <", "id=\"button5\"> Dev. <", "id=\"button3\"> L/R <",
        "id=\"button0\"> Stereo <", "id=\"files\" multiple", "src=\"three.min.js\"",
        "src=\"thview3dtv.js\"", "background: #000"})
    EXPECT_NE(page.find(control), std::string::npos) << control;
  EXPECT_NE(Viewer360Page("/m/clip.mp4", 7, 0).find("file:['m','8','0',"), std::string::npos);
  EXPECT_NE(Viewer360Page("/m/a.jpg", 8, 5).find("file:['p','0','1',"), std::string::npos);
}

// Hostile names stay one string: nothing ends the script or the string early, and a long name is
// written whole.
TEST(Viewer360Page, NoFileNameBreaksOutOfTheScript) {
  const struct {
    std::string path, literal;
  } cases[] = {
      {"/a/</script><script>alert(1)</script>.jpg",
       "\"/a/\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e.jpg\""},
      {"/a/it's \"quoted\".jpg", "\"/a/it's \\\"quoted\\\".jpg\""},
      {"/a/back\\slash\nline\r\t.jpg", "\"/a/back\\\\slash\\nline\\r\\t.jpg\""},
      {"/a/caf\xC3\xA9 \xE2\x80\xA8.jpg", "\"/a/caf\xC3\xA9 \\u2028.jpg\""},
      {std::string("/a/bad\xFF\xC3.jpg"), "\"/a/bad\\ufffd\\ufffd.jpg\""},
      {"/a/file:x&y.jpg", "\"/a/file:x\\u0026y.jpg\""},
  };
  const std::string plain = Viewer360Page("/a/b.jpg", 0, 0);
  for (const auto& c : cases) {
    EXPECT_EQ(ScriptString(c.path), c.literal) << c.path;
    const std::string page = Viewer360Page(c.path, 0, 0);
    EXPECT_NE(page.find(c.literal), std::string::npos) << c.path;
    EXPECT_EQ(Count(page, "</script>"), Count(plain, "</script>")) << c.path;
    EXPECT_EQ(Count(page, "\n"), Count(plain, "\n")) << c.path;
  }
  const std::string long_path = "/" + std::string(5000, 'x') + ".jpg";
  const std::string page = Viewer360Page(long_path, 1, 0);
  EXPECT_NE(page.find("\"" + long_path + "\"]"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// The program's folder is the user's alone, and what is exported there replaces a link planted
// at a page's name instead of writing through it.
TEST(Viewer360Export, WritesThePageFilesIntoTheUsersOwnFolder) {
  TempDir dir;
  const std::string runtime = dir.File("run");
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
  const std::string folder = PrivateFolder();
  ASSERT_EQ(folder, runtime + "/tavora");
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  dir.Write("victim.txt", {'k', 'e', 'e', 'p'});
  ASSERT_EQ(symlink(dir.File("victim.txt").c_str(), (folder + "/razov.html").c_str()), 0);
  const std::string page = ExportViewer360(folder, "/pics/pano.jpg", 0, 0, "three");
  ASSERT_EQ(page, folder + "/razov.html");
  EXPECT_EQ(Read(dir.File("victim.txt")), "keep");
  ASSERT_EQ(lstat(page.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_NE(Read(page).find("\"/pics/pano.jpg\""), std::string::npos);
  EXPECT_EQ(Read(folder + "/three.min.js"), "three");
  EXPECT_NE(Read(folder + "/thview3dtv.js").find("ThView"), std::string::npos);

  // A folder opened to others, or a link in the folder's place, is refused.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  std::string why;
  EXPECT_EQ(PrivateFolder(&why), "");
  EXPECT_NE(why.find("open to other users"), std::string::npos) << why;
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  ASSERT_EQ(rename(folder.c_str(), (runtime + "/elsewhere").c_str()), 0);
  ASSERT_EQ(symlink((runtime + "/elsewhere").c_str(), folder.c_str()), 0);
  EXPECT_EQ(PrivateFolder(&why), "");
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace tavora
