// File names as lists hold them. Lists made on Windows separate folders with '\' and may name a
// file in another letter case than the disk has; lists made here hold ordinary paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavora {

// The file a list's name stands for. An absolute name is kept as it is (a Windows one cannot be
// opened here, and the loader says so). A relative one is taken in list_folder with '\' read as
// '/'; when that file is not there, each component is looked up without regard to letter case.
// What cannot be found is returned as joined, for the loader to report.
std::string ResolveListName(const std::string& list_folder, std::string_view name);
// The same for a name that is always taken in list_folder, however it begins.
std::string ResolveRelativeListName(const std::string& list_folder, std::string_view name);

}  // namespace tavora
