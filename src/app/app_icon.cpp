/*
 * Loads the program's scalable icon from its built-in resource path.
 */
#include "app/app_icon.h"

#include <QString>

namespace tavora {

QIcon AppIcon() {
  return QIcon(QStringLiteral(":/tavora/tavora.svg"));
}

}  // namespace tavora
