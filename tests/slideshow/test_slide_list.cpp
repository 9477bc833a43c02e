// Reading slide show lists: the settings at their head, the entries by position, and the names
// of lists made on Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/string_table.h"
#include "slideshow/slide_list.h"
#include "test_support.h"

namespace tavora {

void PrintTo(const ListEntry& e, std::ostream* os) {
  *os << "{kind " << e.kind << ", interval " << e.interval << ", swap " << e.swap << ", left '"
      << e.left << "', right '" << e.right << "', comment '" << e.comment << "', panorama "
      << e.panorama << ", width " << e.width << "}";
}

namespace {

void WriteText(const test::TempDir& dir, const std::string& name, const std::string& text) {
  dir.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(ListHeader, SettingsLinesAndTheirRanges) {
  using S = ListSettings;
  struct Case {
    const char* text;
    std::function<void(S&)> expect;  // what differs from nothing set
  } cases[] = {
      {"SlideShowList;;\t//Tavora File List\n", [](S& s) { s.marked = true; }},
      // The music name's line end goes even without the closing separator.
      {"BGMusic;music.mp3\n", [](S& s) { s.music = "music.mp3"; }},
      {"BGMusic;music.mp3\r\n", [](S& s) { s.music = "music.mp3"; }},
      {"BGMusic;music.mp3;;\n", [](S& s) { s.music = "music.mp3"; }},
      // Only one byte goes, and never the end of a multi-byte character.
      {"BGMusic;m\xC3\xBCsik;;\n", [](S& s) { s.music = "m\xC3\xBCsik"; }},
      {"Font;Arial\n", [](S& s) { s.font = "Arial"; }},
      {"Font;Times New Roman;;\t//Font:Times New Roman\n",
       [](S& s) { s.font = "Times New Roman"; }},
      {"comment;7;;\n", [](S& s) { s.comment = 1; }},
      {"Comment;0;;\n", [](S& s) { s.comment = 0; }},
      {"CommentSize;0;;\n", [](S& s) { s.comment_size = 5; }},
      {"CommentSize;50;;\n", [](S& s) { s.comment_size = 50; }},
      {"CommentSize;51;;\n", [](S& s) { s.comment_size = 5; }},
      {"Floatingwindow;25;;\n", [](S& s) { s.floating_window = 5; }},
      {"Floatingwindow;0;;\n", [](S& s) { s.floating_window = 0; }},
      {"FLOATINGWINDOW; 20abc;;\n", [](S& s) { s.floating_window = 20; }},
      {"DispWidth;800;;\nDispHeight;600;;\nScreenSize;0;;\n",
       [](S& s) {
         s.screen_size = 0;
         s.disp_width = 1600;
         s.disp_height = 600;
       }},
      {"StereoType;27;;\nStereoEffect;6;;\n",
       [](S& s) {
         s.stereo_type = 27;
         s.stereo_effect = 6;
       }},
      // Out of range: the value set before stays.
      {"StereoType;3;;\nStereoType;28;;\nStereoEffect;2;;\nStereoEffect;-1;;\n",
       [](S& s) {
         s.stereo_type = 3;
         s.stereo_effect = 2;
       }},
      {"Repeat;0;;\nSlideShow;1;;\nMovieBGMStop;1;;\n",
       [](S& s) {
         s.repeat = 0;
         s.slide_show = 1;
         s.movie_bgm_stop = 1;
       }},
      // Commented out, separators only, a key with no value at the very end.
      {"//11;0;0;0;0;a.jpg;;\n//Repeat;0;;\n;;;\n;;;", [](S&) {}},
      {"Repeat", [](S&) {}},
      {"11;0;0;0;0;a.jpg;;\n5;0;0;l.jpg;r.jpg;;\n39;0;0;0;0;p.jpg;;\n40;0;0;0;0;q.jpg;;\n"
       "0;0;0;0;0;z.jpg;;\n",
       [](S& s) { s.entry_count = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    S expected;
    c.expect(expected);
    EXPECT_TRUE(ParseListHeader(c.text) == expected);
  }
}

TEST(ListEntry, FieldsOfEachKind) {
  struct Case {
    const char* line;
    ListEntry expected;
  } cases[] = {
      {"21;0;1;0;0;l.jpg;r.jpg;Left and right;;\n",
       {11, 0, 1, "l.jpg", "r.jpg", "Left and right", 0, 0}},
      {"11;0;0;0;0;s.jpg;;;\n", {1, 0, 0, "s.jpg", "s.jpg", "", 0, 0}},
      {"5;0;0;l.jpg;r.jpg;;\n", {11, 0, 0, "l.jpg", "r.jpg", "", 0, 0}},
      {"32;0;0;0;0;pano.jpg;;\n", {32, 0, 0, "pano.jpg", "pano.jpg", "", 0, 0}},
      {"11;0;0;0;2;s.jpg;;\n", {1, 0, 0, "s.jpg", "s.jpg", "", 0, 2}},
      {"11;50;0;0;0;x.jpg;abc;;\r\n", {1, 50, 0, "x.jpg", "x.jpg", "abc", 0, 0}},
      {"3;20;1;x.jpg;a;b;;\n", {3, 20, 1, "x.jpg", "x.jpg", "a;b", 0, 0}},
      {"10;0;0;3;1;m.mp4;;\n", {0, 0, 0, "m.mp4", "m.mp4", "", 3, 1}},
      {"29;0;0;0;0;x.jpg;;\n", {19, 0, 0, "x.jpg", "x.jpg", "", 0, 0}},
      {" 12;;;0;;;0;;;0;;0;;y.jpg\n", {2, 0, 0, "y.jpg", "y.jpg", "", 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ListEntry entry;
    ASSERT_TRUE(ParseListEntry(c.line, 0, entry));
    EXPECT_EQ(entry, c.expected);
  }
}

// Positions are counted as opening the list counted them: a short entry line keeps its place,
// and lines that are no entries take none.
TEST(ListEntry, PositionsMatchTheCountTakenAtOpening) {
  const std::string long_comment(520, 'c');
  const std::string text =
      "SlideShowList;;\n"
      "//11;0;0;0;0;hidden.jpg;;\n"
      "11;0;0;0;0;a.jpg;;\n"
      "7;0;0\n"  // too short: position 2 shows nothing
      ";;;\n"
      "11;0;0;0;0;b.jpg;" +
      long_comment +
      ";;\n"
      "21;0;0;0;0;c_L.jpg;c_R.jpg;;\n"
      "12;;;;;";  // runs out of fields at the end of the file
  EXPECT_EQ(ParseListHeader(text).entry_count, 5);

  const ListEntry untouched{7, 1, 1, "old", "old", "old", 0, 0};
  std::vector<ListEntry> got;
  for (int n = 0; n < 6; ++n) {
    ListEntry entry = untouched;
    EXPECT_EQ(ParseListEntry(text, n, entry), n == 0 || n == 2 || n == 3) << n;
    got.push_back(entry);
  }
  EXPECT_EQ(got[0].left, "a.jpg");
  EXPECT_EQ(got[1], untouched);
  // A line longer than the reader's 511 characters goes on as a line of its own.
  EXPECT_EQ(got[2].left, "b.jpg");
  EXPECT_EQ(got[2].comment, std::string(511 - 17, 'c'));
  EXPECT_EQ(got[3].right, "c_R.jpg");
  EXPECT_EQ(got[4], untouched);
  EXPECT_EQ(got[5], untouched);
}

// A list made on Windows: CR LF line ends, '\' in names, letters in another case than on disk.
TEST(ListFile, WindowsListFindsItsFiles) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.File("Pics/Sub"));
  std::filesystem::create_directories(dir.File("Music"));
  WriteText(dir, "Pics/Sub/Left.JPG", "x");
  WriteText(dir, "Pics/right.jpg", "x");
  WriteText(dir, "Music/Theme.mp3", "x");
  WriteText(dir, "show.txt",
            "SlideShowList;;\t//Tavora File List\r\n"
            "BGMusic;music\\theme.MP3\r\n"
            "StereoType;3;;\r\n"
            "21;0;0;0;0;pics\\sub\\left.jpg;PICS\\Right.jpg;Both;;\r\n"
            "11;0;0;0;0;C:\\photos\\x.jpg;;\r\n"
            "11;0;0;0;0;\\\\server\\share\\y.jpg;;\r\n"
            "11;0;0;0;0;pics\\missing\\z.jpg;;\r\n");
  test::RecordingShell shell;
  ListSettings settings;
  ASSERT_TRUE(ReadListHeader(&shell, dir.File("show.txt"), settings));
  EXPECT_TRUE(settings.marked);
  EXPECT_EQ(settings.entry_count, 4);
  EXPECT_EQ(settings.music, dir.File("Music/Theme.mp3"));
  EXPECT_EQ(settings.stereo_type, 3);

  const std::pair<std::string, std::string> expected[] = {
      {dir.File("Pics/Sub/Left.JPG"), dir.File("Pics/right.jpg")},
      {"C:\\photos\\x.jpg", "C:\\photos\\x.jpg"},  // kept: the loader reports it
      {"\\\\server\\share\\y.jpg", "\\\\server\\share\\y.jpg"},
      {dir.File("pics/missing/z.jpg"), dir.File("pics/missing/z.jpg")},
  };
  for (int n = 0; n < 4; ++n) {
    ListEntry entry;
    ASSERT_TRUE(ReadListEntry(&shell, dir.File("show.txt"), n, entry)) << n;
    EXPECT_EQ(entry.left, expected[n].first);
    EXPECT_EQ(entry.right, expected[n].second);
  }
  EXPECT_TRUE(shell.boxes.empty());
}

TEST(ListFile, UnreadableListSaysSoAndGivesNothing) {
  test::TempDir dir;
  test::RecordingShell shell;
  ListSettings settings;
  settings.marked = true;
  settings.entry_count = 9;
  EXPECT_FALSE(ReadListHeader(&shell, dir.File("none.txt"), settings));
  EXPECT_TRUE(settings == ListSettings{});
  ListEntry entry{3, 1, 1, "a", "a", "c", 0, 0};
  const ListEntry before = entry;
  EXPECT_FALSE(ReadListEntry(&shell, dir.path(), 0, entry));  // a folder reads as nothing
  EXPECT_EQ(entry, before);
  ASSERT_EQ(shell.boxes.size(), 2u);
  for (const auto& box : shell.boxes) {
    EXPECT_EQ(box.text, "Cannot open Image file list !");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, MessageIcon::kWarning);
  }
}

TEST(ListApply, SetValuesReachTheViewAndUnsetOnesStay) {
  ViewState view;
  view.comment_font = "Sans";
  view.comment_on = 0;
  view.floating_offset = 7;
  view.stereo_type = 12;
  view.transition_type = 4;
  int repeat = 1, music_stop = 0;
  ApplyListSettings(ParseListHeader("Font;Arial;;\nCommentSize;0;;\nRepeat;0;;\nSlideShow;2;;\n"
                                    "MovieBGMStop;1;;\nStereoEffect;9;;\n"),
                    view, repeat, music_stop);
  EXPECT_EQ(view.comment_font, "Arial");
  EXPECT_EQ(view.comment_size, 5);
  EXPECT_EQ(repeat, 0);
  EXPECT_EQ(music_stop, 1);
  EXPECT_EQ(view.slide_show_on, 0);  // the show runs for 1 only
  EXPECT_EQ(view.comment_on, 0);
  EXPECT_EQ(view.floating_offset, 7);
  EXPECT_EQ(view.stereo_type, 12);
  EXPECT_EQ(view.transition_type, 4);
}

TEST(ListApply, PanoramaAndWidthFields) {
  struct Case {
    int panorama, width;
    int scroll, zoom, fit, width_mode;
  } cases[] = {
      {0, 0, 2, 37, 0, 6},  // both unchanged
      {1, 1, 0, 0, 1, 0},   // panorama off and fitted; normal width
      {3, 2, 2, 37, 0, 5},  // back and forth; double width
      {2, 7, 1, 37, 0, 6},  // wrap-around; an unknown width changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panorama << " " << c.width);
    ViewState view;
    view.panorama_scroll = 2;
    view.zoom = 37;
    view.fit = 0;
    view.width_mode = 6;
    ListEntry entry;
    entry.panorama = c.panorama;
    entry.width = c.width;
    ApplyEntryView(entry, view);
    EXPECT_EQ(view.panorama_scroll, c.scroll);
    EXPECT_EQ(view.zoom, c.zoom);
    EXPECT_EQ(view.fit, c.fit);
    EXPECT_EQ(view.width_mode, c.width_mode);
  }
}

}  // namespace
}  // namespace tavora
