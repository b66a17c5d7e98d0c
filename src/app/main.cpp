#include "app/engine.h"
#include "app/tools.h"

int main(int argc, char** argv) {
    if (argc > 1) return quendrel::runTool(argc, argv);
    return quendrel::runEngine();
}
