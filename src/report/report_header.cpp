#include "report/report_header.h"

void WriteReportHeader(const char*, const char*)
{
}
