// The plug-in's instance of the block grammar: the observer that does
// nothing, compiled once here.

#include "import/download_block_grammar.h"

namespace r326 {

template void ImportDownloadPass<NullDownloadObserver>(DownloadReader&, ImpPolData&, TBDEGrid&,
                                                       bool, NullDownloadObserver&);

}  // namespace r326
