#include "support/install_layout.h"

#include "support/e2e.h"
#include "support/expected_texts.h"

namespace e2e {

const Folder kInput = {"plugins", "in_", ".dll"};
const Folder kOutput = {"plugins", "out_", ".dll"};
const Folder kVisualisation = {"plugins", "vis_", ".dll"};
const Folder kDsp = {"plugins", "dsp_", ".dll"};
const Folder kGeneral = {"plugins", "gen_", ".dll"};
const Folder kMediaLibrary = {"plugins", "ml_", ".dll"};
const Folder kSystem = {"system", "", ".w5s"};
const Folder kRoot = {"", "", ".dll"};
const Folder kGracenote = {"plugins\\gracenote", "gn_", ".dll"};
const Folder kAllFolders[9] = {kInput,        kOutput, kVisualisation, kDsp,      kGeneral,
                               kMediaLibrary, kSystem, kRoot,          kGracenote};

std::string MakeInputInstall(const std::string& name, const std::vector<Plugin>& plugins,
                             bool withHost)
{
    std::string install = MakeInstall(name);
    if (withHost)
        CopyFixture("host_plain.exe", install + "\\winamp.exe");
    MakeDir(install + "\\Plugins");
    for (const Plugin& plugin : plugins)
        CopyFixture(plugin.fixture, install + "\\Plugins\\" + plugin.name);
    return install;
}

std::string FileName(const Folder& folder, const char* stem)
{
    return std::string(folder.prefix) + stem + folder.extension;
}

std::string PathIn(const std::string& install, const Folder& folder, const std::string& name)
{
    return *folder.path ? install + "\\" + folder.path + "\\" + name : install + "\\" + name;
}

RunOptions ShortLimits()
{
    RunOptions options;
    options.timeLimitMs = kTimeLimitMs;
    options.finishGraceMs = kFinishGraceMs;
    return options;
}

CaseRuns RunBadThenStandIns(const std::string& install,
                            const std::function<void(bool standIn)>& layOut,
                            const RunOptions& options)
{
    CaseRuns runs;
    layOut(false);
    runs.bad = RunKelvane(install, options);
    layOut(true);
    runs.clean = RunKelvane(install, options);
    return runs;
}

}  // namespace e2e
