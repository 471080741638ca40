/*
 * Turns serialized action records into shared definitions and supplies the field readers those
 * definitions read themselves with. readActionList reads a bounded count of records and hands each
 * to createActionData, which reads the type index and dispatches to the reader registered for it.
 * A definition that holds its own list calls readActionList again, so a shared depth counter
 * limits nesting. The factory maps each index of kActionTypes to one reader; families fill it once
 * on first use of actionFactory(). A ScopedActionFactory can put another factory in place of the
 * engine's for the length of a scope.
 */
#include "script/action_factory.h"

#include "app/actions_process.h"
#include "app/console.h"
#include "content/file_stream.h"
#include "gui/actions_gui.h"
#include "gui/actions_gui_anim.h"
#include "gui/actions_gui_particle.h"
#include "gui/actions_gui_pointer.h"
#include "gui/gui_video.h"
#include "platform/actions_audio.h"
#include "platform/actions_cursor.h"
#include "platform/actions_input.h"
#include "platform/actions_window.h"
#include "script/actions_achievements.h"
#include "script/actions_flow.h"
#include "script/actions_game.h"
#include "script/actions_logging.h"
#include "script/actions_save.h"
#include "script/actions_variables.h"
#include "world/actions_behaviours.h"
#include "world/actions_collision.h"
#include "world/actions_control.h"
#include "world/actions_level.h"
#include "world/actions_movement.h"
#include "world/actions_objects.h"
#include "world/actions_properties.h"
#include "world/actions_road.h"
#include "world/actions_square.h"
#include "world/actions_visual.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace bramble {

// --- Field readers -------------------------------------------------------------------------------

namespace {

// The smallest action record is its type index; the smallest text its one length byte.
constexpr std::int32_t kMinActionRecord = 4;

// Caps a claimed count by how many minimal records could still fit, so damaged counts cannot cause
// huge reservations. With a claim of 1000, 40 bytes left and minRecord 4, the result is min(1000,
// 10) = 10; a claim of 0 or -5 gives 0.
std::int32_t boundedCount(FileStream& stream, std::int32_t minRecord) {
    const std::int32_t claimed = stream.readInt32();
    if (claimed <= 0) return 0;
    return std::min(claimed, stream.bytesLeft() / minRecord);
}

// One counter shared by every readActionList call, so nested lists read through definition
// constructors add up to a single depth.
int& actionListDepth() {
    static int depth = 0;
    return depth;
}

// Kept balanced also when a fatal error is turned into an exception (tools).
struct NestedList {
    // Built only after the depth check has passed, so the check sees the depth of the enclosing
    // lists and not this one.
    NestedList() { ++actionListDepth(); }
    ~NestedList() { --actionListDepth(); }
};

} // namespace

std::string readText(FileStream& stream) {
    return stream.readString();
}

TextList readTextList(FileStream& stream) {
    const std::int32_t count = boundedCount(stream, 1);
    TextList texts;
    texts.reserve(static_cast<std::size_t>(count));
    // Stops early when the stream runs dry, even if the bounded count has not been reached.
    for (std::int32_t i = 0; i < count && stream.bytesLeft() > 0; ++i) texts.push_back(stream.readString());
    return texts;
}

std::int32_t readInt(FileStream& stream) {
    return stream.readInt32();
}

bool readFlag(FileStream& stream) {
    return stream.readByte() != 0;
}

float readFloat(FileStream& stream) {
    return stream.readFloat();
}

ActionList readActionList(FileStream& stream) {
    const std::int32_t count = boundedCount(stream, kMinActionRecord);
    ActionList actions;
    // An empty list returns before the depth check and never counts as a nesting level.
    if (count == 0) return actions;
    // With 64 enclosing lists already being read, a 65th nested list is fatal.
    if (actionListDepth() >= kMaxActionListDepth)
        fatal("Action lists nested deeper than %d!", kMaxActionListDepth);
    const NestedList nested;
    // The reservation is safe because count has already been capped by the bytes left.
    actions.reserve(static_cast<std::size_t>(count));
    // A record starts only where a whole type index is left: zeros past the end are not a type.
    for (std::int32_t i = 0; i < count && stream.bytesLeft() >= kMinActionRecord; ++i)
        actions.push_back(createActionData(stream));
    return actions;
}

// --- Types ---------------------------------------------------------------------------------------

namespace {

// Must stay sorted by index, because findActionType searches it with lower_bound. Index 158 has no
// entry.
constexpr ActionTypeInfo kActionTypes[] = {
    {0, "UpdateMove"},
    {1, "UpdateCollideWorld"},
    {2, "UpdateCharacter"},
    {3, "GetVar"},
    {4, "UpdateCollideObject"},
    {5, "Wait"},
    {6, "Execute"},
    {7, "SetCollision"},
    {8, "ForeachSubVar"},
    {9, "UpdateBehaviour"},
    {10, "LogInfo"},
    {11, "SetCamera"},
    {12, "Remove"},
    {13, "UpdateFly"},
    {14, "SaveData"},
    {15, "Rotate"},
    {16, "RemoveSubVar"},
    {17, "RemoveUpdate"},
    {18, "SetAction"},
    {19, "Jump"},
    {20, "MoveTo"},
    {21, "Patrol"},
    {22, "FlyTo"},
    {23, "ShowParticle"},
    {24, "GuiShowParticle"},
    {25, "Flicker"},
    {26, "Fade"},
    {27, "SetProcess"},
    {28, "GuiGet"},
    {29, "GuiMouseDown"},
    {30, "Log"},
    {31, "AddVar"},
    {32, "SetVar"},
    {33, "IfVar"},
    {34, "GuiScale"},
    {35, "GuiRotate"},
    {36, "LogObject"},
    {37, "Timer"},
    {38, "FlyInArea"},
    {39, "SetViewFiller"},
    {40, "MouseMoveArea"},
    {41, "Fly"},
    {42, "Return"},
    {43, "LoadData"},
    {44, "SetAnimName"},
    {45, "GuiSet"},
    {46, "MultiplyMove"},
    {47, "Process"},
    {48, "Clear"},
    {49, "ShowParticleLayer"},
    {50, "Move"},
    {51, "PlaySound"},
    {52, "SetAnim"},
    {53, "UpdateAI"},
    {54, "Turn"},
    {55, "CollideInPlace"},
    {56, "LogGlobal"},
    {57, "SetCursor"},
    {58, "GenUnique"},
    {59, "Group"},
    {60, "GetDistance"},
    {61, "WaitVar"},
    {62, "PlaySoundObject"},
    {63, "GuiLogos"},
    {64, "SetTimer"},
    {65, "GetSubVar"},
    {66, "GetSubVarCount"},
    {67, "ClearObject"},
    {68, "WaitEndAnim"},
    {69, "UpdateFollow"},
    {70, "GetSubVarAt"},
    {71, "GuiSetParticle"},
    {72, "AnyKeyDown"},
    {73, "AddSubVar"},
    {74, "UpdateBoring"},
    {75, "SetAudio"},
    {76, "SetWindow"},
    {77, "ControlInput"},
    {78, "SetLog"},
    {79, "ControlJump"},
    {80, "ControlMove"},
    {81, "ControlLadder"},
    {82, "ControlCreeper"},
    {83, "ControlPush"},
    {84, "RemoveVar"},
    {85, "GuiMove"},
    {86, "GuiExecute"},
    {87, "SetSoundObject"},
    {88, "PlayMusic"},
    {89, "ControlUseObject"},
    {90, "ControlUseItem"},
    {91, "Input"},
    {92, "LevelInput"},
    {93, "LoadingData"},
    {94, "SetParticle"},
    {95, "LogVar"},
    {96, "WaitFrame"},
    {97, "Create"},
    {98, "SetAchievements"},
    {99, "GuiFade"},
    {100, "GuiFlicker"},
    {101, "CopyVar"},
    {102, "SortVar"},
    {103, "SetGame"},
    {104, "Get"},
    {105, "GetLoadingData"},
    {106, "UpdateMoving"},
    {107, "Fire"},
    {108, "Do"},
    {109, "Random"},
    {110, "MoveRoad"},
    {111, "ControlLookAround"},
    {112, "SetMoveRoad"},
    {113, "Attach"},
    {114, "Dettach"},
    {115, "Set"},
    {116, "ExecuteSwitch"},
    {117, "GuiExecuteSwitch"},
    {118, "RandomEnum"},
    {119, "RandomSubVar"},
    {120, "AddSubVarBuffer"},
    {121, "Math"},
    {122, "GetVarObject"},
    {123, "GetVarName"},
    {124, "For"},
    {125, "ExecuteWait"},
    {126, "IfVars"},
    {127, "GuiPressInput"},
    {128, "UpdateCharacterOrtho"},
    {129, "ExistSubVar"},
    {130, "GetSetPoint"},
    {131, "SetLevel"},
    {132, "Collide"},
    {133, "GuiFly"},
    {134, "SetLayer"},
    {135, "Convert"},
    {136, "SetSound"},
    {137, "CheckWindowSize"},
    {138, "VarUnicode"},
    {139, "Follow"},
    {140, "Scale"},
    {141, "SetAchievement"},
    {142, "UpdateRun"},
    {143, "SetRoad"},
    {144, "ExecuteList"},
    {145, "GetRoad"},
    {146, "SetViewAnimation"},
    {147, "Scaling"},
    {148, "Square"},
    {149, "MoveInvisibly"},
    {150, "UpdateCollideAction"},
    {151, "UpdateDistance"},
    {152, "ExecuteVisible"},
    {153, "ExecuteArea"},
    {154, "UpdateVisibility"},
    {155, "GuiMoveArea"},
    {156, "GetGame"},
    {157, "ControlFly"},
    {159, "FlyToPoint"},
    {160, "GuiVideo"},
    {161, "ProcessExecute"},
    {162, "ExistObject"},
};

// Each built family registers its types here, one line per family:
//     registerFlowActions(factory);
void registerFamilies(ActionFactory& factory) {
    // Each family calls factory.add for its types, so an index registered by two families aborts
    // the first time actionFactory() runs.
    registerFlowActions(factory);
    registerVariableActions(factory);
    registerAudioActions(factory);
    registerLoggingActions(factory);
    registerGameActions(factory);
    registerSaveActions(factory);
    registerAchievementActions(factory);
    registerWindowActions(factory);
    registerInputActions(factory);
    registerGuiPointerActions(factory);
    registerGuiAnimationActions(factory);
    registerGuiParticleActions(factory);
    registerGuiControlActions(factory);
    registerGuiVideoActions(factory);
    registerCursorActions(factory);
    registerLevelActions(factory);
    registerVisualEffectActions(factory);
    registerObjectLifecycleActions(factory);
    registerObjectPropertyActions(factory);
    registerCollisionActions(factory);
    registerBehaviourActions(factory);
    registerMovementActions(factory);
    registerControlActions(factory);
    registerProcessActions(factory);
    registerRoadActions(factory);
    registerSquareActions(factory);
}

// Returns a reference to the pointer so ScopedActionFactory can replace it. Null means the
// engine's own factory is used.
const ActionFactory*& factoryInUse() {
    static const ActionFactory* factory = nullptr;
    return factory;
}

} // namespace

std::span<const ActionTypeInfo> actionTypes() {
    return kActionTypes;
}

// Binary search over the sorted table. Index 158 lands on the entry for 159 and fails the equality
// test, and 200 reaches the end; both give nullptr.
const ActionTypeInfo* findActionType(std::int32_t index) {
    const auto it = std::lower_bound(std::begin(kActionTypes), std::end(kActionTypes), index,
                                     [](const ActionTypeInfo& t, std::int32_t i) { return t.index < i; });
    return it != std::end(kActionTypes) && it->index == index ? &*it : nullptr;
}

// One slot per index from 0 to 162, all empty at first, so an index can address its reader
// directly.
ActionFactory::ActionFactory() : readers_(kIndexCount, nullptr) {}

void ActionFactory::add(std::int32_t index, ActionDataReader reader) {
    // Passing findActionType ensures the index is in the table and so below kIndexCount, which
    // makes the vector access in bounds. This runs while families register, so it aborts at once
    // instead of going through fatal.
    if (!findActionType(index) || readers_[static_cast<std::size_t>(index)]) {
        std::fprintf(stderr, "bramble: action type %d is not in the table or registered twice\n", index);
        std::abort();
    }
    readers_[static_cast<std::size_t>(index)] = reader;
}

bool ActionFactory::has(std::int32_t index) const {
    // The range check comes before the vector access, so negative indexes and those of 163 or more
    // give false without touching readers_.
    return index >= 0 && index < kIndexCount && readers_[static_cast<std::size_t>(index)] != nullptr;
}

ActionDataPtr ActionFactory::create(std::int32_t index, FileStream& stream) const {
    // Reached both for indexes outside the table and for table types whose family registers
    // nothing.
    if (!has(index)) fatal("Can't create action with index[%d]!", index);
    return readers_[static_cast<std::size_t>(index)](stream);
}

const ActionFactory& actionFactory() {
    // A function-local static is built on the first call only, with the language making its
    // initialization run once. Every family is registered before any caller can see the factory.
    static const ActionFactory factory = [] {
        ActionFactory f;
        registerFamilies(f);
        return f;
    }();
    return factory;
}

ActionDataPtr createActionData(FileStream& stream) {
    // The type index comes first in every record, which is why readActionList requires at least
    // kMinActionRecord bytes before it starts a record.
    const std::int32_t index = stream.readInt32();
    return createActionData(index, stream);
}

ActionDataPtr createActionData(std::int32_t index, FileStream& stream) {
    const ActionFactory* factory = factoryInUse();
    // A factory put in place by ScopedActionFactory takes precedence. Otherwise the engine factory
    // is used and is built on first use.
    return (factory ? *factory : actionFactory()).create(index, stream);
}

// Keeps the factory that was in use before, so nested scopes restore it correctly as long as they
// end in reverse order of their start.
ScopedActionFactory::ScopedActionFactory(const ActionFactory& factory) : previous_(factoryInUse()) {
    factoryInUse() = &factory;
}

ScopedActionFactory::~ScopedActionFactory() {
    factoryInUse() = previous_;
}

} // namespace bramble
