// One look walks the import tables depth first, a chain at a time, and
// keeps the chain's names as the importing files write them (they point
// into images that stay mapped while the walk is below them). A file met a
// second time is not walked again, a chain ends at kChainDepthLimit, a
// forwarded export is followed as one more link of its chain, and the look
// ends after kDllLookupLimit searches: a hostile set of files costs at most
// that many searches and mapped reads. Delay-loaded imports are not in the
// import table and stop no load, so they are never looked at.
#include "problems/load_cause.h"

#include "guard/run_checkpoint.h"
#include "output/format_bounded.h"
#include "probes/pe_image.h"

namespace {

// Names met, by their hash (the checkpoints' case-blind one): 64 names
// hash apart but for odds of one in two million.
struct NameHashes {
    LONG count;
    DWORD hashes[kDllLookupLimit];
};

struct ChainWalk {
    const DllSearch* search;
    bool checkFunctions;
    char* text;
    DWORD capacity;
    LONG lookups;
    NameHashes missing;  // the missing DLLs' names
    NameHashes seen;     // the walked files' paths
    const char* chain[kChainDepthLimit + 2];
};

ChainWalk gWalk;

void Append(const char* piece)
{
    DWORD length = (DWORD)lstrlenA(gWalk.text);
    if (length + 1 < gWalk.capacity)
        lstrcpynA(gWalk.text + length, piece, gWalk.capacity - length);
}

// "a needs b, which needs c, which<tail><what>", behind a "; " when the
// text holds a chain already.
void NoteChain(LONG depth, const char* tail, const char* what)
{
    if (gWalk.text[0])
        Append("; ");
    Append(gWalk.chain[0]);
    for (LONG i = 1; i <= depth; ++i) {
        if (i > 1)
            Append(", which");
        Append(" needs ");
        Append(gWalk.chain[i]);
    }
    Append(", which");
    Append(tail);
    Append(what);
}

// True the first time text is met in a list, while the list has room for
// it (limit).
bool FirstTime(NameHashes* list, LONG limit, const char* text)
{
    DWORD hash = HashPathKey(text);
    for (LONG i = 0; i < list->count; ++i)
        if (list->hashes[i] == hash)
            return false;
    if (list->count >= limit)
        return false;
    list->hashes[list->count++] = hash;
    return true;
}

// A DLL the look found: where, its mapped file, and its tables.
struct FoundDll {
    char path[MAX_PATH];
    FileImage image;
    PeView view;
};

// Searches chain[depth] and maps what it finds; notes it missing. Returns the
// search's answer, with the view read when the image is one of ours to read.
LONG LookUp(LONG depth, FoundDll* dll)
{
    if (gWalk.lookups >= kDllLookupLimit)
        return kDllBuiltIn;
    ++gWalk.lookups;
    LONG found = FindDll(gWalk.search, gWalk.chain[depth], dll->path, &dll->image);
    if (found == kDllMissing) {
        if (FirstTime(&gWalk.missing, kMissingNoteLimit, gWalk.chain[depth]))
            NoteChain(depth, " is missing", "");
    } else if (found != kDllBuiltIn &&
               ReadPeView(dll->image.bytes, dll->image.size, &dll->view) != kImagePeX86) {
        if (found == kDllFile)
            NoteChain(depth, " is no 32-bit Windows DLL", "");
        CloseFileImage(&dll->image);
        found = kDllBuiltIn;
    }
    return found;
}

void CheckExport(const PeView* dll, const char* name, DWORD ordinal, LONG depth)
{
    const char* forward = NULL;
    LONG result = PeFindExport(dll, name, ordinal, &forward);
    if (result == kExportMissing) {
        char what[24];
        if (!name) {
            FormatBounded(what, sizeof what, "ordinal %u", ordinal);
            name = what;
        }
        NoteChain(depth, " lacks ", name);
    }
    if (result != kExportForwarded || depth >= kChainDepthLimit)
        return;
    // "target.function" names target.dll; "target.#n" an ordinal. The
    // function's name is read where the export table holds it.
    char target[kMaxPeStringLength + 4];
    lstrcpynA(target, forward, kMaxPeStringLength);
    char* dot = NULL;
    for (char* p = target; *p; ++p)
        if (*p == '.')
            dot = p;
    if (!dot)
        return;
    const char* function = forward + (dot - target) + 1;
    lstrcpynA(dot, ".dll", 5);
    gWalk.chain[depth + 1] = target;
    FoundDll next;
    if (LookUp(depth + 1, &next) < kDllLoaded)
        return;
    DWORD number = 0;
    if (*function == '#') {
        while (*++function >= '0' && *function <= '9')
            number = number * 10 + (DWORD)(*function - '0');
        function = NULL;
    }
    CheckExport(&next.view, function, number, depth + 1);
    CloseFileImage(&next.image);
}

void CheckImports(const PeView* importer, const IMAGE_IMPORT_DESCRIPTOR* import,
                  const PeView* dll, LONG depth)
{
    for (DWORD i = 0;; ++i) {
        DWORD thunk = PeImportThunkAt(importer, import, i);
        if (!thunk)
            return;
        if (thunk & IMAGE_ORDINAL_FLAG32) {
            CheckExport(dll, NULL, thunk & 0xFFFF, depth);
        } else {
            const char* name = PeStringAt(importer, thunk + 2);
            if (name)
                CheckExport(dll, name, 0, depth);
        }
    }
}

void WalkImports(const PeView* importer, LONG depth)
{
    for (DWORD i = 0;; ++i) {
        const IMAGE_IMPORT_DESCRIPTOR* import = PeImportAt(importer, i);
        if (!import)
            return;
        const char* name = PeStringAt(importer, import->Name);
        if (!name)
            continue;
        gWalk.chain[depth + 1] = name;
        FoundDll dll;
        LONG found = LookUp(depth + 1, &dll);
        if (found < kDllLoaded)
            continue;
        if (gWalk.checkFunctions)
            CheckImports(importer, import, &dll.view, depth + 1);
        if (found == kDllFile && depth + 1 < kChainDepthLimit &&
            FirstTime(&gWalk.seen, kDllLookupLimit, dll.path))
            WalkImports(&dll.view, depth + 1);
        CloseFileImage(&dll.image);
    }
}

const char* FileNamePart(const char* path)
{
    // Back by whole characters: a trail byte may have the backslash's code.
    const char* name = path + lstrlenA(path);
    while (name > path) {
        const char* previous = CharPrevA(path, name);
        if (*previous == '\\')
            break;
        name = previous;
    }
    return name;
}

// What a file that is no 32-bit x86 image is: by its kind, and for a PE
// image by its machine, an entry of a list of texts.
const char kKindTexts[] =
    "no Windows program file at all\0a DOS program\0a 16-bit Windows file\0"
    "damaged PE headers\0x64\0ARM64\0Itanium\0another processor";
const WORD kMachines[] = {IMAGE_FILE_MACHINE_I386, IMAGE_FILE_MACHINE_AMD64, 0xAA64,
                          IMAGE_FILE_MACHINE_IA64};

void DescribeKind(LONG kind, WORD machine)
{
    if (kind == kImagePe) {
        while (kind < 7 && kMachines[kind - kImagePe] != machine)
            ++kind;
        if (kind > kImagePe)
            Append("a DLL for ");
    }
    const char* text = kKindTexts;
    while (kind--)
        text += lstrlenA(text) + 1;
    Append(text);
}

}  // namespace

// Kept a call of its own: inlined into its caller it comes out larger.
__attribute__((noinline))
const char* CauseOfLoadError(DWORD code)
{
    if (code == ERROR_DLL_INIT_FAILED)
        return "Its start-up code (DllMain) refused the load.";
    if (code == ERROR_NOACCESS || code == ERROR_STACK_OVERFLOW)
        return "Its start-up code (DllMain) crashed.";
    return NULL;
}

void FindLoadCause(const DllSearch* search, const char* path, DWORD code, char* cause,
                   DWORD capacity)
{
    cause[0] = '\0';
    FileImage image;
    if (!search->openImage(path, &image))
        return;
    PeView view;
    LONG kind = ReadPeView(image.bytes, image.size, &view);
    ZeroMemory(&gWalk, sizeof gWalk);
    gWalk.search = search;
    gWalk.checkFunctions = code == ERROR_PROC_NOT_FOUND;
    gWalk.text = cause;
    gWalk.capacity = capacity;
    gWalk.chain[0] = FileNamePart(path);
    if (kind != kImagePeX86) {
        Append("It is ");
        DescribeKind(kind, view.machine);
    } else if (code == ERROR_MOD_NOT_FOUND || code == ERROR_PROC_NOT_FOUND) {
        FirstTime(&gWalk.seen, kDllLookupLimit, path);
        WalkImports(&view, 0);
    }
    if (cause[0])
        Append(".");
    CloseFileImage(&image);
}
