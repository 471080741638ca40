#pragma once
// A game for checking the tool's descriptions against the engine's own readers: a headless backend,
// a console and a data manager with two resolutions (the second current), and records written from
// JSON opened as engine streams.

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "schema.h"
#include "support/headless.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <memory>

namespace bramble::test {

class EngineGameTest : public ::testing::Test {
protected:
    EngineGameTest() {
        console.setLogPath(temp.file("Console.txt"));
        singletons().console = &console;
        content = std::make_unique<Data>(temp.path().string() + "/");
        content->resolutions.resize(2);
        content->currentResolution = 1;
        singletons().data = content.get();
        context.resolutionCount = 2;
    }
    ~EngineGameTest() override { singletons() = Singletons{}; }

    std::unique_ptr<FileStream> streamOf(const tool::RecordType& type, const tool::Json& value) {
        return FileStream::openRead(temp.write("record.bin", tool::encodeRecordBytes(type, value, context)));
    }

    // A level written from JSON, checked to read back as the same JSON, opened as an engine stream.
    std::unique_ptr<FileStream> levelStream(const tool::Json& level) {
        const tool::Bytes bytes = tool::encodeRecordBytes(tool::records::level, level, context);
        EXPECT_EQ(tool::decodeRecordBytes(tool::records::level, tool::ByteReader(bytes, "level"), context),
                  level);
        return FileStream::openRead(temp.write("level.bin", bytes));
    }

    HeadlessScope backend = installHeadless();
    TempFolder temp;
    Console console;
    std::unique_ptr<Data> content;
    tool::CodecContext context;
};

} // namespace bramble::test
