#include "game/core/Problems.h"

#include <cstdio>

namespace game {

namespace {
ProblemLog* innermost = nullptr;
}  // namespace

void ReportProblem(std::string_view line) {
    std::fprintf(stderr, "sushiya: %.*s\n", static_cast<int>(line.size()), line.data());
    for (ProblemLog* log = innermost; log; log = log->outer) log->lines.emplace_back(line);
}

ProblemLog::ProblemLog() : outer(innermost) { innermost = this; }

ProblemLog::~ProblemLog() {
    // Logs close in the reverse order they opened (they live on the stack).
    innermost = outer;
}

std::size_t ProblemLog::Count(std::string_view part) const {
    std::size_t n = 0;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace game
