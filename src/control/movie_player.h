// The movie side of the program as the logic sees it: a player that opens a movie (one file, or a
// left and a right file), takes the movie commands, and hands each frame to the window from its
// own streaming thread.
#pragma once

#include <span>
#include <string>

#include "control/command_id.h"
#include "image/image.h"
#include "platform/shell.h"
#include "stereo/movie_frame.h"

namespace tavora {

// Where a player delivers frames. Called on the player's streaming thread, never the window's:
// the receiver composes the frame into its back buffer under its own lock and asks for a repaint.
class MovieFrameSink {
 public:
  virtual ~MovieFrameSink() = default;
  // A frame holding both views side by side, its bytes valid for the duration of the call.
  virtual void FrameReady(const GrabbedFrame& frame) = 0;
};

class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;
  // Starts playing (right empty for one file). False, having told the user why, when the movie
  // cannot be played.
  virtual bool Open(const std::string& left, const std::string& right) = 0;
  // Stops and frees the movie; harmless when none is open. Returns the last frame shown as the
  // movie's frame Image (both views side by side), none when no frame was shown.
  virtual Image Close() = 0;
  virtual bool is_open() const = 0;
  // A movie command (see IsMovieCommand): pause, restart, frame steps, rates, frame copy, the
  // control panel.
  virtual void Control(CommandId id) = 0;
  // Where frames go besides the window, from now on (a frame being handed over is waited for);
  // null: nowhere.
  virtual void SetFrameSink(MovieFrameSink* sink) = 0;
};

// The commands a movie player takes.
std::span<const CommandId> MovieCommands();
bool IsMovieCommand(CommandId id);

// The player of a program that cannot play movies: every movie gets a message, nothing plays.
class NullMoviePlayer final : public MoviePlayer {
 public:
  explicit NullMoviePlayer(Shell& shell) : shell_(shell) {}
  bool Open(const std::string& left, const std::string& right) override;
  Image Close() override { return Image(); }
  bool is_open() const override { return false; }
  void Control(CommandId id) override { (void)id; }
  void SetFrameSink(MovieFrameSink* sink) override { (void)sink; }

 private:
  Shell& shell_;
};

}  // namespace tavora
