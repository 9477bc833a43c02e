// Where the program's manual and help page are; decided without the toolkit so it can be tested.
#pragma once

#include <string>
#include <string_view>

namespace tavora {

// Where the manual should be beside the program: in the build folder, "tvh.html" next to it.
std::string ManualBesideProgram(const std::string& program_folder);
// The manual beside the program, else in "../share/tavora" as installed; empty when neither is
// a file.
std::string FindManual(const std::string& program_folder);

// What Help(WEB) opens: the configured web address when there is one, else the manual as a
// file:// URL, else empty.
std::string HelpWebAddress(std::string_view configured, const std::string& program_folder);

// The web address the build was given (the TAVORA_HELP_URL cache variable); empty by default.
std::string_view ConfiguredHelpAddress();

}  // namespace tavora
