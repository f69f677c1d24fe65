// A long test prints thousands of lines (a server child's output among them),
// and a CI log keeps only the head and the tail of a failing test's output:
// the failure messages, printed where they happened, fall in the part that is
// cut. Every failure is printed once more when the run ends, in the tail.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

class FailureRecap : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override {
        current = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::string where = result.file_name() == nullptr ? std::string("(unknown file)") : result.file_name();
        if (result.line_number() >= 0) where += ":" + std::to_string(result.line_number());
        // Some messages carry a whole log; its start and end tell what failed.
        std::string text = result.summary();
        if (text.size() > 2000) text = text.substr(0, 1200) + " [...] " + text.substr(text.size() - 600);
        failures.push_back(current + " at " + where + ": " + text);
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        if (failures.empty()) return;
        std::cout << "\nThe failures of this run, again:\n";
        for (const std::string& failure : failures) std::cout << "  " << failure << "\n";
        std::cout.flush();
    }

private:
    std::string current;
    std::vector<std::string> failures;
};

// The listeners are set up before main runs the tests; gtest owns the listener.
const bool recapRegistered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FailureRecap);
    return true;
}();

} // namespace
