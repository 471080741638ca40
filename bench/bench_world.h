#pragma once
// What a benchmark's hand-made world leaves in the engine's singletons, cleared once its level is
// gone, so the next benchmark starts from nothing.

#include "app/engine.h"

namespace bramble::bench {

inline void forgetWorld() {
    Singletons& s = singletons();
    s.currentLevel = nullptr;
    s.currentLevelScript = nullptr;
    s.currentCamera = nullptr;
    s.data = nullptr;
    s.game = nullptr;
}

} // namespace bramble::bench
