// The 360 viewer's mode: the files opened and stepped to go to the viewer until another open
// command, and slide show entries of the 360 kinds.
#include <gtest/gtest.h>

#include "navigation_rig.h"

namespace tavora::test {
namespace {

TEST(Navigation360, FilesOpenedAndSteppedToGoToTheViewerUntilAnotherOpen) {
  TempDir dir;
  WriteBytes(dir, "a.jpg", 10);
  WriteBytes(dir, "b.mp4", 10);
  WriteBytes(dir, "c.JPEG", 10);
  WriteBytes(dir, "d.webm", 10);
  WriteBytes(dir, "e.jps", 10);  // not for the viewer: left out of the steps
  Rig rig;
  rig.store.SetInt("n360mode", 2);
  rig.store.SetInt("n360swap", 1);
  rig.hub.Dispatch(CommandId::kOpen360);  // cancelled: nothing changes
  EXPECT_FALSE(rig.nav.in_360());
  rig.viewer360.chosen = {dir.File("b.mp4")};
  rig.hub.Dispatch(CommandId::kOpen360);
  EXPECT_TRUE(rig.nav.in_360());
  RunPostedCommands(rig);
  EXPECT_EQ(rig.viewer360.shown, std::vector<std::string>{dir.File("b.mp4") + "|2|1"});
  EXPECT_EQ(rig.shell.titles.back(), "(" + dir.File("b.mp4") + ") 2/4  ");
  EXPECT_TRUE(rig.player.opened.empty());

  rig.hub.Dispatch(CommandId::kNext);
  rig.hub.Dispatch(CommandId::kNext);
  rig.hub.Dispatch(CommandId::kNext);  // wraps past the last
  EXPECT_EQ(rig.viewer360.shown,
            (std::vector<std::string>{dir.File("b.mp4") + "|2|1", dir.File("c.JPEG") + "|2|1",
                                      dir.File("d.webm") + "|2|1", dir.File("a.jpg") + "|2|1"}));
  // A file opened another way (dropped, from the recent list) goes there too.
  rig.nav.current_file = dir.File("c.JPEG");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  EXPECT_EQ(rig.viewer360.shown.back(), dir.File("c.JPEG") + "|2|1");

  // Asking for a stereo file leaves the mode, whether or not a file is then chosen.
  rig.hub.Dispatch(CommandId::kAskStereoFile);
  EXPECT_FALSE(rig.nav.in_360());
  WritePicture(dir, "s.jps", 0xFF0000);
  rig.nav.current_file = dir.File("s.jps");
  rig.hub.Dispatch(CommandId::kOpenStereoFile);
  EXPECT_EQ(rig.Shown(0), 0xFF0000u);
  EXPECT_EQ(rig.viewer360.shown.size(), 5u);
}

// A 360 entry shows in its own mode with its own eye order when the list opens, with the stored
// order when stepped to; an entry of another kind closes the viewer.
TEST(Navigation360, ListEntriesOfThe360KindsGoToTheViewer) {
  TempDir dir;
  WriteBytes(dir, "pano.jpg", 10);
  WriteBytes(dir, "pano.mp4", 10);
  WritePicture(dir, "s.jps", 0x00FF00);
  const std::string list =
      "SlideShowList;;\r\n32;0;1;0;0;pano.jpg;;\r\n1;0;0;s.jps;;\r\n38;0;1;0;0;pano.mp4;;\r\n";
  dir.Write("show.txt", std::vector<uint8_t>(list.begin(), list.end()));
  Rig rig;
  rig.store.SetInt("n360swap", 0);
  rig.nav.current_file = dir.File("show.txt");
  rig.hub.Dispatch(CommandId::kOpenList);
  EXPECT_EQ(rig.viewer360.shown, std::vector<std::string>{dir.File("pano.jpg") + "|2|1"});
  EXPECT_TRUE(rig.nav.in_360());
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.viewer360.closed, 1);
  EXPECT_EQ(rig.Shown(0), 0x00FF00u);
  rig.hub.Dispatch(CommandId::kNext);
  EXPECT_EQ(rig.viewer360.shown.back(), dir.File("pano.mp4") + "|8|0");
}

}  // namespace
}  // namespace tavora::test
