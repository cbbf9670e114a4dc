// The start sequence: build the context on its own thread, then run the shell on the main thread.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app_context.h"

namespace charlario::host {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;
/// Name of the context-creation thread (at most 15 bytes, the system's limit).
inline constexpr char CONTEXT_THREAD_NAME[] = "context-create";
/// Exit status of every start failure.
inline constexpr int START_FAILURE_STATUS = 101;

/// pthread_create's signature; tests pass one that fails.
using ThreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct StartSteps {
  /// Builds the context on the context-creation thread; any exception is a failed creation.
  std::function<AppContext()> buildContext;
  /// Runs the shell's event loop on the calling (main) thread until the application ends; returns the
  /// description of a failure to run, or no value.
  std::function<std::optional<std::string>(AppContext&)> runApplication;
  ThreadCreateFn createThread = &pthread_create;
};

/// Runs the steps in order. Returns 0 when the application ended normally; otherwise writes one line to
/// standard error ("unable to create thread with 8MiB stack: …", "the generated application context panicked
/// during creation: …" or "error while running the application: …") and returns START_FAILURE_STATUS.
int runStartSequence(const StartSteps& steps) noexcept;

} // namespace charlario::host
