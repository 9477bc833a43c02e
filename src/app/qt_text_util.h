// UTF-8 text of the program's own code as Qt's strings.
#pragma once

#include <QString>
#include <string_view>

namespace tavora {

inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace tavora
