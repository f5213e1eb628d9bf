// import_only: a process that only imports, the baseline of the reference
// host as a whole process. It reads FILE through std::ifstream into a grid
// that keeps nothing and checks nothing, and prints the record count.
//
//   import_only FILE

#include <cstdio>
#include <fstream>
#include <string>

#include "bde_grid.h"
#include "r326_quorvane.h"

namespace {

class NothingGrid final : public TBDEGrid {
public:
    void FinishImport() override {}
    void RefreshView() override {}
    void InsertPolRow(const ImpPolData& /*record*/, bool /*bounded*/) override { ++records; }
    unsigned long records = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: import_only FILE\n", stderr);
        return 64;
    }
    std::ifstream stream(argv[1], std::ios::binary);
    if (!stream.is_open()) return 66;
    NothingGrid grid;
    InsertRecsFromTxt(1, grid, stream, std::string(), false);
    std::printf("%lu\n", grid.records);
    return 0;
}
