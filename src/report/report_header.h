// The opening twelve lines of the plugin file report.
#pragma once

// Gathers the Windows version, memory, stamp and host version and writes the
// header to reportPath, replacing whatever the file held.
void WriteReportHeader(const char* reportPath, const char* hostPath);
