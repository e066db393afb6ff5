#pragma once
// A processor over the text streams of tests, set up as the program sets one up.

#include "ondrel/lib.h"
#include "ondrel/platform/test_streams.h"

namespace ondrel {

/// Sets `processor` up over `in` and `out` as the program does.
inline void connectStreams(Ondrel& processor, InputStream& in, OutputStream& out) {
  processor.setInputStream(&in);
  processor.setOutputStream(&out);
  processor.prepareStreams();
}

}  // namespace ondrel
