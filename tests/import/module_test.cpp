// The built plug-in module, loaded with dlopen as the host loads it.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "reference_host/dynamic_module.h"
#include "tests/import_harness.h"
#include "text/error_kind.h"

#if !defined(_WIN32)
#  include <elf.h>
#endif

namespace r326 {

namespace {

using InsertProc = decltype(&InsertRecsFromTxt);
using HelpProc = decltype(&GetHelpFileName);

#if !defined(_WIN32)
// Names that the module's dynamic symbol table defines (its exports).
std::set<std::string> ExportedNames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // The outer parentheses round the first iterator keep this from being parsed as the
    // declaration of a function. The whole file is held in memory, so every offset below counts
    // from image.data().
    const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    // Headers and symbols are copied out with memcpy, since a char buffer promises no alignment
    // for the ELF structures.
    std::memcpy(&header, image.data(), sizeof header);
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff,
                sections.size() * sizeof(Elf64_Shdr));
    std::set<std::string> names;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM) continue;
        // For a symbol table section, sh_link is the index of the section with its strings;
        // st_name is an offset into those.
        const char* strings = image.data() + sections[section.sh_link].sh_offset;
        for (std::size_t i = 0; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + section.sh_offset + i * sizeof symbol,
                        sizeof symbol);
            // SHN_UNDEF marks symbols the module imports from elsewhere, and a zero st_name means
            // no name, as in the table's first entry.
            if (symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0)
                names.insert(strings + symbol.st_name);
        }
    }
    return names;
}
#endif


// Each test gets its own open and close of the module. A fatal failure in SetUp skips the test
// body but still runs TearDown, which therefore has to cope with a null handle.
class Module : public testing::Test {
protected:
    void SetUp() override
    {
        try {
            module_ = OpenModule(R326_MODULE_PATH);
        } catch (const Failure& failure) {
            FAIL() << failure.message;
        }
    }
    void TearDown() override
    {
        if (module_) CloseModule(module_);
    }
    void* module_ = nullptr;
};

TEST_F(Module, ExportsExactlyTheTwoEntryPoints)
{
    EXPECT_NE(ModuleExport(module_, "_InsertRecsFromTxt"), nullptr);
    EXPECT_NE(ModuleExport(module_, "_GetHelpFileName"), nullptr);
#if !defined(_WIN32)  // the DLL's export table is checked with objdump
    // The lookups above prove that both names are there; only comparing the whole set shows that
    // nothing else is exported.
    EXPECT_EQ(ExportedNames(R326_MODULE_PATH),
              (std::set<std::string>{"_InsertRecsFromTxt", "_GetHelpFileName"}));
#endif
}

TEST_F(Module, GetHelpFileNameWritesTheSameNameEveryTime)
{
    const auto help = reinterpret_cast<HelpProc>(ModuleExport(module_, "_GetHelpFileName"));
    ASSERT_NE(help, nullptr);
    // The 'X' fill exposes a missing terminator, which a zeroed buffer would hide; the zero fill
    // exposes a stray nonzero byte behind the name.
    for (char fill : {'\0', 'X'}) {
        char buffer[32];
        std::memset(buffer, fill, sizeof buffer);
        EXPECT_EQ(help(buffer), buffer);
        // The name has 17 characters, so a length of 18 takes in its zero and kHelpFileNameSize
        // must count it too.
        EXPECT_EQ(std::string(buffer, kHelpFileNameSize), std::string("r326_quorvane.cpp\0", 18));
        EXPECT_EQ(buffer[kHelpFileNameSize], fill);  // nothing written behind the zero
    }
}

TEST_F(Module, ImportsADownloadFromAFileStream)
{
    const auto insert = reinterpret_cast<InsertProc>(ModuleExport(module_, "_InsertRecsFromTxt"));
    ASSERT_NE(insert, nullptr);
    // The log registers itself as observer when constructed, so it has to exist before the import
    // runs.
    HostCallLog log;
    TRecordGrid grid;
    std::ifstream stream(R326_EXAMPLES_DIR "/small.txt", std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    insert(42, grid, stream, "unused", false);
    ASSERT_EQ(grid.Rows().size(), 3u);
    EXPECT_EQ(Text(grid.Rows()[0].StaName), "S1");
    EXPECT_EQ(Text(grid.Rows()[2].PtName), "103");
    EXPECT_EQ(log.calls.front(), "SetHCurCdp 42");
    EXPECT_EQ(grid.FinishCount(), 1u);
    EXPECT_EQ(grid.RefreshCount(), 1u);
}

TEST_F(Module, ExceptionOfTheHostPassesThroughTheImport)
{
    const auto insert = reinterpret_cast<InsertProc>(ModuleExport(module_, "_InsertRecsFromTxt"));
    ASSERT_NE(insert, nullptr);
    // HostRefusal is thrown by this program's grid, unwinds through the loaded module and must
    // still match its type in the handler here.
    RefusingGrid grid;
    std::ifstream stream(R326_EXAMPLES_DIR "/small.txt", std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    try {
        insert(1, grid, stream, std::string(), false);
        ADD_FAILURE() << "no exception reached the caller";
    } catch (const HostRefusal& refusal) {
        EXPECT_EQ(refusal.code, 326);
    }
    EXPECT_EQ(grid.endCalls, 0);  // the import ended where the exception left it
}

}  // namespace

}  // namespace r326
