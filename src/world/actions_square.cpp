/*
 * Runs one scripted operation on the current level's grid-match layer. The definition holds an
 * operation number and a list of argument texts. run resolves arguments to integers through the
 * calling script and the other script, dispatches on the operation and, for queries, writes
 * results back through argument texts with assignText. Each operation finishes within its one run.
 * With no layer, no arguments or an argument count the case does not accept, nothing happens.
 */
#include "world/actions_square.h"

#include "app/engine.h"
#include "content/text.h"
#include "script/action_factory.h"
#include "script/resolve.h"
#include "world/layer_square.h"
#include "world/level.h"

#include <string>
#include <vector>

namespace bramble {

namespace {

// operation, arguments
class ActionDataSquare : public ActionData {
public:
    // The operation is read before the argument list, which is the order the definition's record
    // stores them in.
    explicit ActionDataSquare(FileStream& s) : operation(readInt(s)), arguments(readTextList(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t operation;
    TextList arguments;
};

class ActionSquare : public ActionOf<ActionDataSquare> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        const Level* level = singletons().currentLevel;
        LayerSquare* grid = level ? level->squareLayer : nullptr;
        const TextList& a = data().arguments;
        // Operations 5, 6 and 16 take no values, yet they still need a non-empty argument list,
        // because an empty one returns here.
        if (!grid || a.empty()) return ActionResult::Finished;
        // n and write resolve against this run's script through self_, so it must be set before
        // operate; it keeps its value after the run.
        self_ = &self;
        operate(*grid, a.size());
        return ActionResult::Finished;
    }

private:
    // Each case checks the argument count before indexing, so every index passed here is within
    // the list.
    std::int32_t n(std::size_t i) const {
        return textToInt(resolveValue(data().arguments[i], self_, other()));
    }
    // Argument i is used as the target of an assignment, so a query case writes its answer into
    // whatever that text names.
    void write(std::size_t i, std::int32_t value) const {
        assignText(data().arguments[i], intToText(value), self_, other());
    }

    void operate(LayerSquare& g, std::size_t count) {
        switch (data().operation) {
        // Fill gets every argument text as it stands, not resolved.
        case 0:
            if (count >= 3)
                g.fill(*self_, std::vector<std::string>(data().arguments.begin(), data().arguments.end()));
            break;
        case 1:
            if (count == 3) g.setKey(n(0), n(1), n(2));
            break;
        case 2:
            if (count == 4) g.moveCell(n(0), n(1), n(2), n(3));
            break;
        case 3:
            if (count == 3)
                g.setKind(n(0), n(1), n(2));
            else if (count == 2)
                g.setKindAt(n(0), n(1));
            break;
        case 4:
            if (count == 2)
                g.clearCell(n(0), n(1));
            else if (count == 1)
                g.removeKey(n(0));
            break;
        case 5:
            g.fireConsolidate();
            break;
        case 6:
            g.consolidateColumns();
            break;
        case 7:
            // Argument 0 is the row and argument 1 the column: cellX takes the column and cellY
            // the row. The answers go into arguments 3 and 2 respectively.
            if (count == 4) {
                write(2, g.cellX(n(1)));
                write(3, g.cellY(n(0)));
            }
            break;
        case 8:
            if (count == 3) {
                const std::int32_t key = n(0);
                // The key is resolved once, so both answers come from the same value.
                write(1, g.rowOf(key));
                write(2, g.colOf(key));
            }
            break;
        case 9:
            // A grid without columns has no row or column for any index.
            if (count == 3 && g.cols > 0) {
                const std::int32_t index = n(0);
                // With 5 columns, index 12 gives row 12 / 5 = 2 and column 12 % 5 = 2.
                write(1, index / g.cols);
                write(2, index % g.cols);
            }
            break;
        case 10:
            if (count == 3) write(2, g.isEmpty(n(0), n(1)) ? 1 : 0);
            break;
        case 11:
            if (count == 2) {
                // Cases 11, 13 and 15 write nothing back; only the layer calls are made.
                g.sameGroup(n(0), n(1));
            } else if (count == 1) {
                // A key not on the board has no group (its row and column would read as 0, 0).
                const std::int32_t key = n(0);
                // A negative cellOf result means the key has no cell, and the case then does
                // nothing.
                if (g.cellOf(key) >= 0) g.sameGroup(g.rowOf(key), g.colOf(key));
            }
            break;
        case 12:
            if (count == 3) write(2, g.fallTarget(n(0), n(1)));
            break;
        case 13:
            if (count == 1)
                g.findMatches(n(0));
            else if (count == 2)
                g.checkSwap(n(0), n(1));
            break;
        case 14:
            if (count == 3) write(2, g.areAdjacent(n(0), n(1)) ? 1 : 0);
            break;
        case 15:
            if (count == 2) g.swapKeys(n(0), n(1));
            break;
        case 16:
            g.fireEmpty();
            break;
        case 17:
            if (count == 3) write(2, g.keyAt(n(0), n(1)));
            break;
        default:
            break;
        }
    }

    // Set by run on each call, and read by n and write.
    Script* self_ = nullptr;
};

ActionPtr ActionDataSquare::createAction(Script* other) const {
    return std::make_shared<ActionSquare>(*this, other);
}

} // namespace

void registerSquareActions(ActionFactory& factory) {
    factory.add<ActionDataSquare>(148);
}

} // namespace bramble
