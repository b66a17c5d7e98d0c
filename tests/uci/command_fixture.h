#pragma once
// An engine built once per test: the start-up tables and a fresh Engine of
// its own, transposition table included, with commands run in-process and
// their output captured.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine.h"
#include "search/context.h"
#include "uci/uci.h"

namespace quendrel {

class CommandTest : public testing::Test {
protected:
    static void SetUpTestSuite() { initTables(); }
    void SetUp() override {
        engine = std::make_unique<Engine>();
        resetEngine(*engine, true);
    }

    // Runs one command line; returns what it wrote.
    std::string run(const std::string& line) {
        testing::internal::CaptureStdout();
        handleCommand(*engine, line);
        return testing::internal::GetCapturedStdout();
    }

    std::string fen() const { return toFen(engine->position); }

    std::unique_ptr<Engine> engine;
};

}  // namespace quendrel
