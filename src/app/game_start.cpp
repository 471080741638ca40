// Kept apart from game.cpp so that tools and tests can start a game from any stream without
// linking the data manager.
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"

namespace bramble {

void Game::start() {
    const std::unique_ptr<FileStream> gameScript = data().openGameScript();
    start(gameScript.get());
}

} // namespace bramble
