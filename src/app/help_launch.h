// Opening the manual and the help page in the desktop's browser.
#pragma once

#include <string>
#include <string_view>

#include "app/help_location.h"
#include "platform/shell.h"

namespace tavora {

// The folder of the running program, as the toolkit found it.
std::string ProgramFolder();

// "HTML Manual": the manual in the browser, or "Cannot show the HTML manual." with the path it
// was looked for under.
void OpenManual(Shell& shell, const std::string& program_folder = ProgramFolder());

// Help(WEB): the configured web page, else the manual as OpenManual opens it. A configured page
// the desktop cannot open is told with its address.
void OpenHelpPage(Shell& shell, std::string_view configured = ConfiguredHelpAddress(),
                  const std::string& program_folder = ProgramFolder());

}  // namespace tavora
