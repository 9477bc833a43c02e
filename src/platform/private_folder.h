// A folder of the program's own for files it writes to be read by another program (the 360
// viewer's page for the browser): one per user, readable by that user alone, so that no other
// local user can replace what is written there.
#pragma once

#include <cstddef>
#include <string>

namespace tavora {

// The folder, made when missing: "tavora" in the user's runtime folder ($XDG_RUNTIME_DIR, when it
// is set and is a folder the user owns), else "tavora-<uid>" in $TMPDIR or /tmp. An existing folder
// must be a real folder (not a link), owned by the user, open to nobody else; anything else is
// refused. Empty when there is none to be had; `error` then says why.
std::string PrivateFolder(std::string* error = nullptr);

// Writes the bytes as the file `name` in the folder: through a new file of its own that then
// replaces the name, so a link or anything else planted at that name is replaced, never followed
// or written through. The file is readable by the user alone. False when it cannot be written.
bool WritePrivateFile(const std::string& folder, const std::string& name, const void* data,
                      size_t size);

}  // namespace tavora
