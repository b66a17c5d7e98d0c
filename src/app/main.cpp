/*
 * Prepares output first, then runs a tool if given arguments, otherwise the engine.
 */
#include "app/engine.h"
#include "app/tools.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    quendrel::platform::prepareOutput();
    if (argc > 1) return quendrel::runTool(argc, argv);
    return quendrel::runEngine();
}
