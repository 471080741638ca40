#pragma once
// Logging: the set-log action switches the console's watch overlay on and chooses its font. The five
// watch types keep their positions in content but add no line when run, so scripts holding them
// load and run unchanged.

namespace bramble {

class ActionFactory;

// Set log (78) and the watch types log (30), log object (36), log variable (95), log info (10) and
// log global (56).
void registerLoggingActions(ActionFactory& factory);

} // namespace bramble
