// Hostile bytes as a slide show list: the settings reader, the entry reader for the first
// positions and one past the count, and the builder's file-name box parsing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "slideshow/list_builder.h"
#include "slideshow/slide_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tavora::ListSettings settings = tavora::ParseListHeader(bytes);
  if (settings.entry_count < 0) __builtin_trap();
  if (settings.comment_size && (*settings.comment_size < 1 || *settings.comment_size > 50))
    __builtin_trap();
  if (settings.stereo_type && (*settings.stereo_type < 0 || *settings.stereo_type > 27))
    __builtin_trap();
  // Every line the entry reader takes is one the settings reader counted, so there is never an
  // entry at the count.
  const int last = settings.entry_count < 32 ? settings.entry_count : 32;
  for (int n = 0; n <= last; ++n) {
    tavora::ListEntry entry;
    const bool found = tavora::ParseListEntry(bytes, n, entry);
    if (found && n == settings.entry_count) __builtin_trap();
    if (found && (entry.kind < 0 || entry.kind > 39)) __builtin_trap();
  }
  tavora::ParseSelectedNames(bytes, "/folder/picked.jpg");
  return 0;
}
