// bramble: make, inspect and run BrambleEngine content.
#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
    CLI::App app{"bramble: make, inspect and run BrambleEngine content"};
    app.require_subcommand(0, 1);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
