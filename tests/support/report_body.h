// The plugin file report's body: from the two empty lines before the first
// category heading to the end. Tests of the listing and the summary compare
// this part only, so they hold whatever header precedes it.
#pragma once

#include <string>

namespace e2e {

// The body of the report, or "(no body) " and the whole report when the
// first heading is missing, so that a failed comparison shows what came.
std::string ReportBody(const std::string& report);

// The part of text from the first occurrence of from up to (not including)
// the first occurrence of to after it, or to the end when to is empty or
// missing; "(missing) " and text when from is not found.
std::string Section(const std::string& text, const std::string& from, const std::string& to);

}  // namespace e2e
