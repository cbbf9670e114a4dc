// The start sequence: the context thread, and each start failure with its message and exit status 101.
#include "start_sequence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "test_table.h"

namespace charlario::host {
namespace {

AppContext goodContext() {
  return buildAppContext(testing::shippedShapeTable().span(), "");
}

// Has pthread_create's signature but starts nothing and returns EAGAIN, driving the sequence into
// its thread-creation failure.
int failingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
  return EAGAIN;
}

// buildContext records, from inside, whether it runs off the main thread, its stack size and its
// name. pthread_getname_np needs 16 bytes, the Linux limit including the terminator. The stack may
// exceed the requested size by up to 1 MiB. runApplication must then run on the main thread with
// that context, and a nullopt result gives 0.
TEST(StartSequence, BuildsTheContextOnAThreadWithAn8MiBStackAndRunsOnTheMainThread) {
  const pthread_t mainThread = pthread_self();
  std::size_t stackBytes = 0;
  std::string threadName;
  bool builtElsewhere = false;
  bool ranOnMain = false;
  std::string startUrl;

  StartSteps steps;
  steps.buildContext = [&] {
    builtElsewhere = !pthread_equal(pthread_self(), mainThread);
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stackBytes);
    pthread_attr_destroy(&attr);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    threadName = name;
    return goodContext();
  };
  steps.runApplication = [&](AppContext& context) -> std::optional<std::string> {
    ranOnMain = pthread_equal(pthread_self(), mainThread);
    startUrl = context.startUrl;
    return std::nullopt;
  };
  EXPECT_EQ(runStartSequence(steps), 0);
  EXPECT_TRUE(builtElsewhere);
  EXPECT_GE(stackBytes, CONTEXT_THREAD_STACK_BYTES);
  EXPECT_LT(stackBytes, CONTEXT_THREAD_STACK_BYTES + 1024 * 1024);
  EXPECT_EQ(threadName, CONTEXT_THREAD_NAME);
  EXPECT_NE(threadName.find("context"), std::string::npos);
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(startUrl, "charlario://app/index.html");
}

// EXPECT_EXIT runs the sequence in a child process, passes its return to exit, and matches stderr.
// The failure reason after the colon must be non-empty.
TEST(StartSequenceDeathTest, ThreadThatCannotBeCreated) {
  StartSteps steps;
  steps.buildContext = goodContext;
  steps.runApplication = [](AppContext&) -> std::optional<std::string> { return std::nullopt; };
  steps.createThread = failingCreate;
  EXPECT_EXIT(std::exit(runStartSequence(steps)), ::testing::ExitedWithCode(101),
              "^unable to create thread with 8MiB stack: .+\n$");
}

// A std::exception's what() is appended to the panic message.
TEST(StartSequenceDeathTest, ContextThatFailsToBuild) {
  StartSteps steps;
  steps.buildContext = []() -> AppContext { throw std::runtime_error("no table"); };
  bool ran = false;
  steps.runApplication = [&](AppContext&) -> std::optional<std::string> {
    ran = true;
    return std::nullopt;
  };
  EXPECT_EXIT(std::exit(runStartSequence(steps)), ::testing::ExitedWithCode(101),
              "^the generated application context panicked during creation: no table\n$");
  EXPECT_FALSE(ran);
}

// buildAppContext refuses a table with no /index.html, and that refusal surfaces as the same
// creation panic.
TEST(StartSequenceDeathTest, ContextWithoutAPage) {
  StartSteps steps;
  steps.buildContext = [] {
    const testing::TestTable noPage{{"/app.js", "x"}};
    return buildAppContext(noPage.span(), "");
  };
  steps.runApplication = [](AppContext&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EXIT(std::exit(runStartSequence(steps)), ::testing::ExitedWithCode(101),
              "panicked during creation: the embedded file table holds no /index.html");
}

// Exceptions not derived from std::exception are reported as "unknown exception".
TEST(StartSequenceDeathTest, ContextThatThrowsAnythingElse) {
  StartSteps steps;
  steps.buildContext = []() -> AppContext { throw 42; };
  steps.runApplication = [](AppContext&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EXIT(std::exit(runStartSequence(steps)), ::testing::ExitedWithCode(101),
              "^the generated application context panicked during creation: unknown exception\n$");
}

// A returned error string and a thrown exception both end with 101 and the same prefix.
TEST(StartSequenceDeathTest, ApplicationThatFailsToRun) {
  StartSteps steps;
  steps.buildContext = goodContext;
  steps.runApplication = [](AppContext&) -> std::optional<std::string> { return "cannot open display: :99"; };
  EXPECT_EXIT(std::exit(runStartSequence(steps)), ::testing::ExitedWithCode(101),
              "^error while running the application: cannot open display: :99\n$");
}

TEST(StartSequenceDeathTest, ApplicationThatThrows) {
  StartSteps steps;
  steps.buildContext = goodContext;
  steps.runApplication = [](AppContext&) -> std::optional<std::string> { throw std::runtime_error("boom"); };
  EXPECT_EXIT(std::exit(runStartSequence(steps)), ::testing::ExitedWithCode(101),
              "^error while running the application: boom\n$");
}

// A normal end must exit 0 and write nothing to stderr.
TEST(StartSequenceDeathTest, NormalEndExitsZeroAndPrintsNothing) {
  StartSteps steps;
  steps.buildContext = goodContext;
  steps.runApplication = [](AppContext&) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EXIT(std::exit(runStartSequence(steps)), ::testing::ExitedWithCode(0), "^$");
}

} // namespace
} // namespace charlario::host
