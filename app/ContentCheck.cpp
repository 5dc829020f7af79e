/*
 * Runs the content checker over one folder, prints each problem as "where: what", and turns an
 * empty list into exit code 0, a longer one into 2.
 */
#include "app/ContentCheck.h"

#include <cstdio>
#include <vector>

namespace app {

int RunContentCheck(const std::filesystem::path& contentDir) {
    std::vector<ContentProblem> problems = CheckContent(contentDir);
    for (const ContentProblem& p : problems) std::printf("%s: %s\n", p.where.c_str(), p.what.c_str());
    if (problems.empty()) {
        std::printf("%s: content is clean\n", contentDir.string().c_str());
        return 0;
    }
    std::printf("%zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return 2;
}

}  // namespace app
