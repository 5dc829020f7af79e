// The browser build is one static program: the front-end is linked in.

#include "app/FrontEndModule.h"

namespace app {

const FrontEnd* LoadFrontEnd(std::string&) { return sushiya_front_end(); }

}  // namespace app
