// Tasks run side by side: every one runs to its end, and which failure is reported does not
// depend on which thread happened to fail first.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

TEST(RunTogether, EveryTaskRunsOnceAndTheFirstListedFailureIsReported) {
  struct Case {
    std::set<int> failing;
    std::string reported;  // "" when nothing is thrown
  };
  const Case cases[] = {
      {{}, ""}, {{3}, "3"}, {{1, 3}, "1"}, {{0, 1, 2, 3}, "0"}, {{2, 3}, "2"},
  };
  for (const Case& c : cases) {
    std::atomic<int> runs[4] = {};
    std::vector<std::function<void()>> tasks;
    for (int i = 0; i < 4; ++i) {
      tasks.push_back([&, i] {
        ++runs[i];
        if (c.failing.count(i)) throw std::runtime_error(std::to_string(i));
      });
    }
    std::string reported;
    try {
      platform::RunTogether(tasks);
    } catch (const std::runtime_error& e) {
      reported = e.what();
    }
    EXPECT_EQ(reported, c.reported) << "failing tasks: " << c.failing.size();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
  }
}

TEST(RunTogether, NoTasksIsNothingToDo) {
  EXPECT_NO_THROW(platform::RunTogether({}));
}

}  // namespace
