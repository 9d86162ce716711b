/*
 * Names an entry's price file by its file number and whether the entry is extended.
 */
#include "store/SecurityRecord.h"

#include "store/DirectoryFiles.h"

namespace corvane {

std::string SecurityRecord::PriceFileName() const {
    return corvane::PriceFileName(fileNumber, extended);
}

}  // namespace corvane
