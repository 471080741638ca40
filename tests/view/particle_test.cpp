// Particle effects: curves, emission by rate and by population, particle motion, the effect's end,
// freezing off screen, drawing, GUI panels, and damaged records.

#include "../gui/gui_fixture.h"
#include "gui/actions_gui_particle.h"
#include "gui/gui_panel.h"
#include "gui/gui_particle_effect.h"
#include "view/particle.h"
#include "view/particle_data.h"
#include "world/camera.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace bramble::test {
namespace {

TEST(ParticleCurve, EvaluatesBetweenKeysHoldsTheLastAndExtrapolatesBeforeTheFirst) {
    const std::vector<float> keys{0.5f, 1, 1, 2}, values{10, 20, 30, 50};
    struct Case {
        float t, expected;
    } cases[] = {{0.5f, 10}, {0.75f, 15}, {0, 0}, {1.5f, 40}, {2, 50}, {9, 50}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(evaluateCurve(keys, values, c.t), c.expected) << c.t;
    EXPECT_EQ(evaluateCurve({0.5f}, {7}, 0), 7) << "one key: its value, also before it";
    EXPECT_EQ(evaluateCurve({}, {}, 1), 0);
    EXPECT_EQ(evaluateCurve({0, 1, 2}, {1, 2}, 5), 2) << "a damaged curve counts only keys with a value";
    EXPECT_EQ(evaluateCurve({0, 0, 1}, {1, 2, 3}, 0), 2) << "a segment without length gives its later value";
}

// An emitter with one key for every curve: the values a test names, defaults for the rest.
struct Emitter {
    // The fields are written by particleRecord in the order it lists them; only curve values go
    // through value(), so a test's designated initializers can override any subset.
    std::int32_t image = 0, frame = kWhole, areaMode = 0;
    bool additive = false, burst = false, local = false;
    std::map<std::int32_t, float> values;

    // An explicit entry in values wins, then the table of defaults, and any curve in neither reads
    // 0, so speed, direction and acceleration are zero unless a test names them.
    float value(std::int32_t curve) const {
        if (auto it = values.find(curve); it != values.end()) return it->second;
        // The life curves default to 1 so each base value acts unscaled; alpha life 1 keeps
        // particles visible, and a lifetime of 100 keeps every particle alive through the rate
        // test's 2 s.
        static const std::map<std::int32_t, float> defaults{
            {kLifetimeBase, 100}, {kEmissionBase, 10}, {kSizeXBase, 4},       {kSizeXLife, 1},
            {kSizeYBase, 4},      {kSizeYLife, 1},     {kSpeedFactorBase, 1}, {kSpeedFactorLife, 1},
            {kRedLife, 1},        {kGreenLife, 1},     {kBlueLife, 1},        {kAlphaLife, 1}};
        auto it = defaults.find(curve);
        return it == defaults.end() ? 0 : it->second;
    }
};

// The record is the loop byte, the duration, the always-on-screen byte, four bounds, the emitter
// count and then each emitter; addRecord checks that the reader consumes exactly these bytes.
Bytes particleRecord(bool loop, float duration, bool alwaysOnScreen, const std::vector<Emitter>& emitters) {
    Bytes b;
    b.u8(loop ? 1 : 0);
    f32(b, duration).u8(alwaysOnScreen ? 1 : 0);
    for (float bound : {-10.0f, 10.0f, -10.0f, 10.0f}) f32(b, bound);
    b.i32(static_cast<std::int32_t>(emitters.size()));
    for (const Emitter& e : emitters) {
        // The constants 20, 10 and 0 are written the same for every emitter; only image, frame and
        // areaMode vary.
        b.i32(e.image).i32(e.frame).i32(20).i32(10).i32(e.areaMode).i32(0);
        f32(b, 0).u8(e.additive).u8(0).u8(e.burst).u8(e.local);
        // Each key list is a count of 1 followed by a single float.
        f32(b.i32(1), 0); // emission keys
        f32(b.i32(1), 0); // life keys
        // Each curve is written as one float in curve index order, for all kParticleCurveCount
        // curves.
        for (std::int32_t c = 0; c < kParticleCurveCount; ++c) f32(b, e.value(c));
    }
    return b;
}

class ParticleTest : public GuiTest {
protected:
    // Each update then advances 0.1 s, so ten updates make one second in the timing tests below.
    ParticleTest() { game.frameDelta = 0.1f; }

    // Adds the record as the next particle index of the data manager and returns the index.
    std::int32_t addRecord(const Bytes& record) {
        auto particle = std::make_unique<ParticleData>();
        auto stream = files.open(record.data);
        particle->read(*stream);
        EXPECT_EQ(stream->bytesLeft(), 0) << "a record reads exactly its bytes";
        data().particles.push_back(std::move(particle));
        // The index is the last slot, whatever records the data manager held before.
        return static_cast<std::int32_t>(data().particles.size() - 1);
    }
    std::unique_ptr<Particle> effect(const Bytes& record, float x = 0, float y = 0) {
        auto p = std::make_unique<Particle>();
        p->init(addRecord(record), x, y);
        return p;
    }
    // at(0) throws when the effect has no emitter, which fails the test rather than reading out of
    // bounds.
    static std::size_t live(const Particle& p) { return p.emitters.at(0).particles.size(); }
};

TEST_F(ParticleTest, ARateEmitsThatManyParticlesPerSecondOfAge) {
    auto p = effect(particleRecord(true, 0, true, {{}}));
    for (int i = 0; i < 10; ++i) p->update();
    // The default rate of 10 per second over 10 × 0.1 s gives 10; one fewer is allowed for the
    // summed 0.1 steps falling just short of 1 s.
    EXPECT_GE(live(*p), 9u);
    EXPECT_LE(live(*p), 10u);
    for (int i = 0; i < 10; ++i) p->update();
    EXPECT_GE(live(*p), 19u);
    EXPECT_LE(live(*p), 20u);
    EXPECT_FALSE(p->removed);
}

TEST_F(ParticleTest, BurstModeKeepsItsPopulationRespawningAsParticlesDie) {
    auto p = effect(particleRecord(
        true, 0, true, {{.burst = true, .values = {{kEmissionBase, 20}, {kLifetimeBase, 0.25f}}}}));
    for (int i = 0; i < 8; ++i) {
        p->update();
        EXPECT_EQ(live(*p), 20u) << "update " << i;
    }
    // After eight updates, 0.8 s, particles of 0.25 s lifetime have died several times, and the
    // front one was spawned in the latest update.
    EXPECT_NEAR(p->emitters[0].particles.front().age, 0.1f, 1e-5f) << "the first ones died and were replaced";
}

TEST_F(ParticleTest, ANonLoopingEffectEmitsForItsDurationThenEndsWithItsLastParticle) {
    auto instant = effect(particleRecord(false, 0, true, {{}}));
    instant->update();
    EXPECT_EQ(live(*instant), 0u);
    EXPECT_TRUE(instant->removed) << "duration 0 emits nothing and ends at once";

    auto brief = effect(particleRecord(false, 0.5f, true, {{.values = {{kLifetimeBase, 0.3f}}}}));
    int updates = 0;
    while (!brief->removed && updates < 100) {
        brief->update();
        ++updates;
        // The effect may end only after its 0.5 s of emission; 0.45 leaves room for float error in
        // the summed age.
        EXPECT_TRUE(brief->age > 0.45f || !brief->removed);
    }
    EXPECT_TRUE(brief->removed);
    // 0.5 s of emission plus 0.3 s of life is 0.8 s, or 8 updates; the ninth allows for float
    // error.
    EXPECT_LE(updates, 9) << "0.5 s of emission, then the last particle's 0.3 s";
    EXPECT_FALSE(brief->hasParticles());
}

// Speed 100 over 0.1 s moves 10: direction 0 points to negative y, 90 to positive x, 180 to
// positive y, and 450 wraps to 90; with accelY 100, (-100 + 100 × 0.1) × 0.1 gives -9.
TEST_F(ParticleTest, ParticlesMoveAlongTheirDirectionAndAcceleration) {
    struct Case {
        float direction, accelY;
        float x, y; // after one update of 0.1 s
    } cases[] = {
        {0, 0, 0, -10}, {90, 0, 10, 0}, {180, 0, 0, 10}, {450, 0, 10, 0}, {0, 100, 0, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        auto p = effect(particleRecord(false, 1, true,
                                       {{.burst = true,
                                         .values = {{kEmissionBase, 1},
                                                    {kSpeedBase, 100},
                                                    {kDirectionBase, c.direction},
                                                    {kAccelYBase, c.accelY},
                                                    {kAccelYLife, 1}}}}));
        p->update(); // spawns at (0, 0)
        // The second update is the one step of motion that the expected positions describe.
        p->update();
        const ParticleItem& particle = p->emitters[0].particles.front();
        EXPECT_NEAR(particle.x, c.x, 1e-3f);
        EXPECT_NEAR(particle.y, c.y, 1e-3f);
    }
}

// The camera spans x 1000 to 1100, so an effect at x 0 is far outside it and its age must not
// advance.
TEST_F(ParticleTest, ALoopingEffectOffScreenIsFrozen) {
    Camera camera;
    camera.left = 1000, camera.right = 1100, camera.top = 0, camera.bottom = 100;
    singletons().currentCamera = &camera;
    auto p = effect(particleRecord(true, 0, false, {{}}), 0, 50);
    p->update();
    EXPECT_FALSE(p->onScreen);
    EXPECT_EQ(p->age, 0);
    // 986 + 15 = 1001 passes the camera's left edge at 1000, so the effect counts as on screen.
    p->x = 1000 - 14; // the bounds reach 15 beyond the position
    p->update();
    EXPECT_TRUE(p->onScreen);
    EXPECT_GT(p->age, 0);
    // The camera is a local, so the shared pointer is cleared before it goes out of scope.
    singletons().currentCamera = nullptr;
}

TEST_F(ParticleTest, DrawsEveryVisibleParticleAndSkipsTransparentOnes) {
    for (float alpha : {1.0f, 0.0f}) {
        auto p = effect(particleRecord(
            true, 0, true, {{.burst = true, .values = {{kEmissionBase, 3}, {kAlphaLife, alpha}}}}));
        p->update();
        // The trace is cleared so that draws() counts only this render's quads.
        clearTrace();
        p->render();
        // Three particles of a burst of 3 are drawn when alpha is 1; alpha life 0 draws none.
        EXPECT_EQ(draws().size(), alpha > 0 ? 3u : 0u);
    }
}

TEST_F(ParticleTest, AnEffectHoldsItsRecordAndAnUnknownRecordEndsAtOnce) {
    auto p = effect(particleRecord(true, 0, true, {{}}));
    EXPECT_EQ(p->data->useCount, 1);
    ParticleData* record = p->data;
    // Destroying the effect gives its use of the record back.
    p.reset();
    EXPECT_EQ(record->useCount, 0);

    Particle none;
    // Index 99 names no record that was added, so the effect has nothing to run and is removed on
    // its first update.
    none.init(99, 0, 0);
    none.update();
    EXPECT_TRUE(none.removed);
}

TEST_F(ParticleTest, AGuiPanelOwnsItsEffectUntilItHasFinished) {
    const std::int32_t index =
        addRecord(particleRecord(false, 0.1f, true, {{.values = {{kLifetimeBase, 0.1f}}}}));
    auto g = load(guiRecord({}, 1, panel(Item{.id = 0}, 0, 0, {})));
    auto& root = static_cast<GuiPanel&>(*g->root);
    root.addParticle(std::make_unique<GuiParticleEffect>(index, 5, 5));
    for (int i = 0; i < 5; ++i) g->update();
    EXPECT_TRUE(root.ownParticles.empty());
    // The finished effect is gone from both the panel's own list and the GUI's list.
    EXPECT_TRUE(g->particles.empty());
}

// Every prefix, in steps of 3 bytes, is read and then run; loop is set so that update emits from
// whatever emitters were read.
TEST_F(ParticleTest, DamagedRecordsReadWithoutCrashingOrHugeAllocations) {
    Bytes whole = particleRecord(true, 1, true, {{}, {.additive = true}});
    for (std::size_t size = 0; size < whole.data.size(); size += 3) {
        Bytes cut;
        cut.data.assign(whole.data.begin(), whole.data.begin() + static_cast<std::ptrdiff_t>(size));
        ParticleData record;
        record.read(*files.open(cut.data));
        Particle p;
        p.loop = true;
        for (const auto& e : record.emitters) p.emitters.emplace_back(*e);
        p.update();
    }
    Bytes absurd;
    absurd.u8(1);
    f32(absurd, 1).u8(1);
    for (int i = 0; i < 4; ++i) f32(absurd, 0);
    // 0x7fffffff is the largest int32, far more emitters than the bytes can hold.
    absurd.i32(0x7fffffff); // emitters
    absurd.i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    // After one emitter's fields come an emission key count of 0x7fffffff and a life key count of
    // -5.
    f32(absurd, 0).u8(0).u8(0).u8(0).u8(0).i32(0x7fffffff).i32(-5);
    ParticleData record;
    record.read(*files.open(absurd.data));
    // However large the declared count, the reader keeps at most the one emitter the bytes begin.
    EXPECT_LE(record.emitters.size(), 1u);
}

const ActionFactory& guiParticleFactory() {
    // The factory is built once, in a thread-safe static initializer, and is shared by every test
    // in this file.
    static const ActionFactory factory = [] {
        ActionFactory f;
        registerGuiParticleActions(f);
        return f;
    }();
    return factory;
}

class GuiParticleActionTest : public ParticleTest {
protected:
    void run(Script& self, const Bytes& bytes) {
        auto stream = files.open(bytes.data);
        // Each action is parsed from its bytes, must consume all of them, and must finish in a
        // single run.
        ActionPtr action = createActionData(*stream)->createAction(nullptr);
        EXPECT_EQ(stream->bytesLeft(), 0);
        EXPECT_EQ(action->run(self), ActionResult::Finished);
    }
    // Action 24 takes a panel name, a record index and three strings; the test below finds the
    // effect placed at 4, 6 and its id written to %id.
    Bytes show(const std::string& panel, std::int32_t record) {
        Bytes b;
        str(b.i32(24), panel).i32(record);
        str(str(str(b, "4"), "6"), "%id");
        return b;
    }
    ScopedActionFactory particleScope{guiParticleFactory()};
};

TEST_F(GuiParticleActionTest, LoopingEffectsInPlainPanelsGetIdsTheirGuiFindsThemBy) {
    const std::int32_t looping = addRecord(particleRecord(true, 0, true, {{}}));
    const std::int32_t once = addRecord(particleRecord(false, 1, true, {{}}));
    auto g = load(guiRecord({}, 3, panel(Item{.id = 0}, 0, 0, {imageItem(Item{.id = 1}, {kRed})})));
    auto& root = static_cast<GuiPanel&>(*g->root);
    // %id starts as "unset" so that any write to it can be seen.
    addVariable(std::make_unique<Var>("%id", "unset"), &root);
    auto id = [&] { return resolveVariable("%id", &root, &root)->value(); };

    run(root, show("1", looping));
    EXPECT_TRUE(root.ownParticles.empty()) << "an image is no panel";
    run(root, show("0", once));
    EXPECT_EQ(root.ownParticles.size(), 1u);
    EXPECT_EQ(id(), "unset") << "an effect that ends by itself gets no id";
    run(root, show("0", looping));
    run(root, show("0", looping));
    // After the second looping effect, %id holds "-3", the id the set actions below address.
    EXPECT_EQ(id(), "-3");
    ASSERT_EQ(g->particles.size(), 2u);
    // Of the three effects shown, the GUI lists two, and the effect with id -3 is at index 1.
    auto& effect = static_cast<GuiParticleEffect&>(*g->particles[1]);
    EXPECT_EQ(effect.effect.x, 4);
    EXPECT_EQ(effect.effect.y, 6);

    auto set = [&](std::int32_t kind, std::vector<std::string> arguments) {
        Bytes b;
        // Action 71 takes the target id as a string, a kind, an argument count and the arguments:
        // kind 1 drives emitting, kind 0 drives loop and kind 2 removes the effect.
        str(b.i32(71), "-3").i32(kind).i32(static_cast<std::int32_t>(arguments.size()));
        for (const auto& a : arguments) str(b, a);
        run(root, b);
    };
    set(1, {"false"});
    EXPECT_FALSE(effect.effect.emitting);
    set(0, {"no"});
    EXPECT_FALSE(effect.effect.loop);
    set(2, {});
    EXPECT_TRUE(effect.effect.removed);
    g->update();
    // One update drops the removed effect from the GUI's list as well as from its panel.
    EXPECT_EQ(g->particles.size(), 1u) << "its panel dropped it and its GUI forgot it";
}

} // namespace
} // namespace bramble::test
