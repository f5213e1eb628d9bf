// An import allocates nothing: a whole import of a large download into a
// grid that does not allocate makes no heap allocation at all. Counted
// through replaced operator new and a glibc malloc hook, in this test binary
// only (built on Linux without sanitizers, where both reach every caller).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "fuzz/checking_grid.h"
#include "import/r326_quorvane.h"
#include "tests/support/download_writer.h"

#if !defined(__GLIBC__)
#  error "the allocation count needs glibc's malloc hook"
#endif

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

namespace {

bool counting = false;
long allocations = 0;

void* Allocate(std::size_t size)
{
    if (counting) ++allocations;
    return __libc_malloc(size == 0 ? 1 : size);
}

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    if (counting) ++allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (counting) ++allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, std::size_t size)
{
    if (counting) ++allocations;
    return __libc_realloc(pointer, size);
}

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using r326::CheckingGrid;
using r326::WriteDownload;

// Point blocks in the large download, ten to a station.
constexpr int kPoints = 100000;
constexpr int kPointsPerStation = 10;
// The stream's own buffer, given to it before it opens, so that the first
// read does not allocate one.
char streamBuffer[1 << 16];

TEST(Allocation, TheCountSeesAllocations)
{
    // Direct calls: a compiler may leave out a new-expression, not these.
    counting = true;
    ::operator delete(::operator new(16));
    void* volatile block = std::malloc(8);
    std::free(block);
    counting = false;
    EXPECT_EQ(allocations, 2);
    allocations = 0;
}

TEST(Allocation, ImportOfALargeDownloadAllocatesNothing)
{
    const std::string path = testing::TempDir() + "r326_allocation_download.txt";
    ASSERT_NE(WriteDownload(path, kPoints, kPointsPerStation), 0u);

    std::ifstream stream;
    stream.rdbuf()->pubsetbuf(streamBuffer, sizeof streamBuffer);
    stream.open(path, std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    CheckingGrid grid;
    const std::string unused;

    allocations = 0;
    counting = true;
    InsertRecsFromTxt(1, grid, stream, unused, false);
    counting = false;

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(grid.Problem(), nullptr);
    EXPECT_EQ(grid.Records(), static_cast<std::size_t>(kPoints));
    stream.close();
    std::remove(path.c_str());
}

}  // namespace
