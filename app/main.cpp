// sushiya: the program. Parses the command line, opens the store and the
// content, and runs the game in a window or headless.


#include "app/Options.h"
#include "app/Session.h"

int main(int argc, char** argv) {
    app::Options options;
    if (auto rc = app::ParseOptions(argc, argv, options)) return *rc;
    return app::RunSession(options, argv[0]);
}
