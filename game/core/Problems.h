#pragma once
// One channel for the problems the game layer finds in content, in the save
// and at run time: each line goes to stderr as "sushiya: <line>" and into
// every ProblemLog that is open, so a test can read what was said without
// capturing the process's stderr.

#include <string>
#include <string_view>
#include <vector>

namespace game {

/// Says one problem: what is wrong and where, in a line a person can act on.
void ReportProblem(std::string_view line);

/// While alive, collects every line reported on the game thread (nesting allowed).
class ProblemLog {
public:
    ProblemLog();
    ~ProblemLog();
    ProblemLog(const ProblemLog&) = delete;
    ProblemLog& operator=(const ProblemLog&) = delete;

    /// Lines reported since this log opened, oldest first.
    const std::vector<std::string>& Lines() const { return lines; }
    /// How many lines contain `part`.
    std::size_t Count(std::string_view part) const;

private:
    friend void ReportProblem(std::string_view line);
    std::vector<std::string> lines;
    ProblemLog* outer = nullptr;
};

}  // namespace game
