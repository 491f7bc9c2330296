#pragma once
// The one failure of the blit operations: a format (pair) that has no body.

namespace quern::g {

// Throws quern::Exception "NOT IMPLEMENTED" without a report.
[[noreturn]] void not_implemented();

}  // namespace quern::g
