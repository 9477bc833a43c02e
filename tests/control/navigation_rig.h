// A navigator on real temporary folders, with the hub and a recording shell standing in for
// the window, and the pictures the navigation tests write.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/navigator.h"
#include "jpeg_encode.h"
#include "platform/settings.h"
#include "test_support.h"

namespace tavora::test {

// What the worker posts to the window's thread, run when the test says.
class PostedTasks {
 public:
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }
  bool RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!posted_.wait_for(lock, std::chrono::seconds(10), [this] { return !tasks_.empty(); }))
        return false;
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// A small picture file of one colour; the decoders go by content, so the name's extension is free.
inline void WritePicture(const test::TempDir& dir, const std::string& name, uint32_t colour) {
  dir.Write(name, test::EncodeBmp24(test::MakeImage(8, 6, [colour](int, int) { return colour; })));
}
inline void WriteBytes(const test::TempDir& dir, const std::string& name, size_t size) {
  dir.Write(name, std::vector<uint8_t>(size, 'x'));
}

// A player that plays whatever it is given and remembers what that was.
struct RecordingPlayer : MoviePlayer {
  bool Open(const std::string& l, const std::string& r) override {
    opened.push_back(l + "|" + r);
    return !fail;
  }
  Image Close() override { return std::move(last_frame); }
  bool is_open() const override { return false; }
  void Control(CommandId id) override { controls.push_back(id); }
  void SetFrameSink(MovieFrameSink*) override {}
  std::vector<std::string> opened;
  std::vector<CommandId> controls;
  bool fail = false;  // movies cannot be played
  Image last_frame;   // what Close hands back
};

// A 360 viewer that shows whatever it is given and remembers it; Ask answers with `chosen`.
struct RecordingViewer360 : Viewer360 {
  void Show(const std::string& file, int mode, int swap) override {
    shown.push_back(file + "|" + std::to_string(mode) + "|" + std::to_string(swap));
  }
  std::vector<std::string> Ask(const std::string&) override { return chosen; }
  void Close() override { ++closed; }
  std::vector<std::string> shown, chosen;
  int closed = 0;
};

struct Rig {
  RecordingPlayer player;  // before the navigator, which keeps it
  RecordingViewer360 viewer360;
  // with_player false: the program has no movie player and no 360 viewer of its own.
  // background: stills are prepared on the navigator's worker and shown when the test runs what
  // it posted to the window (RunPosted, Settle).
  // outside: posted tasks go there instead, to be run after the navigator is gone.
  explicit Rig(bool with_player = true, bool background = false, PostedTasks* outside = nullptr)
      : with_player_(with_player),
        background_(background),
        posted_to_(outside ? outside : &window),
        hub(view, picture, slots, presentation, shell, nullptr),
        nav(view, picture, slots, hub, shell, store, recent, Services()) {
    view.transition_type = 0;  // steps show their picture at once; transitions are the hub's
    nav.ConnectTo(hub);
  }

  NavigationServices Services() {
    NavigationServices s;
    s.ask_file = [this](OpenDialogKind kind, std::string_view title, std::string_view start) {
      asked.push_back({kind, std::string(title), std::string(start)});
      if (answers.empty()) return std::optional<ChosenFile>();
      std::optional<ChosenFile> answer = answers.front();
      answers.pop_front();
      return answer;
    };
    s.movie_player = with_player_ ? &player : nullptr;
    s.viewer_360 = with_player_ ? &viewer360 : nullptr;
    s.screen = [this] { return screen; };
    s.open_music = [this](const std::string& file) {
      music.push_back("open " + file);
      return true;
    };
    s.pause_music = [this] { music.push_back("pause"); };
    s.resume_music = [this] { music.push_back("resume"); };
    s.close_music = [this] { music.push_back("close"); };
    if (background_)
      s.post_to_window = [to = posted_to_](std::function<void()> task) { to->Post(task); };
    return s;
  }

  // Runs what was posted to the window, waiting up to 10 s for the first task; false if none came.
  bool RunPosted() { return window.RunPosted(); }
  // Runs posted tasks until no still is being prepared.
  void Settle() {
    while (nav.loading())
      if (!RunPosted()) return;
  }

  // The colour at the middle of the shown left (0) or right (1) view.
  uint32_t Shown(int view_index) const {
    const Image& image = view_index == 0 ? slots.current.left : slots.current.right;
    if (!image) return 0xDEAD;
    return test::PixelAt(image, ImageWidth(image) / 2, ImageHeight(image) / 2);
  }

  struct Ask {
    OpenDialogKind kind;
    std::string title, start;
  };
  bool with_player_;
  bool background_;
  PostedTasks window;  // before the navigator, whose worker posts to it
  PostedTasks* posted_to_;
  ViewState view;
  PictureState picture;
  ImageSlots slots;
  Presentation presentation;
  RecordingShell shell;
  MemorySettingsStore store;
  RecentFiles recent;
  CommandHub hub;
  Navigator nav;
  std::deque<std::optional<ChosenFile>> answers;
  std::vector<Ask> asked;
  std::vector<std::string> music;
  ScreenSize screen{64, 48};
};

// Dispatches what the navigator posted, as the window's turns would, until nothing is left.
inline void RunPostedCommands(Rig& rig) {
  while (!rig.shell.posted.empty()) {
    const CommandId id = rig.shell.posted.front();
    rig.shell.posted.erase(rig.shell.posted.begin());
    rig.hub.Dispatch(id);
  }
}

// A small JPEG of busy, seeded content, with a comment segment when one is given (the comment
// band is then drawn into the prepared views).
inline std::vector<uint8_t> JpegBytes(int width, int height, int seed, const std::string& comment) {
  test::JpegOptions options;
  options.quality = 90;
  if (!comment.empty()) options.markers.push_back({JPEG_COM, comment});
  return test::EncodeJpeg(width, height, options, [seed](int x, int y) {
    auto channel = [&](int c) { return uint32_t(uint8_t(((3 * x + c) * 7 + y * 13) * seed)); };
    return (channel(0) << 16) | (channel(1) << 8) | channel(2);
  });
}
inline void WriteJpeg(const test::TempDir& dir, const std::string& name, int width, int height,
                      int seed, const std::string& comment = {}) {
  dir.Write(name, JpegBytes(width, height, seed, comment));
}

inline std::vector<uint8_t> Bytes(const Image& image) {
  return image ? std::vector<uint8_t>(image.header(), image.header() + image.block_size())
               : std::vector<uint8_t>();
}

// Whatever the next picture leaves behind, compared between a navigator that prepared it in the
// background and one that prepared it on the spot.
inline void ExpectSameOutcome(const Rig& ahead, const Rig& on_the_spot) {
  EXPECT_EQ(Bytes(ahead.slots.current.left), Bytes(on_the_spot.slots.current.left));
  EXPECT_EQ(Bytes(ahead.slots.current.right), Bytes(on_the_spot.slots.current.right));
  EXPECT_EQ(ahead.shell.titles, on_the_spot.shell.titles);
  EXPECT_EQ(ahead.picture.comment, on_the_spot.picture.comment);
  EXPECT_EQ(ahead.picture.left_name, on_the_spot.picture.left_name);
  EXPECT_EQ(ahead.picture.right_name, on_the_spot.picture.right_name);
  EXPECT_EQ(ahead.picture.source, on_the_spot.picture.source);
  EXPECT_EQ(ahead.picture.parallax_x, on_the_spot.picture.parallax_x);
  EXPECT_EQ(ahead.view.zoom, on_the_spot.view.zoom);
  EXPECT_EQ(ahead.view.fit, on_the_spot.view.fit);
  EXPECT_EQ(ahead.shell.boxes.size(), on_the_spot.shell.boxes.size());
}

// Four pictures of different sizes and content, two with a comment.
inline void WriteFourJpegs(const test::TempDir& dir) {
  WriteJpeg(dir, "a.jpg", 40, 16, 1, "first");
  WriteJpeg(dir, "b.jpg", 32, 20, 2);
  WriteJpeg(dir, "c.jpg", 48, 12, 3, "third");
  WriteJpeg(dir, "d.jpg", 24, 24, 4);
}

}  // namespace tavora::test
