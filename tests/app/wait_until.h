// Waiting in a window test: the event loop runs until a condition holds or the limit passes.
#pragma once

#include <QTest>

namespace tavora::test {

template <typename Done>
bool WaitUntil(Done done, int limit_ms = 10000) {
  for (int waited = 0; !done(); waited += 20) {
    if (waited >= limit_ms) return false;
    QTest::qWait(20);
  }
  return true;
}

}  // namespace tavora::test
