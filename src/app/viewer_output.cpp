// The shutter-glasses output in the program: the OpenGL back end the environment asks for, on the
// main window's monitor, with the main window's commands, picture and movie.
#include <QCoreApplication>
#include <QScreen>
#include <QWindow>

#include "app/viewer.h"

namespace tavora {

void Viewer::CreateStereoOutput() {
  Viewer* viewer = this;
  stereo_driver = std::make_unique<GlStereoDriver>(StereoBackEndFromEnvironment(), [viewer] {
    QWindow* handle = viewer->window ? viewer->window->windowHandle() : nullptr;
    return handle ? handle->screen() : nullptr;
  });
  StereoVisionHost host;
  // Posted, as a key of the main window would be: the output's key handler returns first.
  host.command = [viewer](CommandId id) { viewer->shell.PostCommand(id); };
  host.shown_pair = [viewer](const Image*& left, const Image*& right) {
    return viewer->hub->ShownPair(left, right);
  };
  host.attach_movie = [viewer](MovieFrameSink* sink) { viewer->movie->SetFrameSink(sink); };
  host.redraw_movie = [viewer] { viewer->movie->RedrawFrame(); };
  host.post_to_window = [](std::function<void()> call) {
    QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
  };
  host.view_changed = [viewer] { viewer->hub->Redraw(); };
  stereo_output =
      std::make_unique<StereoVisionOutput>(*stereo_driver, view, picture, shell, std::move(host));
  hub->UseStereoOutput(stereo_output.get());
}

}  // namespace tavora
