#pragma once
// An engine built once per test: tables, transposition table and a fresh
// context, with commands run in-process and their output captured.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine.h"
#include "search/context.h"
#include "search/tt.h"
#include "uci/uci.h"

namespace quendrel {

class CommandTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        initTables();
        if (transpositionTable.slots == nullptr) allocateHash();
    }
    void SetUp() override {
        ctx = std::make_unique<Worker>();
        resetSession(true);
        resetEngineOptions();
        setStartPosition(ctx->position);
    }

    // Runs one command line; returns what it wrote.
    std::string run(const std::string& line) {
        testing::internal::CaptureStdout();
        handleCommand(*ctx, line);
        return testing::internal::GetCapturedStdout();
    }

    std::string fen() const { return toFen(ctx->position); }

    std::unique_ptr<Worker> ctx;
};

}  // namespace quendrel
