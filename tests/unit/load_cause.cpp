// Why a load failed, worked out over made-up folders: the search record's
// two calls are test doubles over a table of files and of modules "already
// in the process", so the search order, the API-set rule and the cases that
// Wine never produces (127: Wine binds a missing export to a stub and the
// load succeeds) are shown here. The codes and the cause texts stand for
// Windows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "problems/load_cause.h"
#include "probes/dll_search.h"
#include "support/pe_builder.h"

using namespace e2e;

namespace {

std::map<std::string, std::string> gFiles;  // lower-case path -> bytes
std::set<std::string> gLoaded;              // lower-case module names
int gOpens;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
    return text;
}

bool FakeLoaded(const char* name, char* path)
{
    if (!gLoaded.count(Lower(name)))
        return false;
    lstrcpynA(path, (std::string("c:\\loaded\\") + name).c_str(), MAX_PATH);
    return true;
}

bool FakeOpen(const char* path, FileImage* image)
{
    ++gOpens;
    auto file = gFiles.find(Lower(path));
    if (file == gFiles.end())
        return false;
    image->bytes = (const BYTE*)file->second.data();
    image->size = (DWORD)file->second.size();
    image->mapping = NULL;
    return true;
}

// exe folder, system, 16-bit system, Windows, current, one PATH folder.
DllSearch FakeSearch(bool apiSets = true)
{
    DllSearch search = {};
    search.findLoadedModule = FakeLoaded;
    search.openImage = FakeOpen;
    const char* folders[] = {"c:\\player", "c:\\windows\\system32", "c:\\windows\\system",
                             "c:\\windows", "c:\\current", "c:\\onpath"};
    for (const char* folder : folders)
        search.folders[search.folderCount++] = folder;
    search.apiSetsBuiltIn = apiSets;
    return search;
}

void Put(const std::string& path, const BuiltDll& dll)
{
    gFiles[Lower(path)] = BuildDll(dll);
}

BuiltDll Importing(std::vector<BuiltImport> imports)
{
    BuiltDll dll;
    dll.imports = imports;
    return dll;
}

BuiltDll Exporting(std::vector<BuiltExport> exports)
{
    BuiltDll dll;
    dll.exports = exports;
    return dll;
}

const char kPlugin[] = "c:\\player\\plugins\\in_x.dll";

std::string CauseOf(DWORD code, const DllSearch& search)
{
    char cause[1024];
    FindLoadCause(&search, kPlugin, code, cause, sizeof cause);
    return cause;
}

class LoadCause : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFiles.clear();
        gLoaded.clear();
        gOpens = 0;
    }
};

TEST_F(LoadCause, MissingDllsWithTheirChainsEachOnce)
{
    // in_x imports helper (exe folder) and gone; helper imports gone too and
    // deep.dll in PATH, which imports msvcr71.dll, found nowhere.
    Put(kPlugin, Importing({{"helper.dll", {"H"}}, {"GONE.dll", {"G"}}}));
    Put("c:\\player\\helper.dll", Importing({{"gone.dll", {"G"}}, {"deep.dll", {"D"}}}));
    Put("c:\\onpath\\deep.dll", Importing({{"msvcr71.dll", {"printf"}}}));
    EXPECT_EQ(CauseOf(126, FakeSearch()),
              "in_x.dll needs helper.dll, which needs gone.dll, which is missing; in_x.dll needs "
              "helper.dll, which needs deep.dll, which needs msvcr71.dll, which is missing.");
}

TEST_F(LoadCause, SearchOrderAndWhatCountsAsFound)
{
    struct Case {
        const char* where;  // the only place the imported DLL is
        bool loaded;        // or a module of that name is in the process
        bool found;
    } cases[] = {
        {"c:\\player\\dep.dll", false, true},
        {"c:\\windows\\system32\\dep.dll", false, true},
        {"c:\\windows\\system\\dep.dll", false, true},
        {"c:\\windows\\dep.dll", false, true},
        {"c:\\current\\dep.dll", false, true},
        {"c:\\onpath\\dep.dll", false, true},
        // The plug-in's own folder is not searched for a DLL loaded by its full path.
        {"c:\\player\\plugins\\dep.dll", false, false},
        {"c:\\elsewhere\\dep.dll", false, false},
        {"", true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        Put(kPlugin, Importing({{"dep.dll", {"F"}}}));
        if (*c.where)
            Put(c.where, Importing({{"never.dll", {"F"}}}));
        if (c.loaded)
            gLoaded.insert("dep.dll");
        std::string cause = CauseOf(126, FakeSearch());
        std::string expected = c.found ? "" : "in_x.dll needs dep.dll, which is missing.";
        if (c.found && *c.where)
            expected = "in_x.dll needs dep.dll, which needs never.dll, which is missing.";
        EXPECT_EQ(cause, expected) << c.where;
    }
}

TEST_F(LoadCause, ApiSetNamesAreWindowsOwnFromWindows7On)
{
    EXPECT_FALSE(AreApiSetsBuiltIn(5, 1));
    EXPECT_FALSE(AreApiSetsBuiltIn(6, 0));
    EXPECT_TRUE(AreApiSetsBuiltIn(6, 1));
    EXPECT_TRUE(AreApiSetsBuiltIn(6, 2));
    EXPECT_TRUE(AreApiSetsBuiltIn(10, 0));
    EXPECT_TRUE(IsApiSetName("api-ms-win-crt-runtime-l1-1-0.dll"));
    EXPECT_TRUE(IsApiSetName("API-MS-Win-Core-Synch-l1-2-0.dll"));
    EXPECT_TRUE(IsApiSetName("ext-ms-win-ntuser-window-l1-1-0.dll"));
    EXPECT_FALSE(IsApiSetName("api-ms.dll"));
    EXPECT_FALSE(IsApiSetName("myapi-ms-win-x.dll"));

    Put(kPlugin, Importing({{"api-ms-win-crt-runtime-l1-1-0.dll", {"_initterm"}}}));
    EXPECT_EQ(CauseOf(126, FakeSearch(true)), "");
    EXPECT_EQ(CauseOf(126, FakeSearch(false)),
              "in_x.dll needs api-ms-win-crt-runtime-l1-1-0.dll, which is missing.");
}

TEST_F(LoadCause, DelayLoadedDllsAreNoCause)
{
    BuiltDll plugin;
    plugin.delayLoaded = "gone.dll";
    Put(kPlugin, plugin);
    EXPECT_EQ(CauseOf(126, FakeSearch()), "");
}

// Under Windows a missing export fails the load with 127; Wine binds it to
// a stub and the load succeeds, so only this seam shows the path.
TEST_F(LoadCause, MissingFunctionsByNameOrdinalAndThroughForwarders)
{
    Put(kPlugin, Importing({{"lib.dll", {"Present", "Absent", "#9", "Forwarded", "ToNowhere"}},
                            {"other.dll", {"Fine"}}}));
    Put("c:\\player\\lib.dll", Exporting({{"Absent2", ""},
                                          {"Forwarded", "target.Real"},
                                          {"Present", ""},
                                          {"ToNowhere", "nowhere.Thing"}}));
    Put("c:\\windows\\system32\\target.dll", Exporting({{"Other", ""}}));
    Put("c:\\windows\\system32\\other.dll", Exporting({{"Fine", ""}}));
    EXPECT_EQ(CauseOf(127, FakeSearch()),
              "in_x.dll needs lib.dll, which lacks Absent; in_x.dll needs lib.dll, which lacks "
              "ordinal 9; in_x.dll needs lib.dll, which needs target.dll, which lacks Real; "
              "in_x.dll needs lib.dll, which needs nowhere.dll, which is missing.");
    // 126 speaks of missing DLLs alone.
    EXPECT_EQ(CauseOf(126, FakeSearch()), "");
}

// Windows fails the load of a DLL whose manifest names an assembly that is
// not installed with 14001. The manifest is not read for it: the entry is
// the code and the system's text, with no line of its own.
TEST_F(LoadCause, SideBySideFailuresHaveNoCauseLine)
{
    BuiltDll plugin;
    plugin.manifest =
        "<assembly><dependency><dependentAssembly><assemblyIdentity name='Microsoft.VC80.CRT' "
        "version='8.0.50727.762' processorArchitecture='x86'/></dependentAssembly></dependency>"
        "</assembly>";
    Put(kPlugin, plugin);
    EXPECT_EQ(CauseOf(14001, FakeSearch()), "");
}

TEST_F(LoadCause, LoopsAndDeepChainsEndWithinTheirLimits)
{
    // Imports that loop, and exports that forward in a circle.
    Put(kPlugin, Importing({{"a.dll", {"F"}}}));
    Put("c:\\player\\a.dll", BuiltDll{{{"b.dll", {"F"}}}, {{"F", "b.F"}}, ""});
    Put("c:\\player\\b.dll", BuiltDll{{{"a.dll", {"F"}}}, {{"F", "a.F"}}, ""});
    EXPECT_EQ(CauseOf(126, FakeSearch()), "");
    EXPECT_EQ(CauseOf(127, FakeSearch()), "");

    // A chain a thousand DLLs deep: the walk stops at its depth limit, and
    // what lies below is not looked at.
    SetUp();
    Put(kPlugin, Importing({{"d1.dll", {"F"}}}));
    for (int i = 1; i < 1000; ++i)
        Put("c:\\player\\d" + std::to_string(i) + ".dll",
            Importing({{"d" + std::to_string(i + 1) + ".dll", {"F"}}}));
    EXPECT_EQ(CauseOf(126, FakeSearch()), "");
    EXPECT_LE(gOpens, 2 + kChainDepthLimit * 1);

    // Hundreds of distinct missing DLLs: the searches stop at their limit.
    SetUp();
    BuiltImport none;
    std::vector<BuiltImport> many;
    for (int i = 0; i < 500; ++i)
        many.push_back({"m" + std::to_string(i) + ".dll", {"F"}});
    Put(kPlugin, Importing(many));
    std::string cause = CauseOf(126, FakeSearch());
    EXPECT_LE(gOpens, 1 + kDllLookupLimit * 6);
    EXPECT_EQ(cause.rfind("in_x.dll needs m0.dll, which is missing; ", 0), 0u);
}

TEST_F(LoadCause, ADependencyThatIsNoDllAndFilesThatAreNone)
{
    Put(kPlugin, Importing({{"junk.dll", {"F"}}}));
    gFiles["c:\\player\\junk.dll"] = "MZ but nothing more";
    EXPECT_EQ(CauseOf(126, FakeSearch()), "in_x.dll needs junk.dll, which is no 32-bit Windows DLL.");

    struct Case {
        std::string bytes;
        const char* cause;
    } cases[] = {
        {"", "It is no Windows program file at all."},
        {"ZM", "It is no Windows program file at all."},
        {std::string("MZ") + std::string(200, '\0'), "It is a DOS program."},
    };
    for (const Case& c : cases) {
        gFiles[Lower(kPlugin)] = c.bytes;
        EXPECT_EQ(CauseOf(193, FakeSearch()), c.cause);
        // Whatever the code: the file's kind is the fact.
        EXPECT_EQ(CauseOf(126, FakeSearch()), c.cause);
    }
    gFiles.clear();
    EXPECT_EQ(CauseOf(126, FakeSearch()), "");  // gone since the load
}

TEST(LoadErrorCode, WhatTheCodeAloneTells)
{
    EXPECT_STREQ(CauseOfLoadError(1114), "Its start-up code (DllMain) refused the load.");
    EXPECT_STREQ(CauseOfLoadError(998), "Its start-up code (DllMain) crashed.");
    EXPECT_STREQ(CauseOfLoadError(1001), "Its start-up code (DllMain) crashed.");
    EXPECT_EQ(CauseOfLoadError(126), nullptr);
    EXPECT_EQ(CauseOfLoadError(193), nullptr);
}

}  // namespace
