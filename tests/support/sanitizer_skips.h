#pragma once
// Tests that cannot run under a sanitizer skip themselves and name it.

#include <gtest/gtest.h>

#include <string_view>

// A sanitizer reserves terabytes of address space at start: no cap of a few hundred
// megabytes lets such a process begin.
#ifdef SORVANE_SANITIZER
#define SKIP_UNDER_SANITIZER() \
  GTEST_SKIP() << "the address space cannot be capped under " SORVANE_SANITIZER " sanitizers"
// Qt's window library is not built for ThreadSanitizer.
#define SKIP_UNDER_THREAD_SANITIZER()                                                     \
  if (std::string_view(SORVANE_SANITIZER).find("thread") != std::string_view::npos) \
  GTEST_SKIP() << "these runs load Qt's window library, which is not built for ThreadSanitizer"
#else
#define SKIP_UNDER_SANITIZER() static_cast<void>(0)
#define SKIP_UNDER_THREAD_SANITIZER() static_cast<void>(0)
#endif
