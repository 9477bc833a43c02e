// What the picture logic asks of the desktop: for now, telling the user. The window's
// implementation shows message boxes; tests record them.
#pragma once

#include <string>
#include <string_view>

namespace tavora {

enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };

class Shell {
 public:
  virtual ~Shell() = default;
  virtual void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
};

// Tells the user through the shell, when there is one.
inline void ShowMessage(Shell* shell, std::string_view text, std::string_view caption,
                        MessageIcon icon) {
  if (shell) shell->MessageBox(text, caption, icon);
}

}  // namespace tavora
