// What batch rendering accepts as an input file beyond its being readable: a still picture by its
// content, never a slide show list.
#pragma once

#include <string>

namespace tavora {

// True when the file can be rendered; otherwise prints a one-line message naming it on stderr.
bool AcceptRenderInput(const std::string& file);

}  // namespace tavora
