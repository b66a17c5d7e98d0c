// Commands that must be answered whatever comes with them or after them: a
// clock that has run out, "quit" or the end of input behind any command,
// "stop" and "isready" during a perft, and answers in the order of the
// commands that asked for them.

#include <algorithm>
#include <chrono>
#include <map>

#include "protocol_fixture.h"
#include "uci/tokens.h"

namespace quendrel::tooling {
namespace {

constexpr const char* PartialMark = " (stopped: partial count)";

// The lines that answer a command, as opposed to the info lines around them.
bool isAnswer(const std::string& line) {
    return line.rfind("bestmove", 0) == 0 || line == "readyok" || line.rfind("Nodes searched", 0) == 0;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every line the engine writes until it closes its output, reading for at
// most timeoutMs in all.
std::vector<std::string> linesUntilClosed(UciProcess& engine, int64_t timeoutMs) {
    std::vector<std::string> lines;
    std::string line;
    const int64_t deadline = nowMs() + timeoutMs;
    while (engine.readLine(line, std::max<int64_t>(deadline - nowMs(), 0)) == ReadStatus::Line) lines.push_back(line);
    return lines;
}

std::vector<std::string> answersAmong(const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    for (const std::string& line : lines)
        if (isAnswer(line)) answers.push_back(line);
    return answers;
}

class CommandProtocol : public Protocol {
protected:
    // The next answer line, skipping info lines; "" when none comes within
    // timeoutMs.
    std::string nextAnswer(int64_t timeoutMs = PromptMs) {
        std::string line;
        const int64_t deadline = nowMs() + timeoutMs;
        while (engine.readLine(line, std::max<int64_t>(deadline - nowMs(), 0)) == ReadStatus::Line) {
            if (isAnswer(line)) return line;
        }
        return "";
    }
};

// A clock at or below zero, a move time at or below zero, or only the
// opponent's clock: the time is gone, and the engine answers at once with a
// legal move instead of searching without a limit.
TEST_F(CommandProtocol, NoTimeLeftForTheMoverAnswersAtOnce) {
    struct Case {
        const char* position;
        std::vector<std::string> moves;
        const char* go;
    };
    const Case cases[] = {
        {"position startpos", {}, "go wtime -1 btime -1 winc 100 binc 100"},
        {"position startpos moves e2e4", {"e2e4"}, "go wtime -1 btime -1 winc 100 binc 100"},
        {"position startpos", {}, "go wtime -2 btime 60000"},
        {"position startpos", {}, "go wtime 0 btime 0"},
        {"position startpos", {}, "go movetime -1"},
        {"position startpos", {}, "go movetime 0"},
        {"position startpos", {}, "go btime 1000"},
        {"position startpos", {}, "go btime 1000 binc 1000 movestogo 10"},
        {"position startpos moves e2e4", {"e2e4"}, "go wtime 1000 winc 1000"},
        {"position startpos", {}, "go depth 40 btime 60000"},
    };
    for (const Case& c : cases) {
        engine.send(c.position);
        engine.send(c.go);
        const std::string move = bestMove(PromptMs);
        EXPECT_TRUE(legalAfter("", c.moves, move)) << c.go << " after " << c.position << ": '" << move << "'";
        if (move.empty()) {
            engine.send("stop");
            bestMove();
        }
        EXPECT_TRUE(linesBeforeReady().empty()) << c.go;
    }
}

// Commands run in the order they come, up to a "quit" or the end of input.
// "quit" ends every search, running or waiting (a waiting one is never
// answered), while a perft and the other commands before it still run. The
// end of input ends at once a search with no end of its own; otherwise the
// searches before the last run to their ends and only the last is cut
// short, and every perft gives its full count. Then the process exits.
TEST_F(CommandProtocol, QuitAndEndOfInputTakeTheirTurn) {
    enum class End { Quit, CloseInput };
    struct Answer {
        const char* text;   // how the answer starts
        int32_t depth = 0;  // a search answer that must come after an iteration of this depth; 0: any
    };
    struct Case {
        std::vector<std::string> commands;  // after "position startpos"
        End end;
        std::vector<Answer> answers;
    };
    const std::string kiwipete = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::vector<std::string> perftScript = {"go perft 5", kiwipete, "go perft 3", "position startpos moves e2e4",
                                                  "go perft 4"};
    const std::vector<Answer> perftCounts = {
        {"Nodes searched: 4865609"}, {"Nodes searched: 97862"}, {"Nodes searched: 405385"}};
    const Case cases[] = {
        // A script of perfts gives every count, with or without "quit".
        {perftScript, End::Quit, perftCounts},
        {perftScript, End::CloseInput, perftCounts},
        {{"go perft 5"}, End::Quit, {{"Nodes searched: 4865609"}}},
        {{"go perft 5"}, End::CloseInput, {{"Nodes searched: 4865609"}}},
        {{"go perft 5", "go depth 3", "go perft 3"}, End::CloseInput,
         {{"Nodes searched: 4865609"}, {"bestmove", 3}, {"Nodes searched: 8902"}}},
        // "quit" ends the running search and drops the waiting ones; an
        // "isready" before it is still answered.
        {{"go infinite", "go depth 1"}, End::Quit, {{"bestmove"}}},
        {{"go ponder", "position startpos", "go"}, End::Quit, {{"bestmove"}}},
        {{"go depth 40", "position startpos moves e2e4", "go depth 40", "isready"}, End::Quit,
         {{"bestmove"}, {"readyok"}}},
        // A script of searches: all but the last searched to their depth.
        {{"go depth 6", "position startpos moves e2e4", "go depth 6", "position startpos moves d2d4", "go depth 6"},
         End::CloseInput, {{"bestmove", 6}, {"bestmove", 6}, {"bestmove"}}},
        {{"go depth 5"}, End::CloseInput, {{"bestmove"}}},
        {{"go depth 40"}, End::CloseInput, {{"bestmove"}}},
        {{"go depth 5", "position startpos moves e2e4", "go depth 40"}, End::CloseInput,
         {{"bestmove", 5}, {"bestmove"}}},
        {{"go mate 2147483647"}, End::CloseInput, {{"bestmove"}}},
        // No end of its own: ended at once, running or waiting.
        {{"go infinite"}, End::CloseInput, {{"bestmove"}}},
        {{"go ponder wtime 100000 btime 100000"}, End::CloseInput, {{"bestmove"}}},
        {{"go"}, End::CloseInput, {{"bestmove"}}},
        {{"go infinite", "go depth 40"}, End::CloseInput, {{"bestmove"}, {"bestmove"}}},
        {{"go depth 4", "go infinite", "go", "go depth 3"}, End::CloseInput,
         {{"bestmove", 4}, {"bestmove"}, {"bestmove"}, {"bestmove", 3}}},
    };
    for (const Case& c : cases) {
        const std::string what = joinTokens(c.commands, 0, c.commands.size()) +
                                 (c.end == End::Quit ? " + quit" : " + end of input");
        UciProcess process(engineCommand());
        ASSERT_TRUE(process.started()) << process.startError();
        process.send("position startpos");
        for (const std::string& command : c.commands) process.send(command);
        if (c.end == End::Quit) {
            process.send("quit");
        } else {
            process.closeInput();
        }
        // Each answer, with the deepest iteration reported since the one before.
        std::vector<std::pair<std::string, int32_t>> answers;
        int32_t deepest = 0;
        for (const std::string& line : linesUntilClosed(process, 3 * AnswerMs)) {
            if (isAnswer(line)) {
                answers.emplace_back(line, deepest);
                deepest = 0;
            } else if (line.rfind("info depth ", 0) == 0 && hasWord(line, "pv")) {
                deepest = std::max(deepest, std::stoi(field(line, "depth")));
            }
        }
        ASSERT_EQ(answers.size(), c.answers.size()) << what;
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].first.rfind(c.answers[i].text, 0), 0u) << what << ": " << answers[i].first;
            if (c.answers[i].depth > 0) {
                EXPECT_EQ(answers[i].second, c.answers[i].depth) << what << ": answer " << i + 1;
            }
        }
        const auto status = process.waitExit(AnswerMs);
        EXPECT_TRUE(status && status->exited && status->code == 0) << what << (status ? "" : ": still running");
    }
}

// A "stop" is owed its answer before anything after it is answered; a
// "ponderhit" or an "isready" alone ends nothing, so the "isready" is
// answered while the command goes on. The lines come right behind the
// "go", while the search is still being set up. A "stop" sent after a
// later "go" belongs to that one, and the lines between wait for it.
TEST_F(CommandProtocol, AnswersComeInTheOrderOfTheCommands) {
    struct Case {
        const char* go;
        std::vector<std::string> then;
        const char* first;           // the first answer
        const char* second;          // the next one, after a "stop" sent once the first has come
        const char* third = nullptr;  // one more, owed to the lines of the case alone
    };
    const Case cases[] = {
        {"go infinite", {"stop", "isready"}, "bestmove", "readyok"},
        // A ponder miss, as Scid sends it.
        {"go ponder wtime 100000 btime 100000", {"stop", "isready"}, "bestmove", "readyok"},
        {"go depth 40", {"stop", "isready"}, "bestmove", "readyok"},
        {"go mate 2147483647", {"stop", "isready"}, "bestmove", "readyok"},
        {"go perft 9", {"stop", "isready"}, "Nodes searched", "readyok"},
        {"go infinite", {"isready"}, "readyok", "bestmove"},
        {"go ponder wtime 100000 btime 100000", {"ponderhit", "isready"}, "readyok", "bestmove"},
        {"go perft 9", {"isready"}, "readyok", "Nodes searched"},
        // The second "stop" ends the second search, which the position
        // between them sets up; spent on the first, it would leave the
        // second running past the "isready".
        {"go infinite",
         {"stop", std::string("position fen ") + SingleReplyFen, "go infinite", "stop", "isready"},
         "bestmove",
         "bestmove a1b2",
         "readyok"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.go) + ", " + joinTokens(c.then, 0, c.then.size());
        engine.send("position startpos");
        engine.send(c.go);
        for (const std::string& line : c.then) engine.send(line);
        const std::string first = nextAnswer();
        EXPECT_EQ(first.rfind(c.first, 0), 0u) << what << ": '" << first << "'";
        engine.send("stop");
        const std::string second = nextAnswer();
        EXPECT_EQ(second.rfind(c.second, 0), 0u) << what << ": '" << second << "'";
        if (c.third) {
            const std::string third = nextAnswer();
            EXPECT_EQ(third.rfind(c.third, 0), 0u) << what << ": '" << third << "'";
        }
        EXPECT_TRUE(answersAmong(linesBeforeReady()).empty()) << what << ": a second answer";
    }
}

// A stopped perft lists the root moves it counted in full, then a total
// marked as partial; the next count is whole again.
TEST_F(CommandProtocol, StoppedPerftGivesItsCountSoFarMarkedAsPartial) {
    // The start position's divide at depth 7.
    const std::map<std::string, uint64_t> divide = {
        {"a2a3", 106743106}, {"b2b3", 133233975}, {"c2c3", 144074944}, {"d2d3", 227598692},
        {"e2e3", 306138410}, {"f2f3", 102021008}, {"g2g3", 135987651}, {"h2h3", 106678423},
        {"a2a4", 137077337}, {"b2b4", 134087476}, {"c2c4", 157756443}, {"d2d4", 269605599},
        {"e2e4", 309478263}, {"f2f4", 119614841}, {"g2g4", 130293018}, {"h2h4", 138495290},
        {"b1a3", 120142144}, {"b1c3", 148527161}, {"g1f3", 147678554}, {"g1h3", 120669525},
    };
    engine.send("position startpos");

    // Stopped at once: no root move is done, but leaves have been counted.
    engine.send("go perft 9");
    engine.send("stop");
    std::vector<std::string> lines;
    ASSERT_TRUE(engine.waitFor("Nodes searched", PromptMs, &lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    const std::string& total = lines[1];
    ASSERT_GT(total.size(), std::string(PartialMark).size());
    EXPECT_EQ(total.substr(total.size() - std::string(PartialMark).size()), PartialMark) << total;
    EXPECT_GT(std::stoull(total.substr(std::string("Nodes searched: ").size())), 0u) << total;

    // Stopped once the first root move is counted.
    engine.send("go perft 7");
    const std::string firstMove = nextLine(AnswerMs * 6);
    engine.send("stop");
    lines = {firstMove};
    ASSERT_TRUE(engine.waitFor("Nodes searched", PromptMs, &lines)) << firstMove;
    ASSERT_GE(lines.size(), 3u);
    uint64_t listed = 0;
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        const std::vector<std::string> words = splitTokens(lines[i]);
        ASSERT_EQ(words.size(), 2u) << lines[i];
        const std::string move = words[0].substr(0, words[0].size() - 1);
        ASSERT_TRUE(divide.count(move)) << lines[i];
        EXPECT_EQ(std::stoull(words[1]), divide.at(move)) << lines[i];
        listed += std::stoull(words[1]);
    }
    EXPECT_EQ(lines[lines.size() - 2], "");
    const std::string last = lines.back();
    EXPECT_EQ(last.substr(last.size() - std::string(PartialMark).size()), PartialMark) << last;
    EXPECT_GE(std::stoull(last.substr(std::string("Nodes searched: ").size())), listed) << last;
    EXPECT_LT(lines.size() - 2, divide.size()) << "the count was not stopped";

    EXPECT_TRUE(linesBeforeReady().empty());
    engine.send("go perft 2");
    EXPECT_EQ(engine.waitFor("Nodes searched", AnswerMs).value_or(""), "Nodes searched: 400");
}

}  // namespace
}  // namespace quendrel::tooling
