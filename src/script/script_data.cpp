/*
 * Reads script definitions from a stream and merges later definitions into them. Both the
 * constructor and merge go through readHandlers, which bounds the handler count by the bytes left,
 * and ScriptGroupData::read, which reads one handler. Lookups by name are linear and return the
 * first match.
 */
#include "script/script_data.h"

#include "content/file_stream.h"
#include "script/action_factory.h"

#include <algorithm>

namespace bramble {

namespace {

// A handler takes at least a one-byte name length and two int32 fields.
constexpr std::int32_t kMinHandlerRecord = 9;

template <typename ReadOne>
void readHandlers(FileStream& stream, ReadOne readOne) {
    const std::int32_t claimed = stream.readInt32();
    // A claimed count is capped by what the remaining bytes could hold: 1000 claimed with 45 bytes
    // left reads at most 5, and a count of 0 or less reads none. The loop also stops once fewer
    // than 9 bytes remain.
    const std::int32_t count = claimed <= 0 ? 0 : std::min(claimed, stream.bytesLeft() / kMinHandlerRecord);
    for (std::int32_t i = 0; i < count && stream.bytesLeft() >= kMinHandlerRecord; ++i)
        readOne(ScriptGroupData::read(stream));
}

} // namespace

ScriptGroupData ScriptGroupData::read(FileStream& stream) {
    ScriptGroupData handler;
    handler.eventName = stream.readString();
    handler.mergeMode = stream.readInt32();
    handler.actions = readActionList(stream);
    return handler;
}

ScriptData::ScriptData(FileStream& stream) {
    readHandlers(stream, [this](ScriptGroupData&& handler) {
        handlers.push_back(std::make_unique<ScriptGroupData>(std::move(handler)));
    });
}

ScriptData::ScriptData(const ScriptData& other) {
    handlers.reserve(other.handlers.size());
    // Each handler is copied on its own, so the copy and the source can later be merged
    // independently.
    for (const auto& handler : other.handlers)
        handlers.push_back(std::make_unique<ScriptGroupData>(*handler));
}

const ScriptGroupData* ScriptData::findHandler(std::string_view name) const {
    for (const auto& handler : handlers)
        if (handler->eventName == name) return handler.get();
    return nullptr;
}

const ScriptGroupData* ScriptData::findHandlerComposed(std::string_view prefix,
                                                       std::string_view suffix) const {
    std::string name(prefix);
    name.append(suffix);
    return findHandler(name);
}

std::int32_t ScriptData::indexOf(std::string_view name) const {
    // An empty name never matches, so merge always appends an incoming handler with an empty name.
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i]->eventName == name) return static_cast<std::int32_t>(i);
    return -1;
}

void ScriptData::merge(FileStream& stream) {
    readHandlers(stream, [this](ScriptGroupData&& incoming) {
        // Handlers appended earlier from the same stream are found too, so a name that appears
        // twice in one stream merges into its first copy.
        const std::int32_t i = indexOf(incoming.eventName);
        if (i < 0) {
            handlers.push_back(std::make_unique<ScriptGroupData>(std::move(incoming)));
            return;
        }
        ScriptGroupData& existing = *handlers[static_cast<std::size_t>(i)];
        switch (incoming.mergeMode) {
        case static_cast<std::int32_t>(MergeMode::Replace):
            // The whole handler is replaced, its mode included.
            existing = std::move(incoming);
            break;
        case static_cast<std::int32_t>(MergeMode::InsertBefore):
            // Existing actions [a, b] with incoming [c, d] become [c, d, a, b]; Append would give
            // [a, b, c, d].
            existing.actions.insert(existing.actions.begin(), incoming.actions.begin(),
                                    incoming.actions.end());
            break;
        case static_cast<std::int32_t>(MergeMode::Append):
            existing.actions.insert(existing.actions.end(), incoming.actions.begin(), incoming.actions.end());
            break;
        default:
            // With any other mode, the incoming handler is dropped.
            break;
        }
    });
}

} // namespace bramble
