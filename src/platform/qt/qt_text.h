// Text drawing through Qt: glyphs are rasterised by QPainter onto a QImage that wraps the
// surface's memory, so nothing is copied.
#pragma once

namespace tavora {

// Makes sure a QGuiApplication exists (an offscreen one when the program has none, as in batch
// rendering and tests) and installs the Qt text renderer.
void InstallQtTextRenderer();

}  // namespace tavora
