// The About box.
#pragma once

class QWidget;

namespace tavora {

void RunAboutDialog(QWidget* parent);

}  // namespace tavora
