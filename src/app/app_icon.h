// The program's icon, built into it, for its windows and the About box.
#pragma once

#include <QIcon>

namespace tavora {

// The scalable icon; drawing it at any size needs the toolkit's SVG icon engine.
QIcon AppIcon();

}  // namespace tavora
