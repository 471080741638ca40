#pragma once
// The engine singletons and the process-wide pointers, reached from everywhere through these
// accessors. The process entry creates them in the order Console, Data, Audio, Game, Window,
// Input, Cursor and destroys them in reverse, clearing each pointer as its object goes; tools and
// tests create only the ones they need.

namespace bramble {

class Console;
class Data;
class Audio;
class Game;
class Window;
class Input;
class Cursor;
class Level;
class Camera;
class Script;

struct Singletons {
    Console* console = nullptr;
    Data* data = nullptr;
    Audio* audio = nullptr;
    Game* game = nullptr;
    Window* window = nullptr;
    Input* input = nullptr;
    Cursor* cursor = nullptr;
    // Set by the world while a level runs and draws.
    Level* currentLevel = nullptr;
    Camera* currentCamera = nullptr;
    // Set by the game while it exists (see resyncGameClock).
    void (*resyncClock)() = nullptr;
    // The current level as a script: the "#" variable scope reads it.
    Script* currentLevelScript = nullptr;
};

Singletons& singletons();

// Each accessor requires its singleton to exist (aborting with a message otherwise); code that
// can run without one tests the pointer in singletons() first.
Console& console();
Data& data();
Audio& audio();
Game& game();
Window& window();
Input& input();
Cursor& cursor();

// The running game's frame delta in seconds; 0 while there is no game (tools, tests).
float frameDelta();

// Forgets the time spent since the last accepted frame (after loading images, sounds or fonts) so
// that loading never shows up as a frame delta. Nothing happens while there is no game.
void resyncGameClock();

} // namespace bramble
