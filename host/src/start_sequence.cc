// Start sequence with its three failure paths, each ending in exit status 101.
#include "start_sequence.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace charlario::host {
namespace {

// Shared by the starting thread and the build thread; the join comes before any read, so the build
// thread's writes are visible.
struct ContextJob {
  // Points at steps.buildContext, which outlives the thread because runStartSequence joins it
  // before returning.
  const std::function<AppContext()>* build;
  std::optional<AppContext> context;
  std::string failure;
};

void* buildOnThread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  pthread_setname_np(pthread_self(), CONTEXT_THREAD_NAME);
  // Nothing may unwind out of a thread's start routine.
  try {
    // If the build throws, context stays empty and failure holds the message; the caller tells the
    // two outcomes apart by context alone.
    job->context.emplace((*job->build)());
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown exception";
  }
  return nullptr;
}

void fail(const std::string& line) noexcept {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

} // namespace

int runStartSequence(const StartSteps& steps) noexcept {
  try {
    ContextJob job{&steps.buildContext, std::nullopt, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t thread{};
    int rc = pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK_BYTES);
    // If setting the stack size fails, no thread is created and it is reported like a failed
    // creation. rc is a pthread error number, not errno, hence strerror(rc).
    if (rc == 0) rc = steps.createThread(&thread, &attr, &buildOnThread, &job);
    // Destroying the attributes does not affect a thread already created with them.
    pthread_attr_destroy(&attr);
    if (rc != 0) {
      fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
      return START_FAILURE_STATUS;
    }
    pthread_join(thread, nullptr);
    if (!job.context) {
      fail("the generated application context panicked during creation: " + job.failure);
      return START_FAILURE_STATUS;
    }

    std::optional<std::string> error;
    try {
      // An exception from runApplication gets the same report as a returned error description.
      error = steps.runApplication(*job.context);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown exception";
    }
    if (error) {
      fail("error while running the application: " + *error);
      return START_FAILURE_STATUS;
    }
    return 0;
  } catch (...) {
    // Only allocation failures can land here.
    fail("error while running the application: out of memory");
    return START_FAILURE_STATUS;
  }
}

} // namespace charlario::host
