#include "support/report_body.h"

namespace e2e {

std::string Section(const std::string& text, const std::string& from, const std::string& to)
{
    size_t start = text.find(from);
    if (start == std::string::npos)
        return "(missing) " + text;
    size_t end = to.empty() ? std::string::npos : text.find(to, start + from.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string ReportBody(const std::string& report)
{
    const std::string firstHeading = "\r\n\r\n<< Input plugins >>\r\n";
    size_t start = report.find(firstHeading);
    if (start == std::string::npos)
        return "(no body) " + report;
    return report.substr(start);
}

}  // namespace e2e
