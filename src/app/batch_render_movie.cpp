// Batch rendering of a movie frame: the movie is played through the window's own pipeline and
// composition, paused, and seeked accurately to the time asked for.
#include <gst/gst.h>

#include <cmath>
#include <cstdio>

#include "app/batch_render.h"
#include "movie/gst/gst_movie_player.h"

namespace tavora {

bool RenderMovieFrame(const RenderOptions& o, ViewState& view, PictureState& picture, Shell& shell,
                      Surface& target) {
  GError* error = nullptr;
  if (!gst_init_check(nullptr, nullptr, &error)) {
    std::fprintf(stderr, "tavora: GStreamer could not be started: %s\n",
                 error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return false;
  }
  view.client = ClientRect{0, 0, target.width(), target.height()};
  MovieFrameExchange exchange;
  MoviePlayerEnvironment env;
  env.pipeline.sound = false;
  GstMoviePlayer player(shell, view, picture, exchange, std::move(env));
  if (!player.Open(o.files[0], o.files.size() > 1 ? o.files[1] : std::string())) return false;
  player.Control(CommandId::kMoviePause);
  player.session().position_ms = int(std::lround(*o.at * 1000.0));
  player.session().SeekTo();
  if (!player.pipeline()->WaitSettled(30000)) {
    std::fprintf(stderr, "tavora: %s gave no frame at %g s\n", o.files[0].c_str(), *o.at);
    return false;
  }
  // The frame composed on the streaming thread is published before the seek completes.
  if (!exchange.PaintInto(target)) {
    std::fprintf(stderr, "tavora: %s gave no frame at %g s\n", o.files[0].c_str(), *o.at);
    return false;
  }
  player.Close();
  return true;
}

}  // namespace tavora
