/*
 * Assembles each reply in memory, then hands it to stdout whole.
 */
#include "core/output.h"

#include <cstdio>
#include <string>

namespace quendrel {

void sendLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Piped stdout is usually block-buffered; unflushed, a reply could sit unseen.
    std::fflush(stdout);
}

void sendInfo(std::string_view text) {
    std::string line("info string ");
    line += text;
    sendLine(line);
}

}  // namespace quendrel
