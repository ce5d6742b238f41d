// The exe itself carries no NX-compatible mark, so its DEP is the system
// policy's for an unmarked exe: off under OptIn, the client default, as for
// an unmarked player. A marked player runs with DEP on, and so then does the
// worker, from before its first plug-in. Under AlwaysOn or OptOut Windows
// gives both the same and SetProcessDEPPolicy fails, which changes nothing.
#include "guard/worker_setup.h"

#include "output/format_bounded.h"
#include "probes/program_folder.h"
#include "probes/system_function.h"

void TurnOffErrorReportingUi(WerSetFlagsFunction werSetFlags)
{
    if (werSetFlags)
        werSetFlags(kWerFaultReportingNoUi);
}

void MatchHostDep(const PeHeaders* host, SetProcessDepPolicyFunction setProcessDepPolicy)
{
    if (host && (host->dllCharacteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT) &&
        setProcessDepPolicy)
        setProcessDepPolicy(kProcessDepEnable);
}

void SetUpWorker()
{
    TurnOffErrorReportingUi((WerSetFlagsFunction)KernelFunction("WerSetFlags"));

    char hostPath[MAX_PATH];
    FormatBounded(hostPath, MAX_PATH, "%s\\winamp.exe", GetProgramFolder());
    PeHeaders host;
    MatchHostDep(ReadPeHeaders(hostPath, &host) ? &host : NULL,
                 (SetProcessDepPolicyFunction)KernelFunction("SetProcessDEPPolicy"));
}
