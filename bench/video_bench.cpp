// A 640 × 480 Theora film decoded, converted to BGRA and drawn as one quad on the headless device,
// one picture per iteration: the pictures per second one core sustains. The headless clock is
// virtual, so the wait for each picture's time costs nothing.
#include "film.h"
#include "platform/video.h"
#include "system/graphics.h"
#include "system/headless/headless_backend.h"
#include "system/window.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace bramble;

constexpr int kWidth = 640, kHeight = 480, kFrames = 50, kFps = 25;

// Moving soft gradients with a sharp square: smooth areas and edges, as in a cut-scene.
std::string writeFilm() {
    tool::FilmSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.framesPerSecond = kFps;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* p = picture.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
                const bool square = std::abs(x - 100 - f * 8) < 60 && std::abs(y - 240) < 60;
                p[0] = square ? 250 : static_cast<std::uint8_t>((x + f * 5) % 256);
                p[1] = square ? 220 : static_cast<std::uint8_t>((y * 2 + f) % 256);
                p[2] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + y + f * 10) * 0.02));
                p[3] = 255;
            }
        spec.frames.push_back(std::move(picture));
    }
    const auto path = std::filesystem::temp_directory_path() / "bramble_video_bench.ogv";
    const std::vector<std::uint8_t> bytes = tool::encodeFilm(spec);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

void decodeAndDraw(benchmark::State& state) {
    const std::string path = writeFilm();
    sys::HeadlessConfig config;
    config.clientWidth = kWidth;
    config.clientHeight = kHeight;
    sys::ScopedBackend backend(sys::makeHeadlessBackend(config));
    sys::windows().createWindow(u"Bench", 0, 0, kWidth, kHeight);
    auto& device = sys::graphics();
    device.create({});
    device.setTransform(sys::TransformKind::Projection, sys::matrixOrthoLH(kWidth, kHeight, 0, 1));
    device.setTransform(sys::TransformKind::World, sys::matrixScaling(1, -1, 1));
    device.setLinearFilter(true);

    auto video = std::make_unique<Video>();
    std::int64_t pictures = 0;
    for (auto _ : state) {
        if (!video->playing()) {
            state.PauseTiming();
            video = std::make_unique<Video>();
            if (!video->openFile(path)) {
                state.SkipWithError("the film does not open");
                break;
            }
            state.ResumeTiming();
        }
        video->update();
        video->draw();
        ++pictures;
    }
    state.SetItemsProcessed(pictures);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(decodeAndDraw)->Unit(benchmark::kMillisecond);

} // namespace
